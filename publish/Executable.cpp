/*
 * Builds the standalone executable from the projector's bytes, then the movie's, then an
 * eight-byte trailer that the projector reads from the end to find the movie.
 */
#include "Executable.h"

#include <filesystem>
#include <limits>
#include <vector>

#include "PublishFiles.h"
#include "Stream.h"

void WriteExe(const std::string& MoviePath, const std::string& ProjectorPath, const std::string& ExePath) {
    const std::vector<uint8_t> Projector = ReadWholeFile(ProjectorPath);
    const std::vector<uint8_t> Movie = ReadWholeFile(MoviePath);
    // The trailer holds the size in 32 bits, so a movie of 4 GiB or more cannot be recorded.
    if (Movie.size() > std::numeric_limits<uint32_t>::max())
        throw ESWFError("The movie \"" + MoviePath + "\" is too large for an executable");
    const auto Size = static_cast<uint32_t>(Movie.size());
    // The bytes are little-endian: a movie of 0x00012345 bytes ends the file with 56 34 12 FA 45
    // 23 01 00.
    const char Trailer[8] = {
        static_cast<char>(ProjectorTrailerMagic & 0xFF),
        static_cast<char>(ProjectorTrailerMagic >> 8 & 0xFF),
        static_cast<char>(ProjectorTrailerMagic >> 16 & 0xFF),
        static_cast<char>(ProjectorTrailerMagic >> 24),
        static_cast<char>(Size & 0xFF),
        static_cast<char>(Size >> 8 & 0xFF),
        static_cast<char>(Size >> 16 & 0xFF),
        static_cast<char>(Size >> 24),
    };
    const auto View = [](const std::vector<uint8_t>& Bytes) {
        return std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    };
    WriteFileSafely(ExePath, {View(Projector), View(Movie), std::string_view(Trailer, sizeof Trailer)});
    // The projector runs the executable directly.
    std::error_code Ignored;
    // This only adds execute bits to what the file already has; a failure, such as on a file
    // system without them, is ignored and the executable stays written.
    std::filesystem::permissions(ExePath,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, Ignored);
}

std::string MakeExe(const std::string& MoviePath, const std::string& ProjectorPath) {
    const std::string ExePath = std::filesystem::path(MoviePath).replace_extension(".exe").string();
    WriteExe(MoviePath, ProjectorPath, ExePath);
    return ExePath;
}
