// The standalone executable: the projector program with the movie and its trailer appended.
#pragma once

#include <cstdint>
#include <string>

// The value before the movie's size at the very end of an executable; it tells the projector that a movie
// is appended to it.
inline constexpr uint32_t ProjectorTrailerMagic = 0xFA123456;

// Writes ExePath: the projector, the movie, the magic value and the movie's size, both 32-bit little-endian.
// Both files are read before the executable is created, and it is written beside and renamed, so a failure
// leaves no partial executable.
void WriteExe(const std::string& MoviePath, const std::string& ProjectorPath, const std::string& ExePath);
// WriteExe to MoviePath with its extension replaced by ".exe"; returns that path.
std::string MakeExe(const std::string& MoviePath, const std::string& ProjectorPath);
