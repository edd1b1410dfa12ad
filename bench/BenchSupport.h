// What the benchmarks share: the process's peak memory and large shows of one noisy photo linked under many
// names, so that the disk holds the picture once.
#pragma once

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BMPReader.h"
#include "JPEGCodec.h"

namespace bench {

// Peak resident memory in MB since the last ResetPeakMemory.
inline double PeakMemoryMB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0) return std::stod(Line.substr(6)) / 1024.0;
    return 0;
}

inline void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// How long zlib's one-shot compress2 at its default level takes over Size bytes; negative when it fails.
inline double ZlibSeconds(const uint8_t* Data, size_t Size) {
    std::vector<uint8_t> Packed(compressBound(Size));
    uLongf PackedSize = Packed.size();
    const auto Start = std::chrono::steady_clock::now();
    if (compress2(Packed.data(), &PackedSize, Data, Size, Z_DEFAULT_COMPRESSION) != Z_OK) return -1;
    return Seconds(Start);
}

inline void WriteBytes(const std::filesystem::path& File, const std::vector<uint8_t>& Bytes) {
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// Count names Prefix0.jpg, Prefix1.jpg ... in the temporary folder Folder, all one noisy W x H JPEG made
// once at Quality with the random seed Seed.
inline std::vector<std::string> LinkedNoisyPhotos(const std::string& Folder, const std::string& Prefix,
                                                  int Count, int32_t W, int32_t H, int Quality,
                                                  uint32_t Seed) {
    namespace fs = std::filesystem;
    const fs::path Dir = fs::temp_directory_path() / Folder;
    fs::create_directories(Dir);
    const fs::path First = Dir / (Prefix + "0.jpg");
    if (!fs::exists(First)) {
        TBMPReader Photo;
        Photo.Create(W, H, 24);
        std::mt19937 Rng(Seed);
        for (int32_t Y = 0; Y < Photo.Height(); ++Y) {
            uint8_t* Row = Photo.ImageRow(Y);
            for (int32_t X = 0; X < Photo.Width() * 3; ++X)
                Row[X] = static_cast<uint8_t>((X / 3 + Y) / 8 + Rng() % 96);
        }
        WriteBytes(First, EncodeJPEG(Photo, Quality));
    }
    std::vector<std::string> Names;
    for (int i = 0; i < Count; ++i) {
        const fs::path Name = Dir / (Prefix + std::to_string(i) + ".jpg");
        if (!fs::exists(Name)) fs::create_hard_link(First, Name);
        Names.push_back(Name.string());
    }
    return Names;
}

// The build folder: the benchmark programs live in its bin/.
inline std::filesystem::path BuildFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

inline void Run(const std::string& Command) {
    if (std::system(Command.c_str()) != 0) throw std::runtime_error("failed: " + Command);
}

inline std::string Quoted(const std::filesystem::path& Path) {
    return "'" + Path.string() + "'";
}

// 100 photos of 12 megapixels (4000 x 3000, a quarter of them portrait), made once with ImageMagick and kept
// in build/bench-data/photos-12mp: a plasma picture, each photo rolled and tinted differently so no two are
// alike.
inline const std::vector<std::filesystem::path>& TwelveMegapixelPhotos() {
    namespace fs = std::filesystem;
    static const std::vector<fs::path> Files = [] {
        constexpr int Count = 100;
        const fs::path Dir = BuildFolder() / "bench-data" / "photos-12mp";
        fs::create_directories(Dir);
        std::vector<fs::path> Names;
        for (int i = 0; i < Count; ++i) Names.push_back(Dir / ("photo" + std::to_string(i) + ".jpg"));
        bool All = true;
        for (const fs::path& N : Names) All = All && fs::exists(N);
        if (All) return Names;
        const fs::path Base = Dir / "base.ppm";
        Run("convert -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 " + Quoted(Base));
        for (int i = 0; i < Count; ++i) {
            if (fs::exists(Names[i])) continue;
            const std::string Turn = i % 4 == 3 ? " -rotate 90" : "";
            Run("convert " + Quoted(Base) + " -roll +" + std::to_string(i * 37) + "+" +
                std::to_string(i * 23) + " -modulate 100," + std::to_string(80 + i % 40) + "," +
                std::to_string(70 + i * 3 % 60) + Turn + " -quality 92 " +
                Quoted(Names[i].string() + ".tmp.jpg") + " && mv " + Quoted(Names[i].string() + ".tmp.jpg") +
                " " + Quoted(Names[i]));
        }
        fs::remove(Base);
        return Names;
    }();
    return Files;
}

}  // namespace bench
