#include "MusicMixer.h"

#include <algorithm>
#include <cstring>

#include "Stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "AvError.h"

struct TMusicDecoder::TState {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwrContext* Resampler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    int Stream = -1;
    int Rate = 44100;
    std::vector<float> Pending;  // converted frames not read yet, interleaved
    size_t PendingAt = 0;
    bool InputOver = false, Flushed = false;

    ~TState() {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        swr_free(&Resampler);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }
};

TMusicDecoder::TMusicDecoder(const std::string& FileName, int SampleRate) : S_(std::make_unique<TState>()) {
    S_->Rate = SampleRate;
    av_log_set_level(AV_LOG_ERROR);
    const auto Fail = [&](const std::string& Why) { throw ESWFError(FileName + ": " + Why); };
    int Error = avformat_open_input(&S_->Format, FileName.c_str(), nullptr, nullptr);
    if (Error < 0) Fail(AvError(Error));
    if ((Error = avformat_find_stream_info(S_->Format, nullptr)) < 0) Fail(AvError(Error));
    const AVCodec* Decoder = nullptr;
    S_->Stream = av_find_best_stream(S_->Format, AVMEDIA_TYPE_AUDIO, -1, -1, &Decoder, 0);
    if (S_->Stream < 0 || !Decoder) Fail("no sound that can be decoded");
    S_->Codec = avcodec_alloc_context3(Decoder);
    if (!S_->Codec) Fail("out of memory");
    avcodec_parameters_to_context(S_->Codec, S_->Format->streams[S_->Stream]->codecpar);
    if ((Error = avcodec_open2(S_->Codec, Decoder, nullptr)) < 0) Fail(AvError(Error));
    if (S_->Codec->ch_layout.nb_channels <= 0 || S_->Codec->sample_rate <= 0)
        Fail("no sound that can be decoded");
    AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&S_->Resampler, &Stereo, AV_SAMPLE_FMT_FLT, SampleRate, &S_->Codec->ch_layout,
                            S_->Codec->sample_fmt, S_->Codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(S_->Resampler) < 0)
        Fail("its sound cannot be converted");
    S_->Packet = av_packet_alloc();
    S_->Frame = av_frame_alloc();
    if (!S_->Packet || !S_->Frame) Fail("out of memory");
    // A file whose first sound cannot be decoded counts as one that cannot be decoded at all.
    if (!Refill() && S_->Pending.empty()) Fail("no sound that can be decoded");
}

TMusicDecoder::~TMusicDecoder() = default;

// Decodes until some converted frames are pending; false once nothing more comes.
bool TMusicDecoder::Refill() {
    TState& S = *S_;
    S.Pending.clear();
    S.PendingAt = 0;
    while (S.Pending.empty()) {
        const int Got = avcodec_receive_frame(S.Codec, S.Frame);
        if (Got == 0) {
            const int Room = swr_get_out_samples(S.Resampler, S.Frame->nb_samples);
            S.Pending.resize(static_cast<size_t>(std::max(Room, 0)) * 2);
            uint8_t* Out[1] = {reinterpret_cast<uint8_t*>(S.Pending.data())};
            const int Made =
                swr_convert(S.Resampler, Out, Room, const_cast<const uint8_t**>(S.Frame->extended_data),
                            S.Frame->nb_samples);
            S.Pending.resize(static_cast<size_t>(std::max(Made, 0)) * 2);
            av_frame_unref(S.Frame);
            continue;
        }
        if (Got == AVERROR_EOF) {
            if (S.Flushed) return false;
            // What the resampler still holds.
            S.Flushed = true;
            const int Room = swr_get_out_samples(S.Resampler, 0);
            if (Room <= 0) return false;
            S.Pending.resize(static_cast<size_t>(Room) * 2);
            uint8_t* Out[1] = {reinterpret_cast<uint8_t*>(S.Pending.data())};
            const int Made = swr_convert(S.Resampler, Out, Room, nullptr, 0);
            S.Pending.resize(static_cast<size_t>(std::max(Made, 0)) * 2);
            return !S.Pending.empty();
        }
        if (Got != AVERROR(EAGAIN)) {
            // A damaged stretch: the decoder starts over with the next packet.
            if (S.InputOver) return false;
        }
        if (S.InputOver) {
            avcodec_send_packet(S.Codec, nullptr);
            continue;
        }
        const int Read = av_read_frame(S.Format, S.Packet);
        if (Read < 0) {
            S.InputOver = true;
            avcodec_send_packet(S.Codec, nullptr);
            continue;
        }
        if (S.Packet->stream_index == S.Stream) avcodec_send_packet(S.Codec, S.Packet);
        av_packet_unref(S.Packet);
    }
    return true;
}

