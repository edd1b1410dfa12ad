/*
 * Brings each ranged movie option into its range in place and collects one warning per changed
 * value, in the order the options are checked.
 */
#include "ValueRanges.h"

std::vector<std::string> ClampMovieOptions(TMovieOptions& Options, const std::string& FileName) {
    std::vector<std::string> Warnings;
    const auto Clamp = [&](const char* Key, int32_t& Value, TValueRange Range) {
        if (Range.Contains(Value)) return;
        const int32_t Clamped = Range.Clamp(Value);
        Warnings.push_back("The option " + std::string(Key) + "=" + std::to_string(Value) + " in \"" +
                           FileName + "\" is not from " + std::to_string(Range.Min) + " to " +
                           std::to_string(Range.Max) + ". " + std::to_string(Clamped) + " is used.");
        // The value is assigned only after the warning is built, so the message quotes the value
        // as it was read.
        Value = Clamped;
    };
    Clamp("Width", Options.Width, valueranges::Width);
    Clamp("Height", Options.Height, valueranges::Height);
    Clamp("FrameRate", Options.FrameRate, valueranges::FrameRate);
    Clamp("ImageQuality", Options.ImageQuality, valueranges::ImageQuality);
    Clamp("SlideDuration", Options.SlideDuration, valueranges::Duration);
    Clamp("TransDuration", Options.TransDuration, valueranges::Duration);
    return Warnings;
}
