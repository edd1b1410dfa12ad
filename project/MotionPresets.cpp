/*
 * Builds the named motions, finds which one a motion is, and brings any frame to one the stage can
 * show. PresetMotion makes each fixed preset from frames of 800 or 833 thousandths. MatchingPreset
 * compares a motion with each fixed preset as a whole, easing included. IsValidFrame and
 * NearestValidFrame are also used by the reading of motion keys and by the turning of motions.
 */
#include "MotionPresets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t Whole = 1000;
// 1.2 times: the frame is 1000 / 1.2 wide, and what is left of the area on either side of a centred one.
constexpr int32_t PanSize = 833;
// (1000 - 833) / 2 rounds down to 83, so a centred pan frame leaves 83 above or left of it and 84
// below or right of it.
constexpr int32_t PanMiddle = (Whole - PanSize) / 2;

TMotion Moving(TMotionFrame Start, TMotionFrame End) {
    return {true, Start, End, TMotionEasing::EaseInOut};
}

}  // namespace

const std::vector<TMotionPreset>& MotionPresets() {
    // Built once, so the returned reference stays valid for the rest of the program.
    static const std::vector<TMotionPreset> Presets{
        TMotionPreset::None,     TMotionPreset::ZoomIn, TMotionPreset::ZoomOut, TMotionPreset::PanLeft,
        TMotionPreset::PanRight, TMotionPreset::PanUp,  TMotionPreset::PanDown, TMotionPreset::Automatic};
    return Presets;
}

std::string MotionPresetName(TMotionPreset Preset) {
    switch (Preset) {
        case TMotionPreset::None:
            return "None";
        case TMotionPreset::ZoomIn:
            return "Zoom in";
        case TMotionPreset::ZoomOut:
            return "Zoom out";
        case TMotionPreset::PanLeft:
            return "Pan left";
        case TMotionPreset::PanRight:
            return "Pan right";
        case TMotionPreset::PanUp:
            return "Pan up";
        case TMotionPreset::PanDown:
            return "Pan down";
        case TMotionPreset::Automatic:
            return "Automatic";
    }
    // Reached only by a value outside the enum's names.
    return "None";
}

TMotion PresetMotion(TMotionPreset Preset) {
    const TMotionFrame All{0, 0, Whole, Whole};
    const TMotionFrame Centre{100, 100, 800, 800};
    // the view travels left: it starts on the right and ends at the left edge
    const TMotionFrame Right{Whole - PanSize, PanMiddle, PanSize, PanSize};
    const TMotionFrame Left{0, PanMiddle, PanSize, PanSize};
    const TMotionFrame Bottom{PanMiddle, Whole - PanSize, PanSize, PanSize};
    const TMotionFrame Top{PanMiddle, 0, PanSize, PanSize};
    switch (Preset) {
        case TMotionPreset::None:
            return {};
        case TMotionPreset::ZoomIn:
            return Moving(All, Centre);
        case TMotionPreset::ZoomOut:
            return Moving(Centre, All);
        case TMotionPreset::PanLeft:
            return Moving(Right, Left);
        case TMotionPreset::PanRight:
            return Moving(Left, Right);
        case TMotionPreset::PanUp:
            return Moving(Bottom, Top);
        case TMotionPreset::PanDown:
            return Moving(Top, Bottom);
        case TMotionPreset::Automatic:
            // With no point and photo number 1, this is a zoom from the whole area to
            // 83,83,833,833.
            return AutomaticMotion({}, 1, 1.0, 1.0);
    }
    return {};
}

std::optional<TMotionPreset> MatchingPreset(const TMotion& Motion) {
    // A still slide is None, whatever its frames hold.
    if (!Motion.Moves) return TMotionPreset::None;
    for (const TMotionPreset Preset : MotionPresets())
        if (Preset != TMotionPreset::Automatic && PresetMotion(Preset) == Motion) return Preset;
    return std::nullopt;
}

bool IsValidFrame(const TMotionFrame& F) {
    return F.Width == F.Height && F.Width >= 100 && F.Width <= Whole && F.Left >= 0 && F.Top >= 0 &&
           F.Left <= Whole - F.Width && F.Top <= Whole - F.Height;
}

TMotionFrame NearestValidFrame(TMotionFrame Frame) {
    if (IsValidFrame(Frame)) return Frame;
    // worked in 64 bits: a damaged file may hold any 32-bit values
    int64_t Left = Frame.Left, Top = Frame.Top, Width = Frame.Width, Height = Frame.Height;
    // A negative size counts back from Left: Left 900 with Width -200 becomes Left 700 with Width
    // 200.
    if (Width < 0) Left += Width, Width = -Width;
    if (Height < 0) Top += Height, Height = -Height;
    const double CentreX = Left + Width / 2.0, CentreY = Top + Height / 2.0;
    // The +1 rounds the mean up: 901 by 900 gives 901.
    const auto Size = static_cast<int32_t>(std::clamp<int64_t>((Width + Height + 1) / 2, 100, Whole));
    const auto Place = [&](double Centre) {
        // The start is clamped so that the frame stays inside the area, then rounded; a centre of
        // 30 with size 100 starts at 0.
        const double Start = std::clamp(Centre - Size / 2.0, 0.0, double(Whole - Size));
        return static_cast<int32_t>(std::lround(Start));
    };
    return {Place(CentreX), Place(CentreY), Size, Size};
}
