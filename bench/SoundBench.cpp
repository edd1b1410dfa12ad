// SWF ADPCM encoding of three minutes of 44.1 kHz stereo (as a multiple of real time), MP3 parsing of a
// 10 MB file (bytes per second), in memory and through the sound reader from the file on disk, and the
// music list's length of a song.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ADPCM.h"
#include "BenchSupport.h"
#include "MPEGAudio.h"
#include "MovieMusic.h"
#include "WaveReader.h"

namespace {

constexpr size_t Rate = 44100, Seconds = 180;

void BM_ADPCMEncode3MinStereo(benchmark::State& State) {
    static const std::vector<int16_t> Samples = [] {
        std::vector<int16_t> S(Rate * Seconds * 2);
        for (size_t i = 0; i < Rate * Seconds; ++i) {
            S[2 * i] = int16_t(12000 * std::sin(i * 0.0627) + 3000 * std::sin(i * 0.31));
            S[2 * i + 1] = int16_t(12000 * std::sin(i * 0.0411) + 2000 * std::sin(i * 0.77));
        }
        return S;
    }();
    const int Bits = int(State.range(0));
    for (auto _ : State) benchmark::DoNotOptimize(EncodeADPCM(Samples.data(), Rate * Seconds, 2, Bits));
    State.counters["xRealTime"] =
        benchmark::Counter(double(Seconds) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ADPCMEncode3MinStereo)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// 10 MB of 128 kbit/s MPEG-1 Layer III frames (418 and 417 bytes) with a Xing-less start.
const std::vector<uint8_t>& MP3File10MB() {
    static const std::vector<uint8_t> File = [] {
        std::vector<uint8_t> F;
        for (size_t n = 0; F.size() < 10 * 1024 * 1024; ++n) {
            const bool Padded = n % 3 != 0;
            const size_t Start = F.size();
            F.resize(Start + (Padded ? 418 : 417), uint8_t(n));
            F[Start] = 0xFF;
            F[Start + 1] = 0xFB;
            F[Start + 2] = Padded ? 0x92 : 0x90;
            F[Start + 3] = 0x64;
        }
        return F;
    }();
    return File;
}

void BM_MP3Parse10MB(benchmark::State& State) {
    const std::vector<uint8_t>& File = MP3File10MB();
    for (auto _ : State) {
        TBoundedReadStream S(File.data(), File.size());
        TMPEGaudio M;
        M.LoadFromStream(S);
        benchmark::DoNotOptimize(M.FrameCount());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}
BENCHMARK(BM_MP3Parse10MB)->Unit(benchmark::kMillisecond);

// The same file read from disk by the sound reader, as AddSound reads it: the whole file, then the parse.
void BM_MP3ReadFile10MB(benchmark::State& State) {
    const std::vector<uint8_t>& File = MP3File10MB();
    const std::filesystem::path Path = std::filesystem::temp_directory_path() / "pictavo-bench-10mb.mp3";
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
    for (auto _ : State) {
        TWaveReader R(Path.string());
        if (R.FrameCount < 25000) State.SkipWithError("the frames were not all found");
        benchmark::DoNotOptimize(R.FrameCount);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
    std::filesystem::remove(Path);
}
BENCHMARK(BM_MP3ReadFile10MB)->Unit(benchmark::kMillisecond);

}  // namespace

// The music list's length of a four-minute song as the window measures it when the song is added: every
// frame decoded and counted (arg 0, as before) or the header's length confirmed by the song's last second
// (arg 1). Files made by ffmpeg in the build's bench-data folder.
const std::filesystem::path& FourMinuteSong(const std::string& Extension) {
    static std::map<std::string, std::filesystem::path> Songs;
    auto& Song = Songs[Extension];
    if (Song.empty()) {
        Song = bench::BuildFolder() / "bench-data" / ("song-4min." + Extension);
        std::filesystem::create_directories(Song.parent_path());
        if (!std::filesystem::exists(Song))
            bench::Run("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=240' -ac 2 -ar 44100 " +
                       bench::Quoted(Song));
    }
    return Song;
}

void BM_MusicListLength(benchmark::State& State, const std::string& Extension) {
    const std::string Song = FourMinuteSong(Extension).string();
    const bool Listed = State.range(0) == 1;
    double Seconds = 0;
    for (auto _ : State) Seconds = Listed ? ListedMusicSeconds(Song) : MusicSeconds(Song);
    State.counters["song_s"] = Seconds;
}
BENCHMARK_CAPTURE(BM_MusicListLength, flac, std::string("flac"))
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicListLength, ogg, std::string("ogg"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicListLength, m4a, std::string("m4a"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
