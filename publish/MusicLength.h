// The length of a music file, as the music line shows it.
#pragma once

#include <string>

// "mm:ss" (two-digit minutes, more when the music is longer, a colon and two-digit seconds, rounded to the
// nearest second) of an MP3 or WAV file; "00:00" when it cannot be read.
std::string MusicLengthText(const std::string& FileName);
