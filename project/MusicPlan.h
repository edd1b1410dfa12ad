// When each song of the music line plays in the show. Without [Options] "MusicCrossfade" the songs follow
// one another end to end for the lengths their captions show, as older projects had them; with it each
// song starts that many seconds before the one before it ends, the two crossfading, and the first fades in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "IniFile.h"

inline constexpr const char* MusicCrossfadeKey = "MusicCrossfade";
inline constexpr double DefaultMusicCrossfade = 2;  // seconds, what new projects get
inline constexpr double MaxMusicCrossfade = 10;

// [Options] "MusicCrossfade" in milliseconds (0 to 10 s; a value that is no number gives the default);
// nothing when the key is absent.
std::optional<int32_t> ReadMusicCrossfade(const TIniFile& Ini);

struct TMusicSong {
    int32_t Listed = 0;  // ms, the length its caption shows (whole seconds); 0: left out of the show
    int32_t Exact = 0;   // ms, as long as it decodes to; 0 when unknown
};

struct TMusicPlay {
    size_t Song = 0;  // index in the music line
    int64_t Start = 0;
    int32_t Length = 0;   // how long it plays (ms)
    int32_t FadeIn = 0;   // ms of fading in from its start
    int32_t FadeOut = 0;  // ms of fading out to its end
};

// The plays of the songs that are in the show, in order.
std::vector<TMusicPlay> PlanMusic(const std::vector<TMusicSong>& Songs, std::optional<int32_t> Crossfade);
// The plays as a show of ShowEnd ms plays them: a song still playing at the end fades out over the
// crossfade's length before it (at most what it plays), rather than being cut off; a song that
// would start after the end is left out.
void EndMusicWithShow(std::vector<TMusicPlay>& Plays, int64_t ShowEnd, int32_t Crossfade);
// When the last song ends (0 without any): where a show fitted to its music ends.
int64_t MusicEnd(const std::vector<TMusicPlay>& Plays);
// "m:ss.s" of a time in the show, for the music list.
std::string ShowTimeText(int64_t Ms);

// A music length "m:ss" as milliseconds: minutes before the first ":", seconds after it; 0 for any text
// that does not convert.
int32_t ParseMusicLength(const std::string& Text);

// The length text at the start of a music entry's caption: up to the first two consecutive blanks, trimmed.
std::string MusicLengthOfCaption(const std::string& FileCaption);
