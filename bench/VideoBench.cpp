// Videos of a 100-photo show (2 s a photo, 1 s transitions of the catalogue at random, music throughout,
// every photo moving: zooms and pans in turn, each drawn from a copy of its original as large as its deepest
// zoom needs) at 30 frames per second, made as the publisher makes them, side by side in one run: 1280 x 720
// and 1920 x 1080 from originals of twice the video's size, and 1280 x 720 from 5120 x 2880 PNG originals.
// Reported: the video's length against the time taken, from the wall clock (times_real_time) and from the
// processor time spent (times_real_time_cpu: the video's length over the processor seconds shared by all
// processors, what the wall clock shows on processors kept busy and used by nothing else; targets: at least 5
// times real time at 1280 x 720, 2 times at 1920 x 1080), the processors kept busy, the process's peak memory
// (target: below 400 MB, whatever the photos) and the video's PSNR against the renderer's own frames (target:
// at least 38 dB).
// Run alone, on a quiet machine: build/bin/pictavo_bench --benchmark_filter=BM_Video
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "BMPReader.h"
#include "BenchStrip.h"
#include "BenchSupport.h"
#include "FrameWorkers.h"
#include "JPEGCodec.h"
#include "MotionPresets.h"
#include "SlideshowPublisher.h"
#include "StageRenderer.h"
#include "VideoExport.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

namespace fs = std::filesystem;
constexpr int kFps = 30;
// 100 photos; PICTAVO_BENCH_PHOTOS asks for fewer, to look into where the time goes.
const int kPhotos = [] {
    const char* Asked = std::getenv("PICTAVO_BENCH_PHOTOS");
    return Asked && std::atoi(Asked) > 1 ? std::min(100, std::atoi(Asked)) : 100;
}();

const fs::path& BenchFolder() {
    static const fs::path Dir = fs::temp_directory_path() / "pictavo-bench-video";
    return Dir;
}

// Working copies of the video's size: a gradient, a soft light and sensor noise, tinted differently each.
std::vector<std::string> Copies(int W, int H) {
    const fs::path Dir = BenchFolder() / (std::to_string(W) + "x" + std::to_string(H));
    fs::create_directories(Dir);
    std::vector<std::string> Names;
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path Copy = Dir / ("image" + std::to_string(i) + ".jpg");
        Names.push_back(Copy.string());
        if (fs::exists(Copy)) continue;
        TBMPReader Photo;
        Photo.Create(W, H, 24);
        std::mt19937 Rng(static_cast<uint32_t>(i + 1));
        const int CX = static_cast<int>(Rng() % W), CY = static_cast<int>(Rng() % H);
        const int Tint[3] = {static_cast<int>(Rng() % 160), static_cast<int>(Rng() % 160),
                             static_cast<int>(Rng() % 160)};
        const int Scale = W / 1280;  // the same picture at every size
        for (int32_t Y = 0; Y < Photo.Height(); ++Y) {
            uint8_t* Row = Photo.ImageRow(Y);
            for (int32_t X = 0; X < Photo.Width(); ++X) {
                const int D =
                    ((X - CX) * (X - CX) + (Y - CY) * (Y - CY)) / (4096 * std::max(1, Scale * Scale));
                for (int C = 0; C < 3; ++C)
                    Row[X * 3 + C] = static_cast<uint8_t>(
                        std::clamp(Tint[C] + (X + Y * (C + 1)) / (24 * std::max(1, Scale)) - D / 2 +
                                       static_cast<int>(Rng() % 24),
                                   0, 255));
            }
        }
        bench::WriteBytes(Copy, EncodeJPEG(Photo, 90));
    }
    return Names;
}

// 5120 x 2880 PNG photos (a camera's gradient, light and noise), one file linked under every name, so that
// the disk holds it once while each is decoded as a photo of its own.
std::vector<std::string> LargePngs() {
    const fs::path Dir = BenchFolder() / "png-5120x2880";
    fs::create_directories(Dir);
    const fs::path First = Dir / "photo0.png";
    if (!fs::exists(First)) {
        QImage Photo(5120, 2880, QImage::Format_RGB32);
        std::mt19937 Rng(11);
        for (int Y = 0; Y < Photo.height(); ++Y) {
            auto* Row = reinterpret_cast<QRgb*>(Photo.scanLine(Y));
            for (int X = 0; X < Photo.width(); ++X)
                Row[X] = qRgb((X / 24 + static_cast<int>(Rng() % 12)) & 255,
                              (Y / 12 + static_cast<int>(Rng() % 12)) & 255, ((X + Y) / 40) & 255);
        }
        const fs::path Part = Dir / "photo0.part.png";
        if (!Photo.save(QString::fromStdString(Part.string()), "PNG"))
            throw std::runtime_error("cannot write " + Part.string());
        fs::rename(Part, First);
    }
    std::vector<std::string> Names;
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path Name = Dir / ("photo" + std::to_string(i) + ".png");
        if (!fs::exists(Name)) fs::create_hard_link(First, Name);
        Names.push_back(Name.string());
    }
    return Names;
}

