// The length of a music file, as the music line shows it.
#pragma once

#include <string>

// "mm:ss" (two-digit minutes, more when the music is longer, a colon and two-digit seconds, rounded to the
// nearest second) of a music file, as long as it decodes to; "00:00" when it cannot be read, with the reason
// in Problem when given.
std::string MusicLengthText(const std::string& FileName, std::string* Problem = nullptr);
