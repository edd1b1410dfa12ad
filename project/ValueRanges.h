// The ranges the options dialog and the slide property editor allow, and the clamping of values read from
// project and settings files into them, so that a hand-edited or damaged file cannot ask for a movie no
// one could make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Settings.h"

struct TValueRange {
    int32_t Min;
    int32_t Max;

    bool Contains(int32_t Value) const { return Value >= Min && Value <= Max; }
    int32_t Clamp(int32_t Value) const { return Value < Min ? Min : Value > Max ? Max : Value; }
};

namespace valueranges {
inline constexpr TValueRange Width{1, 1920};
// the largest side a working copy is made at
inline constexpr TValueRange Height{1, 8192};
inline constexpr TValueRange FrameRate{1, 60};
inline constexpr TValueRange ImageQuality{50, 100};
// seconds, of a photo and of a transition; a transition without effect lasts 0
inline constexpr TValueRange Duration{1, 10};
}  // namespace valueranges

// Brings the ranged movie options of Options (Width, Height, FrameRate, ImageQuality, SlideDuration,
// TransDuration) into their ranges. Returns one warning for each value changed, naming the option and
// FileName, the file it was read from.
std::vector<std::string> ClampMovieOptions(TMovieOptions& Options, const std::string& FileName);
