/*
 * Wraps FFmpeg's demuxer, decoder and resampler behind TMusicDecoder. The constructor opens the
 * file and its best audio stream; Start builds a resampler to float at the asked rate and channel
 * count and decodes the first block; Read hands out frames from the Pending buffer and calls
 * Refill, which reads packets, receives decoded frames, converts them and finally drains the
 * decoder and the resampler. ConfirmedSeconds leaves that path: it seeks near the declared end,
 * decodes the rest on its own and marks the input over. Every failure throws through Fail, and
 * TState's destructor frees whatever was allocated, also when a constructor throws part way.
 */
#include "MusicDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    std::string FileName;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwrContext* Resampler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    // Index of the chosen audio stream in Format->streams; packets of every other stream are
    // dropped.
    int Stream = -1;
    int Channels = 2;
    std::vector<float> Pending;  // converted frames not read yet, interleaved
    // Counted in floats, not frames: the next unread sample in Pending.
    size_t PendingAt = 0;
    // InputOver: no more packets are read, after the end of the file or a seek by
    // ConfirmedSeconds; Flushed: the resampler has been drained once.
    bool InputOver = false, Flushed = false;

    ~TState() {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        swr_free(&Resampler);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }
    [[noreturn]] void Fail(const std::string& Why) const { throw ESWFError(FileName + ": " + Why); }
};

TMusicDecoder::TMusicDecoder(const std::string& FileName) : S_(std::make_unique<TState>()) {
    S_->FileName = FileName;
    // Damaged stretches are passed over and failures reported by their codes: the library's own lines would
    // only clutter the terminal.
    av_log_set_level(AV_LOG_FATAL);
    int Error = avformat_open_input(&S_->Format, FileName.c_str(), nullptr, nullptr);
    if (Error < 0) S_->Fail(AvError(Error));
    if ((Error = avformat_find_stream_info(S_->Format, nullptr)) < 0) S_->Fail(AvError(Error));
    const AVCodec* Decoder = nullptr;
    S_->Stream = av_find_best_stream(S_->Format, AVMEDIA_TYPE_AUDIO, -1, -1, &Decoder, 0);
    if (S_->Stream < 0 || !Decoder) S_->Fail("no sound that can be decoded");
    S_->Codec = avcodec_alloc_context3(Decoder);
    if (!S_->Codec) S_->Fail("out of memory");
    avcodec_parameters_to_context(S_->Codec, S_->Format->streams[S_->Stream]->codecpar);
    if ((Error = avcodec_open2(S_->Codec, Decoder, nullptr)) < 0) S_->Fail(AvError(Error));
    // After this check SourceRate and SourceChannels are positive, which the resampler setup and
    // the length arithmetic need.
    if (S_->Codec->ch_layout.nb_channels <= 0 || S_->Codec->sample_rate <= 0)
        S_->Fail("no sound that can be decoded");
}

TMusicDecoder::TMusicDecoder(const std::string& FileName, int SampleRate) : TMusicDecoder(FileName) {
    Start(SampleRate, 2);
}

TMusicDecoder::~TMusicDecoder() = default;

int TMusicDecoder::SourceRate() const {
    return S_->Codec->sample_rate;
}

int TMusicDecoder::SourceChannels() const {
    return S_->Codec->ch_layout.nb_channels;
}

int TMusicDecoder::Channels() const {
    return S_->Channels;
}