// Full-range RGB to BT.709 limited-range YUV 4:2:0, as the encoder converts.
class TYuv {
  public:
    TYuv(int W, int H)
        : W_(W),
          H_(H),
          Sws_(sws_getContext(W, H, AV_PIX_FMT_BGRA, W, H, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                              nullptr)) {
        sws_setColorspaceDetails(Sws_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    ~TYuv() { sws_freeContext(Sws_); }
    std::vector<uint8_t> operator()(const QImage& Frame) const {
        std::vector<uint8_t> Out(size_t(W_) * H_ * 3 / 2);
        uint8_t* Planes[3] = {Out.data(), Out.data() + size_t(W_) * H_, Out.data() + size_t(W_) * H_ * 5 / 4};
        const int Strides[3] = {W_, W_ / 2, W_ / 2};
        const uint8_t* Source[1] = {Frame.constBits()};
        const int Stride[1] = {static_cast<int>(Frame.bytesPerLine())};
        sws_scale(Sws_, Source, Stride, 0, H_, Planes, Strides);
        return Out;
    }

  private:
    int W_, H_;
    SwsContext* Sws_;
};

// The PSNR (dB, over Y, U and V together) of every Every-th frame of the video against the renderer's frame
// of that time.
double Psnr(const fs::path& Video, const TShowTimeline& Timeline, TSlideArtwork& Artwork, int W, int H,
            int Every) {
    const TVideoClock Clock(Timeline.Total(), Timeline.Ending(), kFps);
    TStageRenderer Renderer(Timeline, Artwork, W, H, QColor(0, 0, 0));
    const TYuv Convert(W, H);
    const std::string Command = "ffmpeg -nostdin -v error -i " + bench::Quoted(Video) +
                                " -vf 'select=not(mod(n\\," + std::to_string(Every) +
                                "))' -vsync 0 -f rawvideo -pix_fmt yuv420p -";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return 0;
    std::vector<uint8_t> Decoded(size_t(W) * H * 3 / 2);
    double Squares = 0, Samples = 0;
    for (int64_t F = 0; F < Clock.FrameCount(); F += Every) {
        if (fread(Decoded.data(), 1, Decoded.size(), Pipe) != Decoded.size()) break;
        const std::vector<uint8_t> Drawn = Convert(Renderer.Frame(Clock.ShowTime(F)));
        for (size_t I = 0; I < Drawn.size(); ++I) {
            const double D = double(Drawn[I]) - Decoded[I];
            Squares += D * D;
        }
        Samples += static_cast<double>(Drawn.size());
    }
    pclose(Pipe);
    return Samples > 0 ? 10 * std::log10(255.0 * 255.0 / std::max(1e-9, Squares / Samples)) : 0;
}

double ProcessorSeconds() {
    rusage Use{};
    getrusage(RUSAGE_SELF, &Use);
    return double(Use.ru_utime.tv_sec + Use.ru_stime.tv_sec) +
           double(Use.ru_utime.tv_usec + Use.ru_stime.tv_usec) / 1e6;
}

// Workers 0: one per processor.
void BM_Video(benchmark::State& State, int W, int H, int Workers, bool LargePhotos) {
    // The show is composed from working copies of the video's size; their originals, from which the moving
    // photos' copies are made, are twice as large or, with LargePhotos, 5120 x 2880 PNG photos.
    TEntryList Slides = BenchStrip(Copies(W, H), 1, 2);
    const std::vector<std::string> Originals = LargePhotos ? LargePngs() : Copies(2 * W, 2 * H);
    const TMotionPreset Moves[] = {TMotionPreset::ZoomIn,   TMotionPreset::PanLeft, TMotionPreset::ZoomOut,
                                   TMotionPreset::PanRight, TMotionPreset::PanUp,   TMotionPreset::PanDown};
    size_t Photo = 0;
    for (const auto& Entry : Slides)
        if (Entry->IsPhoto() && !Entry->FileName.empty()) {
            Entry->OriginalFile = Originals[Photo % Originals.size()];
            Entry->Motion = PresetMotion(Moves[Photo % std::size(Moves)]);
            ++Photo;
        }
    const fs::path Tune = BenchFolder() / "tune.wav";
    if (!fs::exists(Tune))
        bench::Run("sox -n -r 44100 -c 2 -b 16 " + bench::Quoted(Tune) + " synth 400 pinknoise vol 0.3");
    auto Song = std::make_unique<TSlideImageData>();
    Song->OriginalFile = Tune.string();
    Song->FileCaption = "06:40  tune.wav";
    TEntryList Music;
    Music.push_back(std::move(Song));
    std::ofstream(BenchFolder() / "settings.ini")
        << "[Options]\r\nWidth=" << W << "\r\nHeight=" << H << "\r\nIsLoop=0\r\n";
    TSlideshowOptions Options;
    Options.PublishType = ptVideo;
    Options.OutputFolder = BenchFolder().string() + "/";
    Options.VideoFileName = "show.mp4";
    const TPublishEnvironment Environment{ProgramFolder(), (BenchFolder() / "settings.ini").string()};
    const fs::path Output = BenchFolder() / "show.mp4";

    using Clock = std::chrono::steady_clock;
    // The show's preparation (the moving photos' copies, the movie's pictures) and the export, apart too.
    double Total = 0, Cpu = 0, ShowSeconds = 0, PeakMB = 0, Db = 0, Prepare = 0, PrepareCpu = 0,
           PreparePeakMB = 0, ExportPeakMB = 0;
    int64_t Frames = 0;
    for (auto _ : State) {
        KeepMemoryFlat();  // as the publisher does before it prepares a video's show
        bench::ResetPeakMemory();
        const auto Start = Clock::now();
        const double CpuStart = ProcessorSeconds();
        TSlideshowPublisher Publisher(Slides, Music, Options, Environment);
        Publisher.ReadOptions();
        std::unique_ptr<TSlideShowEngine> Engine = Publisher.BuildShow();
        const TShowTimeline Timeline(Engine->Slides, Publisher.VideoSounds(), Engine->EndDuration,
                                     TShowEnding{});
        Engine.reset();
        Prepare += std::chrono::duration<double>(Clock::now() - Start).count();
        PrepareCpu += ProcessorSeconds() - CpuStart;
        PreparePeakMB = std::max(PreparePeakMB, bench::PeakMemoryMB());
        bench::ResetPeakMemory();
        const std::vector<std::vector<TFileArtwork::TPicture>>& Pictures = Publisher.SlidePictures();
        TFileArtwork Artwork(Pictures);
        TVideoFormat Format;
        Format.Width = W, Format.Height = H, Format.FramesPerSecond = kFps;
        const TVideoResult Made =
            ExportVideo({Timeline, Artwork, QColor(0, 0, 0), Publisher.SoundFiles(), -1, Workers}, Format,
                        Output.string());
        Total += std::chrono::duration<double>(Clock::now() - Start).count();
        Cpu += ProcessorSeconds() - CpuStart;
        ExportPeakMB = std::max(ExportPeakMB, bench::PeakMemoryMB());
        PeakMB = std::max(PreparePeakMB, ExportPeakMB);
        Frames = Made.Frames;
        ShowSeconds = Made.Seconds;
        if (!Made.Warnings.empty()) State.SkipWithError(Made.Warnings.front().c_str());
        if (!LargePhotos) {
            TFileArtwork Fresh(Pictures);
            Db = Psnr(Output, Timeline, Fresh, W, H, 10);
        }
    }
    const double N = static_cast<double>(State.iterations());
    State.counters["workers"] = Workers > 0 ? Workers : TFrameWorkers::Processors();
    State.counters["video_s"] = ShowSeconds;
    State.counters["frames"] = static_cast<double>(Frames);
    State.counters["make_s"] = Total / N;
    State.counters["times_real_time"] = ShowSeconds / (Total / N);  // targets: 5 at 720p, 2 at 1080p
    State.counters["cpu_s"] = Cpu / N;
    State.counters["times_real_time_cpu"] = ShowSeconds / (Cpu / N / TFrameWorkers::Processors());
    State.counters["cores_busy"] = Cpu / Total;
    State.counters["peak_MB"] = PeakMB;  // target: below 400
    State.counters["prepare_s"] = Prepare / N;
    State.counters["prepare_cpu_s"] = PrepareCpu / N;
    State.counters["prepare_peak_MB"] = PreparePeakMB;
    State.counters["export_peak_MB"] = ExportPeakMB;
    if (Db > 0) State.counters["psnr_dB"] = Db;  // target: at least 38
}

BENCHMARK_CAPTURE(BM_Video, 1280x720, 1280, 720, 0, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Video, 1920x1080, 1920, 1080, 0, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Video, 1280x720_from_5120x2880_png, 1280, 720, 0, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
