// A video of a 100-photo show at 1280 x 720 and 30 frames per second (2 s a photo, 1 s transitions of the
// catalogue at random, music throughout), made by the renderer and the encoder in one run, against the
// show's own length (target: at least 3 times faster than real time on this machine); the frames per second
// of the rendering alone and of the encoding alone, timed within the same run; and the process's peak memory
// (target: below 400 MB, whatever the length of the show).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "BMPReader.h"
#include "BenchStrip.h"
#include "BenchSupport.h"
#include "JPEGCodec.h"
#include "MusicMixer.h"
#include "SlideshowPublisher.h"
#include "StageRenderer.h"
#include "VideoEncoder.h"
#include "VideoExport.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 100, kWidth = 1280, kHeight = 720, kFps = 30;

const fs::path& BenchFolder() {
    static const fs::path Dir = fs::temp_directory_path() / "pictavo-bench-video";
    return Dir;
}

// Working copies of the video's size: a gradient, a soft light and sensor noise, tinted differently each.
std::vector<std::string> Copies() {
    fs::create_directories(BenchFolder());
    std::vector<std::string> Names;
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path Copy = BenchFolder() / ("image" + std::to_string(i) + ".jpg");
        Names.push_back(Copy.string());
        if (fs::exists(Copy)) continue;
        TBMPReader Photo;
        Photo.Create(kWidth, kHeight, 24);
        std::mt19937 Rng(static_cast<uint32_t>(i + 1));
        const int CX = static_cast<int>(Rng() % kWidth), CY = static_cast<int>(Rng() % kHeight);
        const int Tint[3] = {static_cast<int>(Rng() % 160), static_cast<int>(Rng() % 160),
                             static_cast<int>(Rng() % 160)};
        for (int32_t Y = 0; Y < Photo.Height(); ++Y) {
            uint8_t* Row = Photo.ImageRow(Y);
            for (int32_t X = 0; X < Photo.Width(); ++X) {
                const int D = ((X - CX) * (X - CX) + (Y - CY) * (Y - CY)) / 4096;
                for (int C = 0; C < 3; ++C)
                    Row[X * 3 + C] = static_cast<uint8_t>(std::clamp(
                        Tint[C] + (X + Y * (C + 1)) / 24 - D / 2 + static_cast<int>(Rng() % 24), 0, 255));
            }
        }
        bench::WriteBytes(Copy, EncodeJPEG(Photo, 90));
    }
    return Names;
}

void BM_VideoOfAHundredPhotos(benchmark::State& State) {
    const TEntryList Slides = BenchStrip(Copies(), 1, 2);
    const fs::path Tune = BenchFolder() / "tune.wav";
    if (!fs::exists(Tune))
        bench::Run("sox -n -r 44100 -c 2 -b 16 " + bench::Quoted(Tune) + " synth 400 pinknoise vol 0.3");
    auto Song = std::make_unique<TSlideImageData>();
    Song->OriginalFile = Tune.string();
    Song->FileCaption = "06:40  tune.wav";
    TEntryList Music;
    Music.push_back(std::move(Song));
    std::ofstream(BenchFolder() / "settings.ini") << "[Options]\r\nWidth=1280\r\nHeight=720\r\nIsLoop=0\r\n";
    TSlideshowOptions Options;
    Options.PublishType = ptVideo;
    Options.OutputFolder = BenchFolder().string() + "/";
    Options.VideoFileName = "show.mp4";
    const TPublishEnvironment Environment{ProgramFolder(), (BenchFolder() / "settings.ini").string()};

    using Clock = std::chrono::steady_clock;
    double Render = 0, Encode = 0, Total = 0, ShowSeconds = 0, PeakMB = 0;
    int64_t Frames = 0, Drawn = 0;
    for (auto _ : State) {
        bench::ResetPeakMemory();
        const auto Start = Clock::now();
        TSlideshowPublisher Publisher(Slides, Music, Options, Environment);
        Publisher.ReadOptions();
        std::unique_ptr<TSlideShowEngine> Engine = Publisher.BuildShow();
        const TShowTimeline Timeline(Engine->Slides, Publisher.VideoSounds(), Engine->EndDuration,
                                     TShowEnding{});
        Engine.reset();
        TFileArtwork Artwork(Publisher.SlidePictures());
        TVideoFormat Format;
        Format.Width = kWidth, Format.Height = kHeight, Format.FramesPerSecond = kFps;
        const TVideoClock VideoClock(Timeline.Total(), Timeline.Ending(), kFps);
        TStageRenderer Renderer(Timeline, Artwork, kWidth, kHeight, QColor(0, 0, 0));
        TVideoEncoder Encoder((BenchFolder() / "show.mp4").string(), Format);
        const int64_t TotalSamples = static_cast<int64_t>(VideoClock.FrameCount()) * 44100 / kFps;
        std::vector<TMusicMixer::TPlacement> Plays;
        for (const TSoundPlay& Play : Timeline.SoundPlays())
            Plays.push_back({Publisher.SoundFiles()[static_cast<size_t>(Play.Sound)],
                             static_cast<int64_t>(Play.Start * 44.1),
                             static_cast<int64_t>(Play.Duration * 44.1)});
        TMusicMixer Mixer(std::move(Plays), 44100, TotalSamples, 2 * 44100);
        std::vector<float> Block(2 * static_cast<size_t>(Encoder.SamplesPerBlock()));
        for (int64_t F = 0; F < VideoClock.FrameCount(); ++F) {
            const auto T0 = Clock::now();
            bool Changed = true;
            const QImage& Picture = Renderer.Frame(VideoClock.ShowTime(F), &Changed);
            const auto T1 = Clock::now();
            Encoder.AddFrame(Picture, Changed);
            const int64_t Until = std::min(TotalSamples, (F + 1) * 44100 / kFps);
            while (Mixer.Position() < Until) {
                const int Count =
                    static_cast<int>(std::min<int64_t>(Until - Mixer.Position(), Encoder.SamplesPerBlock()));
                Mixer.Mix(Block.data(), Count);
                Encoder.AddSamples(Block.data(), Count);
            }
            Render += std::chrono::duration<double>(T1 - T0).count();
            Encode += std::chrono::duration<double>(Clock::now() - T1).count();
            Drawn += Changed;
        }
        Encoder.Finish();
        Total += std::chrono::duration<double>(Clock::now() - Start).count();
        Frames = VideoClock.FrameCount();
        ShowSeconds = static_cast<double>(Frames) / kFps;
        PeakMB = std::max(PeakMB, bench::PeakMemoryMB());
    }
    const double N = static_cast<double>(State.iterations());
    State.counters["video_s"] = ShowSeconds;
    State.counters["frames"] = static_cast<double>(Frames);
    State.counters["frames_drawn"] = static_cast<double>(Drawn) / N;
    State.counters["make_s"] = Total / N;
    State.counters["times_real_time"] = ShowSeconds / (Total / N);  // target: at least 3
    State.counters["render_fps"] = static_cast<double>(Frames) * N / Render;
    State.counters["encode_fps"] = static_cast<double>(Frames) * N / Encode;  // frames and their sound
    State.counters["peak_MB"] = PeakMB;                                       // target: below 400
}
BENCHMARK(BM_VideoOfAHundredPhotos)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
