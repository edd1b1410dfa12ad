// What the benchmarks share: the process's peak memory and large shows of one noisy photo linked under many
// names, so that the disk holds the picture once.
#pragma once

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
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

}  // namespace bench
