// The music files a show takes: known by their extension among pictures, in the window and on the command
// line.
#pragma once

#include <string>
#include <vector>

// The extensions, upper case with their dot: MP3 and WAV, which the movie can hold as they are, and the
// compressed kinds that are decoded for it.
const std::vector<std::string>& MusicExtensions();
// True when Name ends with one of them, in any case.
bool IsMusicFileName(const std::string& Name);
