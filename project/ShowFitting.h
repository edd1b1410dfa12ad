// Timing a show to its music: the photos' times set so that the show ends with the music, or so that each
// photo changes on the beat. Pure arithmetic on times; the music is measured and its beats found elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Project.h"

// The show's times as the strip gives them, in milliseconds.
struct TShowTiming {
    std::vector<int32_t> PhotoMs;       // display time of photo k
    std::vector<int32_t> TransitionMs;  // the transition into photo k: 0 for the first photo and for cuts

    static TShowTiming Of(const TEntryList& Strip);
    // From the start to the end of the last photo, transitions included.
    int64_t Length() const;
};

// New photo times, or why there are none (the times are then kept).
struct TTimingResult {
    std::vector<int32_t> PhotoMs;
    std::string Problem;
    bool Done() const { return Problem.empty(); }
};

namespace fittext {
inline constexpr const char* NoMusic =
    "There is no music to fit the show to. Please add background music first.";
inline constexpr const char* MusicTooShort =
    "The music is too short for this show: a photo would be shown for less than 1 second. The times are "
    "kept.";
inline constexpr const char* MusicTooLong =
    "The music is too long for this show: a photo would be shown for more than 10 seconds. The times are "
    "kept.";
inline constexpr const char* NoBeat = "No beat found in the music. The times are kept.";
inline constexpr const char* BeatsTooFast =
    "The beats come too fast for these transitions: a photo would be shown for less than 1 second. The "
    "times are kept.";
inline constexpr const char* BeatsTooSlow =
    "The beats come too slowly: a photo would be shown for more than 10 seconds. The times are kept.";
}  // namespace fittext

// Photo times that make the show last Length ms, transitions unchanged, each photo keeping its share of the
// photos' time. The times add up to Length exactly.
TTimingResult FitToLength(const TShowTiming& Show, int64_t Length);

// Photo times that make each photo fully appear (its transition ended) on every Every-th beat of Beats (ms,
// ascending): photo k on beat Every x k; the last photo lasts Every beats too. Beats past the music's end
// go on at its last pace.
TTimingResult TimeToBeats(const TShowTiming& Show, const std::vector<double>& Beats, int Every);

// When each photo starts to appear (its transition begins), and when the show ends, for these times.
std::vector<int64_t> PhotoStarts(const TShowTiming& Show);
