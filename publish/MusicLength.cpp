/*
 * Turns a music file's length in seconds into minutes and seconds; any failure to read gives
 * "00:00".
 */
#include "MusicLength.h"

#include <cmath>
#include <cstdio>

#include "MovieMusic.h"

std::string MusicLengthText(const std::string& FileName, std::string* Problem) {
    double Seconds = 0;
    try {
        Seconds = ListedMusicSeconds(FileName, Problem);
    } catch (const std::exception& E) {
        if (Problem) *Problem = E.what();
        Seconds = 0;
    }
    // The negated test also rejects NaN.
    if (!(Seconds > 0) || Seconds > 1e7) return "00:00";
    const auto Total = static_cast<long long>(std::llround(Seconds));
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02lld:%02lld", Total / 60, Total % 60);
    return Text;
}
