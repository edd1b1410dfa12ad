/*
 * Locates and reads a movie stored at the end of a file, and reads an SWF movie's stage size from
 * its header. FindAppendedMovie checks the 8-byte trailer and computes where the movie starts.
 * ReadAppendedMovie reads that trailer and then the movie bytes from the named file, while
 * ReadMovieFile takes a whole file instead. ReadMovieFrame then decodes the frame rectangle,
 * inflating the start of the body first when the movie is zlib-compressed.
 */
#include "AppendedMovie.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "BitsEngine.h"
#include "Stream.h"

std::optional<TMoviePlace> FindAppendedMovie(const uint8_t (&Trailer)[8], uint64_t FileSize) {
    // Checked first so that the subtractions below cannot wrap around.
    if (FileSize < AppendedMovieTrailerSize) return std::nullopt;
    if (std::memcmp(Trailer, AppendedMovieMagic, 4) != 0) return std::nullopt;
    // Little-endian; the top byte is widened before the 24-bit shift so the shift cannot overflow
    // int.
    const uint32_t Size =
        Trailer[4] | (Trailer[5] << 8) | (Trailer[6] << 16) | (static_cast<uint32_t>(Trailer[7]) << 24);
    // The smallest movie is its 8-byte header; a size larger than what precedes the trailer is a lie.
    if (Size < 8 || Size > FileSize - AppendedMovieTrailerSize) return std::nullopt;
    // Example: a 1000-byte file whose trailer gives a size of 200 puts the movie at offset 1000 -
    // 8 - 200 = 792.
    return TMoviePlace{FileSize - AppendedMovieTrailerSize - Size, Size};
}

namespace {
std::runtime_error ReadError(const std::string& FileName) {
    return std::runtime_error("Cannot read the file \"" + FileName + "\"");
}
}  // namespace

std::optional<std::vector<uint8_t>> ReadAppendedMovie(const std::string& FileName) {
    // Opened at its end, so tellg gives the file size.
    std::ifstream File(FileName, std::ios::binary | std::ios::ate);
    if (!File) throw ReadError(FileName);
    const std::streamoff End = File.tellg();
    if (End < 0) throw ReadError(FileName);
    const auto FileSize = static_cast<uint64_t>(End);
    if (FileSize < AppendedMovieTrailerSize) return std::nullopt;
    uint8_t Trailer[8];
    File.seekg(End - static_cast<std::streamoff>(AppendedMovieTrailerSize));
    if (!File.read(reinterpret_cast<char*>(Trailer), sizeof Trailer)) throw ReadError(FileName);
    const std::optional<TMoviePlace> Place = FindAppendedMovie(Trailer, FileSize);
    if (!Place) return std::nullopt;
    std::vector<uint8_t> Movie(Place->Size);
    File.seekg(static_cast<std::streamoff>(Place->Offset));
    if (!File.read(reinterpret_cast<char*>(Movie.data()), Place->Size)) throw ReadError(FileName);
    return Movie;
}

std::vector<uint8_t> ReadMovieFile(const std::string& FileName) {
    std::ifstream File(FileName, std::ios::binary | std::ios::ate);
    if (!File) throw ReadError(FileName);
    const std::streamoff End = File.tellg();
    if (End < 0) throw ReadError(FileName);
    std::vector<uint8_t> Bytes(static_cast<size_t>(End));
    File.seekg(0);
    if (!File.read(reinterpret_cast<char*>(Bytes.data()), End)) throw ReadError(FileName);
    return Bytes;
}

namespace {
// The frame rectangle takes at most 17 bytes, the rate and the frame count 4 more.
constexpr size_t HeaderRestSize = 21;

// The first bytes after the 8-byte header of a compressed movie; fewer when the data ends early.
std::vector<uint8_t> InflateHeaderRest(const std::vector<uint8_t>& Movie) {
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK) throw ESWFError("zlib: cannot start decompression");
    std::vector<uint8_t> Out(HeaderRestSize);
    Z.next_in = const_cast<Bytef*>(Movie.data() + 8);
    // Input starts after the uncompressed 8-byte header, which ReadMovieFrame guarantees is
    // present; the length is capped so it fits zlib's 32-bit count.
    Z.avail_in = static_cast<uInt>(std::min<size_t>(Movie.size() - 8, 1u << 30));
    Z.next_out = Out.data();
    Z.avail_out = static_cast<uInt>(Out.size());
    // Only 21 output bytes are asked for; Z_BUF_ERROR is accepted because data that ends early
    // leaves inflate unable to progress, and that should give a shorter result rather than an
    // error.
    const int R = inflate(&Z, Z_SYNC_FLUSH);
    const size_t Got = Out.size() - Z.avail_out;
    inflateEnd(&Z);
    if (R != Z_OK && R != Z_STREAM_END && R != Z_BUF_ERROR)
        throw ESWFError("The compressed SWF data is corrupt");
    Out.resize(Got);
    return Out;
}
}  // namespace

TMovieFrame ReadMovieFrame(const std::vector<uint8_t>& Movie) {
    if (Movie.size() < 8) throw ESWFError("The SWF header is truncated");
    const std::string Signature(Movie.begin(), Movie.begin() + 3);
    if (Signature != "FWS" && Signature != "CWS" && Signature != "ZWS")
        throw ESWFError("The data is not a Flash movie");
    if (Signature == "ZWS") return TMovieFrame{};
    std::vector<uint8_t> Rest =
        Signature == "CWS" ? InflateHeaderRest(Movie)
                           : std::vector<uint8_t>(Movie.begin() + 8,
                                                  Movie.begin() + std::min(Movie.size(), 8 + HeaderRestSize));
    TBoundedReadStream Stream(Rest.data(), Rest.size());
    TBitsEngine BE(Stream);
    TRect Frame;
    try {
        // A Rest cut too short makes the bit reader throw, which is reported as a truncated
        // header.
        Frame = BE.ReadRect();
    } catch (const ESWFError&) {
        throw ESWFError("The SWF header is truncated");
    }
    // Coordinates are in twentieths of a pixel, and the difference is taken in 64 bits so extreme
    // values cannot overflow; for example, 0 to 11000 gives 550 pixels.
    const int64_t Width = (static_cast<int64_t>(Frame.Right) - Frame.Left) / 20;
    const int64_t Height = (static_cast<int64_t>(Frame.Bottom) - Frame.Top) / 20;
    // An empty or inverted rectangle keeps the default 550 x 400.
    if (Width <= 0 || Height <= 0) return TMovieFrame{};
    // A window never grows beyond what any screen shows; the player scales the stage into it.
    constexpr int64_t Largest = 8192;
    return TMovieFrame{static_cast<int32_t>(std::min(Width, Largest)),
                       static_cast<int32_t>(std::min(Height, Largest))};
}