// Calling Start again frees the old resampler and builds a new one; the Refill at its end clears
// Pending, so frames converted under the old settings are dropped.
void TMusicDecoder::Start(int SampleRate, int Channels) {
    TState& S = *S_;
    swr_free(&S.Resampler);
    // A request for 6 channels gives stereo, one for 0 gives mono.
    S.Channels = std::clamp(Channels, 1, 2);
    AVChannelLayout Out{};
    av_channel_layout_default(&Out, S.Channels);
    // A file that names no layout gets the usual one for its channel count, so that it can be mixed down.
    AVChannelLayout In{};
    if (S.Codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&In, S.Codec->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&In, &S.Codec->ch_layout) < 0)
        S.Fail("out of memory");
    const int Made = swr_alloc_set_opts2(&S.Resampler, &Out, AV_SAMPLE_FMT_FLT, SampleRate, &In,
                                         S.Codec->sample_fmt, S.Codec->sample_rate, 0, nullptr);
    // The layouts are released before the result is checked, so a failure keeps none of them.
    av_channel_layout_uninit(&In);
    av_channel_layout_uninit(&Out);
    if (Made < 0 || swr_init(S.Resampler) < 0) S.Fail("its sound cannot be converted");
    if (!S.Packet) S.Packet = av_packet_alloc();
    if (!S.Frame) S.Frame = av_frame_alloc();
    if (!S.Packet || !S.Frame) S.Fail("out of memory");
    // A file whose first sound cannot be decoded counts as one that cannot be decoded at all.
    if (!Refill() && S.Pending.empty()) S.Fail("no sound that can be decoded");
}

