// Publishing a show of 100 photos whose working copies exist (640 x 480 progressive JPEGs made by libvips as
// the application makes them, random transitions of the catalogue) into a movie, against gzip (zlib's gzip
// format at its default level) of the same JPEG bytes, measured side by side in each iteration; and the
// process's peak memory during the publish against twice the movie's size plus 150 MB. And publishing against
// the least work it must do: jpegtran turning the same progressive working copies into baseline files (the
// form of the movie's JPEG tags), then gzip of those files (the movie's compression), side by side in each
// iteration.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BMPReader.h"
#include "BenchStrip.h"
#include "BenchSupport.h"
#include "JPEGCodec.h"
#include "SlideshowPublisher.h"
#include "VipsPictureTool.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 100;
constexpr int kWidth = 640, kHeight = 480;

const fs::path& BenchFolder() {
    static const fs::path Dir = fs::temp_directory_path() / "pictavo-bench-publish";
    return Dir;
}

// Camera-like photos of 1280 x 960 (a gradient, a few soft shapes and sensor noise) and their working copies.
const std::vector<std::string>& WorkingCopies() {
    static const std::vector<std::string> Copies = [] {
        const fs::path Dir = BenchFolder();
        fs::create_directories(Dir / "work");
        TVipsPictureTool Tool;
        std::vector<std::string> Names;
        for (int i = 0; i < kPhotos; ++i) {
            const fs::path Copy = Dir / "work" / ("image" + std::to_string(i) + ".jpg");
            Names.push_back(Copy.string());
            if (fs::exists(Copy)) continue;
            TBMPReader Photo;
            Photo.Create(1280, 960, 24);
            std::mt19937 Rng(static_cast<uint32_t>(i + 1));
            const int CX = static_cast<int>(Rng() % 1280), CY = static_cast<int>(Rng() % 960);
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
            const fs::path Source = Dir / ("photo" + std::to_string(i) + ".jpg");
            const std::vector<uint8_t> JPEG = EncodeJPEG(Photo, 92);
            bench::WriteBytes(Source, JPEG);
            Tool.MakeWorkingCopy(Source.string(), Copy.string(), kWidth, kHeight, 85, 0, 0);
        }
        return Names;
    }();
    return Copies;
}

// The same working copies as baseline JPEGs (the coefficients copied, so the same pixels): the form the
// movie's JPEG tags take, into which publishing converts progressive working copies.
const std::vector<std::string>& BaselineCopies() {
    static const std::vector<std::string> Copies = [] {
        const fs::path Dir = BenchFolder() / "baseline";
        fs::create_directories(Dir);
        std::vector<std::string> Names;
        for (const std::string& Progressive : WorkingCopies()) {
            const fs::path Copy = Dir / fs::path(Progressive).filename();
            Names.push_back(Copy.string());
            if (fs::exists(Copy)) continue;
            std::ifstream In(Progressive, std::ios::binary);
            const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                                             std::istreambuf_iterator<char>());
            bench::WriteBytes(Copy, ConvertToBaselineJPEG(Bytes, Progressive));
        }
        return Names;
    }();
    return Copies;
}

// gzip of the JPEG files into one file: read, deflate at zlib's default level, write.
uint64_t GzipFiles(const std::vector<std::string>& Files, const std::string& Target) {
    z_stream Z{};
    if (deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    std::ofstream Out(Target, std::ios::binary);
    std::vector<char> In, Buffer(1 << 16);
    uint64_t Written = 0;
    for (size_t f = 0; f < Files.size(); ++f) {
        std::ifstream File(Files[f], std::ios::binary);
        In.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
        Z.next_in = reinterpret_cast<Bytef*>(In.data());
        Z.avail_in = static_cast<uInt>(In.size());
        const int Flush = f + 1 == Files.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            Z.next_out = reinterpret_cast<Bytef*>(Buffer.data());
            Z.avail_out = static_cast<uInt>(Buffer.size());
            deflate(&Z, Flush);
            const size_t N = Buffer.size() - Z.avail_out;
            Out.write(Buffer.data(), static_cast<std::streamsize>(N));
            Written += N;
        } while (Z.avail_out == 0 || (Flush == Z_FINISH && Z.avail_in > 0));
    }
    deflateEnd(&Z);
    return Written;
}

