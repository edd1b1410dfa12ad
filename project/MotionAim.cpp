#include "MotionAim.h"

#include "MotionPresets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t Whole = 1000;
// 1.2 times at most: gentle enough to keep a face in view and the picture sharp
constexpr int32_t Size = 833;
// how much longer than the stage a panorama is before it pans rather than zooms
constexpr double PanoramaRatio = 1.6;

// Where a frame of Size starts along one side so that it is centred on Fraction, kept inside the area.
int32_t CentredOn(double Fraction) {
    // the centre's half thousandth goes to the right and bottom, as the presets have it (83 + 833 + 84)
    return static_cast<int32_t>(
        std::clamp<long>(std::lround(Fraction * Whole) - (Size + 1) / 2, 0, Whole - Size));
}

double Sane(double Fraction) {
    return std::isfinite(Fraction) ? std::clamp(Fraction, 0.0, 1.0) : 0.5;
}

}  // namespace

TPictureInterest TurnedInterest(const TPictureInterest& Interest, int32_t Angle) {
    TPictureInterest Turned = Interest;
    for (int Turns = (Angle / 90 % 4 + 4) % 4; Turns > 0; --Turns) {
        // a quarter turn counter-clockwise: the top-right corner becomes the top-left one
        const double X = Turned.X;
        Turned.X = Turned.Y;
        Turned.Y = 1.0 - X;
    }
    return Turned;
}

TMotion TurnedMotion(const TMotion& Motion, int32_t Angle) {
    if (!Motion.Moves) return Motion;
    TMotion Turned = Motion;
    for (TMotionFrame* Frame : {&Turned.Start, &Turned.End}) {
        TMotionFrame F = NearestValidFrame(*Frame);
        // The place of a frame seen from the other edge; a centred frame, which may lie half a thousandth off
        // the middle, stays centred, so that turned presets are presets again.
        const auto Mirrored = [](int32_t Place, int32_t Size) {
            const int32_t Room = Whole - Size;
            return std::abs(2 * Place - Room) <= 1 ? Place : Room - Place;
        };
        // a quarter turn counter-clockwise: the frame's right edge becomes its top
        for (int Turns = (Angle / 90 % 4 + 4) % 4; Turns > 0; --Turns)
            F = {F.Top, Mirrored(F.Left, F.Width), F.Width, F.Height};
        *Frame = F;
    }
    return Turned;
}

TMotion AutomaticMotion(const TPictureInterest& Interest, int32_t PhotoNumber, double AreaAspect,
                        double StageAspect) {
    const double X = Interest.Found ? Sane(Interest.X) : 0.5;
    const double Y = Interest.Found ? Sane(Interest.Y) : 0.5;
    const bool Odd = PhotoNumber % 2 != 0;
    TMotion Motion;
    Motion.Moves = true;
    Motion.Easing = TMotionEasing::EaseInOut;
    const bool Known = AreaAspect > 0 && StageAspect > 0 && std::isfinite(AreaAspect / StageAspect);
    const double Ratio = Known ? AreaAspect / StageAspect : 1.0;
    if (Ratio > PanoramaRatio || Ratio < 1 / PanoramaRatio) {
        // along the panorama's length, ending on the side the point lies on, the point kept across it
        const bool Wide = Ratio > PanoramaRatio;
        const double Along = Wide ? X : Y;
        const bool Forward = Interest.Found && Along != 0.5 ? Along > 0.5 : Odd;
        const int32_t Across = CentredOn(Wide ? Y : X);
        const int32_t From = Forward ? 0 : Whole - Size, To = Forward ? Whole - Size : 0;
        Motion.Start = Wide ? TMotionFrame{From, Across, Size, Size} : TMotionFrame{Across, From, Size, Size};
        Motion.End = Wide ? TMotionFrame{To, Across, Size, Size} : TMotionFrame{Across, To, Size, Size};
        return Motion;
    }
    const TMotionFrame Near{CentredOn(X), CentredOn(Y), Size, Size};
    const TMotionFrame All{0, 0, Whole, Whole};
    Motion.Start = Odd ? All : Near;
    Motion.End = Odd ? Near : All;
    return Motion;
}