// Decodes until some converted frames are pending; false once nothing more comes.
bool TMusicDecoder::Refill() {
    TState& S = *S_;
    const size_t C = static_cast<size_t>(S.Channels);
    S.Pending.clear();
    S.PendingAt = 0;
    // Each pass first asks the decoder for a frame; only when it has none to give is a packet read
    // and sent.
    while (S.Pending.empty()) {
        const int Got = avcodec_receive_frame(S.Codec, S.Frame);
        if (Got == 0) {
            // Pending is sized to the resampler's upper bound for this input plus what it buffers,
            // then shrunk to what it made: 1024 stereo frames leave 2048 floats. When it makes
            // none, the loop goes on.
            const int Room = swr_get_out_samples(S.Resampler, S.Frame->nb_samples);
            S.Pending.resize(static_cast<size_t>(std::max(Room, 0)) * C);
            uint8_t* Out[1] = {reinterpret_cast<uint8_t*>(S.Pending.data())};
            const int Made =
                swr_convert(S.Resampler, Out, Room, const_cast<const uint8_t**>(S.Frame->extended_data),
                            S.Frame->nb_samples);
            S.Pending.resize(static_cast<size_t>(std::max(Made, 0)) * C);
            av_frame_unref(S.Frame);
            continue;
        }
        // The decoder has given everything after the null packet; the resampler's remainder is
        // taken once, and Flushed makes later calls report the end.
        if (Got == AVERROR_EOF) {
            if (S.Flushed) return false;
            // What the resampler still holds.
            S.Flushed = true;
            const int Room = swr_get_out_samples(S.Resampler, 0);
            if (Room <= 0) return false;
            S.Pending.resize(static_cast<size_t>(Room) * C);
            uint8_t* Out[1] = {reinterpret_cast<uint8_t*>(S.Pending.data())};
            const int Made = swr_convert(S.Resampler, Out, Room, nullptr, 0);
            S.Pending.resize(static_cast<size_t>(std::max(Made, 0)) * C);
            return !S.Pending.empty();
        }
        if (Got != AVERROR(EAGAIN)) {
            // A damaged stretch: the decoder starts over with the next packet.
            if (S.InputOver) return false;
        }
        // Once input is over, the null packet is sent again until the decoder answers with its
        // end.
        if (S.InputOver) {
            avcodec_send_packet(S.Codec, nullptr);
            continue;
        }
        const int Read = av_read_frame(S.Format, S.Packet);
        // A read error counts as the end of the file, not as a failure.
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

// Pending always holds whole frames, because every resize is a multiple of C. Asking for 8192
// frames with 3000 pending copies those 3000, then Refill supplies the rest.
int TMusicDecoder::Read(float* Out, int Frames) {
    const size_t C = static_cast<size_t>(S_->Channels);
    int Done = 0;
    while (Done < Frames) {
        if (S_->PendingAt >= S_->Pending.size() && !Refill()) break;
        const size_t Have = (S_->Pending.size() - S_->PendingAt) / C;
        const size_t Take = std::min<size_t>(Have, static_cast<size_t>(Frames - Done));
        if (Out) std::memcpy(Out + C * Done, S_->Pending.data() + S_->PendingAt, Take * C * sizeof(float));
        S_->PendingAt += Take * C;
        Done += static_cast<int>(Take);
    }
    return Done;
}

bool TMusicDecoder::Skip(int64_t Frames) {
    while (Frames > 0) {
        // Steps of at most 1<<20 frames, because Read takes an int count.
        const int Step = static_cast<int>(std::min<int64_t>(Frames, 1 << 20));
        const int Got = Read(nullptr, Step);
        if (Got == 0) return false;
        Frames -= Got;
    }
    return true;
}

std::optional<double> TMusicDecoder::ConfirmedSeconds() {
    TState& S = *S_;
    const AVStream* Stream = S.Format->streams[S.Stream];
    const double Unit = av_q2d(Stream->time_base);
    if (!(Unit > 0)) return std::nullopt;
    // Timestamps are taken relative to the stream's start, so a file starting at a nonzero time
    // still measures from 0.
    const int64_t Start = Stream->start_time != AV_NOPTS_VALUE ? Stream->start_time : 0;
    double Declared = -1;
    // The stream's duration is in time_base units and the container's in AV_TIME_BASE units;
    // lengths above 1e7 seconds are refused.
    if (Stream->duration != AV_NOPTS_VALUE && Stream->duration > 0)
        Declared = double(Stream->duration) * Unit;
    else if (S.Format->duration != AV_NOPTS_VALUE && S.Format->duration > 0)
        Declared = double(S.Format->duration) / AV_TIME_BASE;
    if (!(Declared > 0) || Declared > 1e7) return std::nullopt;
    if (!S.Packet) S.Packet = av_packet_alloc();
    if (!S.Frame) S.Frame = av_frame_alloc();
    if (!S.Packet || !S.Frame) S.Fail("out of memory");
    // the last two seconds: longer than any codec's frame, short to decode
    const auto Near = Start + static_cast<int64_t>(std::max(0.0, Declared - 2) / Unit);
    // Seeking backward lands at or before Near, so the frames up to the end are all decoded.
    if (av_seek_frame(S.Format, S.Stream, Near, AVSEEK_FLAG_BACKWARD) < 0) return std::nullopt;
    avcodec_flush_buffers(S.Codec);
    S.Pending.clear();
    S.PendingAt = 0;
    S.InputOver = true;  // Read would go on from the seek
    double End = -1;
    // End grows to the latest frame end: a frame stamped at 179.95 s with 1152 samples at 44100 Hz
    // ends at about 179.976 s.
    const auto Take = [&] {
        while (avcodec_receive_frame(S.Codec, S.Frame) == 0) {
            const int64_t At = S.Frame->best_effort_timestamp;
            if (At != AV_NOPTS_VALUE)
                End = std::max(
                    End, double(At - Start) * Unit + double(S.Frame->nb_samples) / S.Codec->sample_rate);
            av_frame_unref(S.Frame);
        }
    };
    while (av_read_frame(S.Format, S.Packet) >= 0) {
        if (S.Packet->stream_index == S.Stream && avcodec_send_packet(S.Codec, S.Packet) >= 0) Take();
        av_packet_unref(S.Packet);
    }
    avcodec_send_packet(S.Codec, nullptr);
    Take();
    // the decoder may drop a codec's priming or padding at either end: a frame's worth either way
    constexpr double Slack = 0.1;
    // With Declared 180, an End from 179.9 to 180.1 is accepted, and End rather than Declared is
    // returned.
    if (!(End > 0) || std::abs(End - Declared) > Slack) return std::nullopt;
    return End;
}