void BM_PublishVsGzip(benchmark::State& State) {
    // 0: progressive working copies, as the application makes them; 1: the same pictures as baseline JPEGs.
    const std::vector<std::string>& Copies = State.range(0) == 0 ? WorkingCopies() : BaselineCopies();
    const TEntryList Slides = BenchStrip(Copies, 2, 3);
    const TEntryList Music;
    const fs::path Dir = BenchFolder();
    fs::create_directories(Dir / "out");
    std::ofstream(Dir / "settings.ini") << "[Options]\r\nWidth=640\r\nHeight=480\r\n";
    uint64_t JPEGBytes = 0;
    for (const std::string& C : Copies) JPEGBytes += fs::file_size(C);

    TSlideshowOptions Options;
    Options.PublishType = ptFlashOnly;
    Options.OutputFolder = (Dir / "out").string() + "/";
    Options.FlashFileName = "show.swf";
    const TPublishEnvironment Environment{ProgramFolder(), (Dir / "settings.ini").string()};

    double Publish = 0, Gzip = 0, PeakMB = 0, BaseMB = 0;
    uint64_t MovieBytes = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : State) {
        bench::ResetPeakMemory();
        BaseMB = bench::PeakMemoryMB();
        const auto T0 = Clock::now();
        TSlideshowPublisher(Slides, Music, Options, Environment).Publish();
        const auto T1 = Clock::now();
        PeakMB = std::max(PeakMB, bench::PeakMemoryMB());
        const uint64_t Gzipped = GzipFiles(Copies, (Dir / "out" / "copies.gz").string());
        const auto T2 = Clock::now();
        benchmark::DoNotOptimize(Gzipped);
        Publish += std::chrono::duration<double>(T1 - T0).count();
        Gzip += std::chrono::duration<double>(T2 - T1).count();
        MovieBytes = fs::file_size(Dir / "out" / "show.swf");
    }
    const double N = static_cast<double>(State.iterations());
    const double MovieMB = static_cast<double>(MovieBytes) / (1024.0 * 1024.0);
    State.counters["jpeg_MB"] = static_cast<double>(JPEGBytes) / (1024.0 * 1024.0);
    State.counters["movie_MB"] = MovieMB;
    State.counters["publish_s"] = Publish / N;
    State.counters["gzip_s"] = Gzip / N;
    State.counters["publish_per_gzip"] = Gzip > 0 ? Publish / Gzip : 0;  // target: at most 1.3
    State.counters["peak_MB"] = PeakMB;                                  // the whole process
    State.counters["base_MB"] = BaseMB;
    State.counters["peak_budget_MB"] = 2 * MovieMB + 150;  // target: peak_MB below it
}
// Runs a shell command line; false when it could not run or failed.
bool RunShell(const std::string& Script) {
    const char* Argv[] = {"/bin/sh", "-c", Script.c_str(), nullptr};
    pid_t Pid = 0;
    if (posix_spawn(&Pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(Argv), environ) != 0)
        return false;
    int Status = 0;
    return waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

std::string Quoted(const std::string& Path) {
    return "'" + Path + "'";
}

void BM_PublishVsJpegtranGzip(benchmark::State& State) {
    if (!RunShell("command -v jpegtran >/dev/null && command -v gzip >/dev/null")) {
        State.SkipWithError("jpegtran or gzip is missing (Debian: libjpeg-turbo-progs, gzip)");
        return;
    }
    const std::vector<std::string>& Copies = WorkingCopies();
    const TEntryList Slides = BenchStrip(Copies, 2, 3);
    const TEntryList Music;
    const fs::path Dir = BenchFolder();
    fs::create_directories(Dir / "out");
    fs::create_directories(Dir / "jpegtran");
    std::ofstream(Dir / "settings.ini") << "[Options]\r\nWidth=640\r\nHeight=480\r\n";
    // one jpegtran process a photo, as a script would do it, then one gzip of all the baseline files
    std::string Script = "set -e\n";
    std::string Baselines;
    for (size_t i = 0; i < Copies.size(); ++i) {
        const std::string Out = (Dir / "jpegtran" / ("image" + std::to_string(i) + ".jpg")).string();
        Script += "jpegtran -copy none -outfile " + Quoted(Out) + " " + Quoted(Copies[i]) + "\n";
        Baselines += " " + Quoted(Out);
    }
    Script += "cat" + Baselines + " | gzip -6 > " + Quoted((Dir / "jpegtran" / "all.gz").string()) + "\n";

    TSlideshowOptions Options;
    Options.PublishType = ptFlashOnly;
    Options.OutputFolder = (Dir / "out").string() + "/";
    Options.FlashFileName = "show.swf";
    const TPublishEnvironment Environment{ProgramFolder(), (Dir / "settings.ini").string()};

    double Publish = 0, Tools = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        TSlideshowPublisher(Slides, Music, Options, Environment).Publish();
        const auto T1 = Clock::now();
        if (!RunShell(Script)) {
            State.SkipWithError("jpegtran or gzip failed");
            return;
        }
        const auto T2 = Clock::now();
        Publish += std::chrono::duration<double>(T1 - T0).count();
        Tools += std::chrono::duration<double>(T2 - T1).count();
    }
    const double N = static_cast<double>(State.iterations());
    State.counters["movie_MB"] =
        static_cast<double>(fs::file_size(Dir / "out" / "show.swf")) / (1024.0 * 1024.0);
    State.counters["gz_MB"] =
        static_cast<double>(fs::file_size(Dir / "jpegtran" / "all.gz")) / (1024.0 * 1024.0);
    State.counters["publish_s"] = Publish / N;
    State.counters["jpegtran_gzip_s"] = Tools / N;
    State.counters["publish_per_jpegtran_gzip"] = Tools > 0 ? Publish / Tools : 0;  // target: at most 1.3
}
BENCHMARK(BM_PublishVsJpegtranGzip)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_PublishVsGzip)
    ->ArgName("baseline")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
