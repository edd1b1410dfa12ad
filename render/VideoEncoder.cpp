#include "VideoEncoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "Stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "AvError.h"
#include "YuvPicture.h"

namespace fs = std::filesystem;

struct TVideoEncoder::TState {
    std::string Target, Partial;
    TVideoFormat Format;
    AVFormatContext* Output = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    std::unique_ptr<TYuvConverter> Converter;  // for frames handed in as drawn
    AVFrame* Picture = nullptr;
    AVFrame* Samples = nullptr;
    AVPacket* Packet = nullptr;
    std::vector<float> Pending;  // interleaved samples not yet a whole block
    int64_t FramesWritten = 0, SamplesWritten = 0;
    bool HavePicture = false, Open = false, Finished = false;

    void Fail(const std::string& Why) const { throw ESWFError(Target + ": " + Why); }
    void Check(int Code, const char* What) const {
        if (Code < 0) Fail(std::string(What) + ": " + AvError(Code));
    }

    // Sends Frame (null: the end) to Codec and writes every packet that comes out.
    void Encode(AVCodecContext* Codec, AVStream* Stream, AVFrame* Frame) {
        Check(avcodec_send_frame(Codec, Frame), "encoding");
        while (true) {
            const int Got = avcodec_receive_packet(Codec, Packet);
            if (Got == AVERROR(EAGAIN) || Got == AVERROR_EOF) return;
            Check(Got, "encoding");
            av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            Check(av_interleaved_write_frame(Output, Packet), "writing");
        }
    }

    void EncodePicture() {
        Picture->pts = FramesWritten++;
        Encode(Video, VideoStream, Picture);
    }

    void EncodeSamples(const float* Interleaved, int Count) {
        Check(av_frame_make_writable(Samples), "sound");
        Samples->nb_samples = Count;
        auto* Left = reinterpret_cast<float*>(Samples->data[0]);
        auto* Right = reinterpret_cast<float*>(Samples->data[1]);
        for (int I = 0; I < Count; ++I) {
            Left[I] = Interleaved[2 * I];
            Right[I] = Interleaved[2 * I + 1];
        }
        Samples->pts = SamplesWritten;
        SamplesWritten += Count;
        Encode(Audio, AudioStream, Samples);
    }

    ~TState() {
        if (Output && Output->pb) avio_closep(&Output->pb);
        avformat_free_context(Output);
        avcodec_free_context(&Video);
        avcodec_free_context(&Audio);
        av_frame_free(&Picture);
        av_frame_free(&Samples);
        av_packet_free(&Packet);
        if (!Finished && !Partial.empty()) {
            std::error_code Ignored;
            fs::remove(Partial, Ignored);
        }
    }
};