int TMusicDecoder::Read(float* Out, int Frames) {
    int Done = 0;
    while (Done < Frames) {
        if (S_->PendingAt >= S_->Pending.size() && !Refill()) break;
        const size_t Have = (S_->Pending.size() - S_->PendingAt) / 2;
        const size_t Take = std::min<size_t>(Have, static_cast<size_t>(Frames - Done));
        if (Out) std::memcpy(Out + 2 * Done, S_->Pending.data() + S_->PendingAt, Take * 2 * sizeof(float));
        S_->PendingAt += Take * 2;
        Done += static_cast<int>(Take);
    }
    return Done;
}

bool TMusicDecoder::Skip(int64_t Frames) {
    while (Frames > 0) {
        const int Step = static_cast<int>(std::min<int64_t>(Frames, 1 << 20));
        const int Got = Read(nullptr, Step);
        if (Got == 0) return false;
        Frames -= Got;
    }
    return true;
}

TMusicMixer::TMusicMixer(std::vector<TPlacement> Placements, int SampleRate, int64_t Total,
                         int64_t FadeSamples)
    : Placements_(std::move(Placements)),
      Rate_(SampleRate),
      Total_(Total),
      Fade_(std::max<int64_t>(0, FadeSamples)) {
    std::stable_sort(Placements_.begin(), Placements_.end(),
                     [](const TPlacement& A, const TPlacement& B) { return A.At < B.At; });
}

TMusicMixer::~TMusicMixer() = default;

void TMusicMixer::Mix(float* Out, int Frames) {
    std::fill(Out, Out + 2 * static_cast<size_t>(Frames), 0.0f);
    const int64_t From = Position_, To = Position_ + Frames;
    // Plays that begin in this block start now; one that began before is joined where it stands.
    while (Next_ < Placements_.size() && Placements_[Next_].At < To) {
        const TPlacement& P = Placements_[Next_++];
        if (P.At + P.Length <= From || P.Length <= 0) continue;
        TPlaying Play{&P, nullptr, 0};
        try {
            Play.Decoder = std::make_unique<TMusicDecoder>(P.File, Rate_);
        } catch (const ESWFError&) {
            continue;  // checked before the export began; a file changed since then stays silent
        }
        if (P.At < From) {
            Play.Done = From - P.At;
            Play.Decoder->Skip(Play.Done);
        }
        Playing_.push_back(std::move(Play));
    }
    Buffer_.resize(2 * static_cast<size_t>(Frames));
    for (TPlaying& Play : Playing_) {
        const TPlacement& P = *Play.Placement;
        const int64_t Begin = std::max(From, P.At + Play.Done);
        const int64_t End = std::min(To, P.At + P.Length);
        if (End <= Begin) continue;
        const int Got = Play.Decoder->Read(Buffer_.data(), static_cast<int>(End - Begin));
        float* Into = Out + 2 * (Begin - From);
        for (int I = 0; I < 2 * Got; ++I) Into[I] += Buffer_[static_cast<size_t>(I)];
        Play.Done += Got;
        if (Got < End - Begin) Play.Done = P.Length;  // the file is over
    }
    std::erase_if(Playing_, [](const TPlaying& P) { return P.Done >= P.Placement->Length; });
    for (int64_t I = 0; I < Frames; ++I) {
        const int64_t S = From + I;
        const float Gain =
            Fade_ > 0 && S >= Total_ - Fade_
                ? static_cast<float>(std::max<int64_t>(0, Total_ - S)) / static_cast<float>(Fade_)
                : 1.0f;
        for (int C = 0; C < 2; ++C) {
            float& V = Out[2 * I + C];
            V = std::clamp(V * Gain, -1.0f, 1.0f);
        }
    }
    Position_ = To;
}
