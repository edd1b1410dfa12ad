/*
 * Writes a slide's motion as three keys of its section and reads them back, forgiving damaged
 * values. Number and ParseFrame turn text into frames, and NearestValidFrame brings each frame to
 * one the stage can show. Every value that had to be changed or dropped adds one warning.
 * MotionFrameText is the written form, and ParseFrame reads it back unchanged.
 */
#include "MotionKeys.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <tuple>

#include "MotionPresets.h"

namespace {

constexpr const char* StartKey = "MotionStart";
constexpr const char* EndKey = "MotionEnd";
constexpr const char* EasingKey = "MotionEasing";

// Spaces and tabs come off both ends; text of blanks only gives the empty string, which Number
// then refuses.
std::string Trimmed(const std::string& Text) {
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos) return "";
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// A decimal integer, saturated to 32 bits; none when Text is no number.
std::optional<int32_t> Number(const std::string& Text) {
    std::string Digits = Trimmed(Text);
    // A leading plus is dropped, since from_chars accepts only a minus sign.
    if (!Digits.empty() && Digits[0] == '+') Digits.erase(0, 1);
    int64_t Value = 0;
    const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
    // The whole text must be the number, so "12px" or an empty piece gives none rather than 12 or
    // 0.
    if (Digits.empty() || End != Digits.data() + Digits.size()) return std::nullopt;
    // Digits beyond 64 bits saturate by their sign here, and any value beyond 32 bits saturates at
    // the clamp below, so "99999999999" gives 2147483647.
    if (Error == std::errc::result_out_of_range)
        Value = Digits[0] == '-' ? INT64_MIN : INT64_MAX;
    else if (Error != std::errc())
        return std::nullopt;
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

struct TParsedFrame {
    TMotionFrame Frame;
    bool Exact = false;  // four numbers and nothing else
};

// "L,T,W,H". Missing numbers are those of the whole area, a missing height the width; numbers beyond the
// fourth are left out. None when a part is no number.
std::optional<TParsedFrame> ParseFrame(const std::string& Text) {
    std::vector<int32_t> Values;
    size_t From = 0;
    while (true) {
        const size_t Comma = Text.find(',', From);
        // With no comma left, Comma is npos and the substring runs to the end. An empty piece, as
        // in "1,,3" or an empty value, is no number and makes the whole frame unreadable.
        const std::optional<int32_t> Value = Number(Text.substr(From, Comma - From));
        if (!Value) return std::nullopt;
        Values.push_back(*Value);
        if (Comma == std::string::npos) break;
        From = Comma + 1;
    }
    TParsedFrame Parsed;
    // "100,100,800" reads as 100,100,800,800 but is not exact, so it still draws a warning.
    Parsed.Exact = Values.size() == 4;
    TMotionFrame& F = Parsed.Frame;
    F.Left = Values.size() > 0 ? Values[0] : 0;
    F.Top = Values.size() > 1 ? Values[1] : 0;
    F.Width = Values.size() > 2 ? Values[2] : 1000;
    F.Height = Values.size() > 3 ? Values[3] : F.Width;
    return Parsed;
}

}  // namespace

std::string MotionFrameText(const TMotionFrame& F) {
    return std::to_string(F.Left) + "," + std::to_string(F.Top) + "," + std::to_string(F.Width) + "," +
           std::to_string(F.Height);
}

void WriteMotionKeys(TIniFile& Ini, const std::string& Section, const TMotion& Motion) {
    if (!Motion.Moves) return;
    Ini.WriteString(Section, StartKey, MotionFrameText(Motion.Start));
    Ini.WriteString(Section, EndKey, MotionFrameText(Motion.End));
    Ini.WriteInteger(Section, EasingKey, static_cast<int32_t>(Motion.Easing));
}

TMotion ReadMotionKeys(const TIniFile& Ini, const std::string& Section, const std::string& Slide,
                       std::vector<std::string>& Warnings) {
    // With neither frame key the slide stands still and no warning is given; an easing key alone
    // does not make it move.
    const bool HasStart = Ini.ValueExists(Section, StartKey), HasEnd = Ini.ValueExists(Section, EndKey);
    if (!HasStart && !HasEnd) return {};
    const auto Value = [&](const char* Name, const std::string& Text) {
        return "The motion " + std::string(Name) + " \"" + Text + "\" of " + Slide;
    };
    // A missing frame is the whole area; a frame that cannot be read stops the motion, and only that is told.
    const std::string StartText = Ini.ReadString(Section, StartKey, ""),
                      EndText = Ini.ReadString(Section, EndKey, "");
    // A missing key counts as the whole area and as exact, so it draws only the "has no" warning
    // below and not the invalid-frame one.
    const std::optional<TParsedFrame> Start = HasStart ? ParseFrame(StartText) : TParsedFrame{{}, true};
    const std::optional<TParsedFrame> End = HasEnd ? ParseFrame(EndText) : TParsedFrame{{}, true};
    if (!Start) Warnings.push_back(Value("start", StartText) + " cannot be read. The slide does not move.");
    if (!End) Warnings.push_back(Value("end", EndText) + " cannot be read. The slide does not move.");
    if (!Start || !End) return {};

    TMotion Motion;
    Motion.Moves = true;
    const auto Take = [&](const char* Name, const std::string& Text, const TParsedFrame& Parsed,
                          TMotionFrame& Frame) {
        // The frame used is always valid. For example, "0,0,900,800" has size (900+800+1)/2 = 850
        // and centre 450,400, so 25,0,850,850 is used and named in the warning.
        Frame = NearestValidFrame(Parsed.Frame);
        if (!Parsed.Exact || !IsValidFrame(Parsed.Frame))
            Warnings.push_back(
                Value(Name, Text) +
                " is not a part of the photo of the stage's shape (left, top, width, height in "
                "thousandths of the photo, width equal to height, from 100 to 1000). " +
                MotionFrameText(Frame) + " is used.");
    };
    // Missing keys are told before any bad frame, start before end.
    for (const auto& [Present, Key, Name] :
         {std::tuple{HasStart, StartKey, "start"}, std::tuple{HasEnd, EndKey, "end"}})
        if (!Present)
            Warnings.push_back("The motion of " + Slide + " has no " + Name + " (" + Key +
                               "). It is the whole photo.");
    Take("start", StartText, *Start, Motion.Start);
    Take("end", EndText, *End, Motion.End);
    if (Ini.ValueExists(Section, EasingKey)) {
        const std::string Text = Ini.ReadString(Section, EasingKey, "");
        const std::optional<int32_t> Easing = Number(Text);
        // An optional without a number equals neither 0 nor 1, so text that is no number falls to
        // the else branch.
        if (Easing == 0 || Easing == 1) {
            Motion.Easing = static_cast<TMotionEasing>(*Easing);
        } else {
            // a number beyond the two is taken as the nearer of them; no number as the default
            if (Easing) Motion.Easing = *Easing < 0 ? TMotionEasing::Linear : TMotionEasing::EaseInOut;
            // The warning names the easing used: "5" gives 1, "-2" gives 0, and "slow" keeps the
            // default 1.
            Warnings.push_back(Value("easing", Text) + " is not 0 (linear) or 1 (ease in and out). " +
                               std::to_string(static_cast<int>(Motion.Easing)) + " is used.");
        }
    }
    return Motion;
}