TVideoEncoder::TVideoEncoder(const std::string& FileName, const TVideoFormat& Format)
    : S_(std::make_unique<TState>()) {
    TState& S = *S_;
    // The libraries' own reports go to the terminal only when they are errors; ours come as exceptions.
    av_log_set_level(AV_LOG_ERROR);
    S.Target = FileName;
    S.Format = Format;
    const fs::path Path(FileName);
    S.Partial = (Path.parent_path() / ("." + Path.filename().string() + ".part")).string();
    if (Format.Width <= 0 || Format.Height <= 0 || Format.Width % 2 || Format.Height % 2 ||
        Format.FramesPerSecond <= 0)
        S.Fail("the video size must be even and the frame rate above 0");

    S.Check(avformat_alloc_output_context2(&S.Output, nullptr, "mp4", S.Partial.c_str()), "the MP4 format");
    S.Packet = av_packet_alloc();
    S.Picture = av_frame_alloc();
    if (!S.Packet || !S.Picture) S.Fail("out of memory");

    // H.264 through x264 when FFmpeg has it, with the settings the web expects.
    const AVCodec* H264 = avcodec_find_encoder_by_name("libx264");
    if (!H264) H264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!H264) S.Fail("no H.264 encoder is available");
    S.Video = avcodec_alloc_context3(H264);
    S.Video->width = Format.Width;
    S.Video->height = Format.Height;
    S.Video->pix_fmt = AV_PIX_FMT_YUV420P;
    S.Video->time_base = AVRational{1, Format.FramesPerSecond};
    S.Video->framerate = AVRational{Format.FramesPerSecond, 1};
    S.Video->gop_size = 2 * Format.FramesPerSecond;
    S.Video->color_range = AVCOL_RANGE_MPEG;
    S.Video->colorspace = AVCOL_SPC_BT709;
    S.Video->color_primaries = AVCOL_PRI_BT709;
    S.Video->color_trc = AVCOL_TRC_BT709;
    if (S.Output->oformat->flags & AVFMT_GLOBALHEADER) S.Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder's own threads, one for each processor (the libraries' default is one): the frames are drawn
    // on the same processors, so more would only hold more frames.
    S.Video->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    AVDictionary* VideoOptions = nullptr;
    // x264's fastest search with the three tools that cost little and give most back: arithmetic coding,
    // the deblocking filter and two B-frames. It encodes a frame in about a quarter of the time "veryfast"
    // takes, for a file about a fifth larger at the same quality (PSNR within half a dB); without lookahead
    // it also holds few frames. The drawing, not the encoding, then sets the pace.
    av_dict_set(&VideoOptions, "preset", "ultrafast", 0);
    av_dict_set(&VideoOptions, "x264-params", "cabac=1:deblock=1:bframes=2", 0);
    av_dict_set(&VideoOptions, "crf", "20", 0);
    av_dict_set(&VideoOptions, "profile", "high", 0);
    const int Opened = avcodec_open2(S.Video, H264, &VideoOptions);
    av_dict_free(&VideoOptions);
    S.Check(Opened, "the H.264 encoder");
    S.VideoStream = avformat_new_stream(S.Output, nullptr);
    if (!S.VideoStream) S.Fail("out of memory");
    S.VideoStream->time_base = S.Video->time_base;
    S.VideoStream->avg_frame_rate = S.Video->framerate;
    S.Check(avcodec_parameters_from_context(S.VideoStream->codecpar, S.Video), "the video stream");

    S.Picture->format = AV_PIX_FMT_YUV420P;
    S.Picture->width = Format.Width;
    S.Picture->height = Format.Height;
    S.Check(av_frame_get_buffer(S.Picture, 0), "the picture buffer");

    if (Format.Sound) {
        const AVCodec* Aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!Aac) S.Fail("no AAC encoder is available");
        S.Audio = avcodec_alloc_context3(Aac);
        S.Audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        S.Audio->sample_rate = Format.SampleRate;
        S.Audio->bit_rate = 160000;
        AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&S.Audio->ch_layout, &Stereo);
        S.Audio->time_base = AVRational{1, Format.SampleRate};
        if (S.Output->oformat->flags & AVFMT_GLOBALHEADER) S.Audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // FFmpeg's "fast" coder: at this rate it sounds as good as its default "twoloop" (better, by FFmpeg's
        // own account when it made it the default for a while) for half the processor time, which the
        // pictures need more.
        AVDictionary* AudioOptions = nullptr;
        av_dict_set(&AudioOptions, "aac_coder", "fast", 0);
        const int AudioOpened = avcodec_open2(S.Audio, Aac, &AudioOptions);
        av_dict_free(&AudioOptions);
        S.Check(AudioOpened, "the AAC encoder");
        S.AudioStream = avformat_new_stream(S.Output, nullptr);
        if (!S.AudioStream) S.Fail("out of memory");
        S.AudioStream->time_base = S.Audio->time_base;
        S.Check(avcodec_parameters_from_context(S.AudioStream->codecpar, S.Audio), "the sound stream");
        S.Samples = av_frame_alloc();
        if (!S.Samples) S.Fail("out of memory");
        S.Samples->format = AV_SAMPLE_FMT_FLTP;
        S.Samples->sample_rate = Format.SampleRate;
        S.Samples->nb_samples = S.Audio->frame_size > 0 ? S.Audio->frame_size : 1024;
        av_channel_layout_copy(&S.Samples->ch_layout, &Stereo);
        S.Check(av_frame_get_buffer(S.Samples, 0), "the sound buffer");
    }

    S.Check(avio_open(&S.Output->pb, S.Partial.c_str(), AVIO_FLAG_WRITE), "creating the file");
    AVDictionary* MuxOptions = nullptr;
    av_dict_set(&MuxOptions, "movflags", "+faststart", 0);
    const int Header = avformat_write_header(S.Output, &MuxOptions);
    av_dict_free(&MuxOptions);
    S.Check(Header, "writing");
    S.Open = true;
}

