// The movie a projector plays: appended to the projector's own file and found by the 8 bytes after it,
// 56 34 12 FA then the movie's size as a 32-bit little-endian number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint8_t AppendedMovieMagic[4] = {0x56, 0x34, 0x12, 0xFA};
inline constexpr uint64_t AppendedMovieTrailerSize = 8;

struct TMoviePlace {
    uint64_t Offset = 0;
    uint32_t Size = 0;
    bool operator==(const TMoviePlace&) const = default;
};

// Where the movie lies in a file of FileSize bytes that ends with Trailer (its last 8 bytes); nothing when
// the magic is missing or the size it gives does not fit in front of the trailer.
std::optional<TMoviePlace> FindAppendedMovie(const uint8_t (&Trailer)[8], uint64_t FileSize);

// The bytes of the movie appended to FileName; nothing when the file carries none. Throws
// std::runtime_error when the file cannot be read.
std::optional<std::vector<uint8_t>> ReadAppendedMovie(const std::string& FileName);

// The whole of FileName; throws std::runtime_error when it cannot be read.
std::vector<uint8_t> ReadMovieFile(const std::string& FileName);

struct TMovieFrame {
    int32_t Width = 550;  // pixels
    int32_t Height = 400;
    bool operator==(const TMovieFrame&) const = default;
};

// The stage size of an SWF movie from its header (plain or zlib-compressed). Throws ESWFError when the bytes
// are not an SWF movie or its header is cut short; an LZMA movie keeps the default size, its header being
// beyond what is read here.
TMovieFrame ReadMovieFrame(const std::vector<uint8_t>& Movie);