TVideoEncoder::~TVideoEncoder() = default;

int TVideoEncoder::SamplesPerBlock() const {
    return S_->Audio && S_->Audio->frame_size > 0 ? S_->Audio->frame_size : 1024;
}

int64_t TVideoEncoder::FramesWritten() const {
    return S_->FramesWritten;
}

void TVideoEncoder::AddFrame(const QImage& Frame, bool Changed) {
    TState& S = *S_;
    if (Frame.width() != S.Format.Width || Frame.height() != S.Format.Height)
        S.Fail("a frame of another size");
    if (Changed || !S.HavePicture) {
        // The encoder may still hold the last picture: it gets a buffer of its own first.
        S.Check(av_frame_make_writable(S.Picture), "the picture buffer");
        if (!S.Converter) S.Converter = std::make_unique<TYuvConverter>(S.Format.Width, S.Format.Height);
        S.Converter->Convert(Frame, S.Picture->data, S.Picture->linesize);
        S.HavePicture = true;
    }
    S.EncodePicture();
}

void TVideoEncoder::AddFrame(const TYuvPicture& Frame, bool Changed) {
    TState& S = *S_;
    if (Frame.Width != S.Format.Width || Frame.Height != S.Format.Height) S.Fail("a frame of another size");
    if (Changed || !S.HavePicture) {
        S.Check(av_frame_make_writable(S.Picture), "the picture buffer");
        for (int P = 0; P < 3; ++P)
            av_image_copy_plane(S.Picture->data[P], S.Picture->linesize[P], Frame.Plane(P),
                                Frame.PlaneWidth(P), Frame.PlaneWidth(P), Frame.PlaneHeight(P));
        S.HavePicture = true;
    }
    S.EncodePicture();
}

void TVideoEncoder::AddSamples(const float* Interleaved, int Frames) {
    TState& S = *S_;
    if (!S.Audio) return;
    S.Pending.insert(S.Pending.end(), Interleaved, Interleaved + 2 * static_cast<size_t>(Frames));
    const size_t Block = static_cast<size_t>(SamplesPerBlock());
    size_t At = 0;
    while (S.Pending.size() - At >= 2 * Block) {
        S.EncodeSamples(S.Pending.data() + At, static_cast<int>(Block));
        At += 2 * Block;
    }
    S.Pending.erase(S.Pending.begin(), S.Pending.begin() + static_cast<std::ptrdiff_t>(At));
}

void TVideoEncoder::Finish() {
    TState& S = *S_;
    if (S.Finished) return;
    if (S.Audio) {
        if (!S.Pending.empty()) S.EncodeSamples(S.Pending.data(), static_cast<int>(S.Pending.size() / 2));
        S.Pending.clear();
        S.Encode(S.Audio, S.AudioStream, nullptr);
    }
    S.Encode(S.Video, S.VideoStream, nullptr);
    S.Check(av_write_trailer(S.Output), "writing the index");
    S.Open = false;
    S.Check(avio_closep(&S.Output->pb), "closing");
    std::error_code Error;
    fs::rename(S.Partial, S.Target, Error);
    if (Error) S.Fail("cannot be put in place: " + Error.message());
    S.Finished = true;
}
