// Writes the transition catalogue that comes with the application: "transitions.ini", one 73 x 54 glyph
// bitmap and one preview movie per effect, into the folder named on the command line.
//
// Every glyph shows the old picture (blue) giving way to the new one (orange) the way the effect does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TransitionPreview.h"

namespace {

constexpr int GlyphWidth = 73;
constexpr int GlyphHeight = 54;
constexpr double Pi = 3.14159265358979323846;

constexpr TRGB OldPicture{70, 110, 190};
constexpr TRGB NewPicture{240, 150, 40};
constexpr TRGB Mark{255, 255, 255};

// A glyph is a colour for every point (U, V) of the unit square, U to the right and V downward.
using TGlyph = std::function<TRGB(double U, double V)>;

struct TEntry {
    std::string Name;
    int32_t Index;
    TGlyph Glyph;
};

double DistanceToSegment(double U, double V, double U0, double V0, double U1, double V1) {
    const double DU = U1 - U0, DV = V1 - V0;
    const double T = std::clamp(((U - U0) * DU + (V - V0) * DV) / (DU * DU + DV * DV), 0.0, 1.0);
    return std::hypot(U - (U0 + T * DU), V - (V0 + T * DV));
}

// An arrow through the middle pointing along (DU, DV).
bool OnArrow(double U, double V, double DU, double DV) {
    const double Length = std::hypot(DU, DV);
    DU /= Length;
    DV /= Length;
    const double Along = (U - 0.5) * DU + (V - 0.5) * DV;
    const double Across = std::abs(-(U - 0.5) * DV + (V - 0.5) * DU);
    if (DistanceToSegment(U, V, 0.5 - 0.25 * DU, 0.5 - 0.25 * DV, 0.5 + 0.12 * DU, 0.5 + 0.12 * DV) < 0.04)
        return true;
    return Along >= 0.1 && Along <= 0.28 && Across <= (0.28 - Along) * 0.9;
}

// The new picture slides in from the side (FromU, FromV) points to.
TGlyph SlideIn(double FromU, double FromV) {
    return [=](double U, double V) {
        if (OnArrow(U, V, -FromU, -FromV)) return Mark;
        return (U - 0.5) * FromU + (V - 0.5) * FromV > 0 ? NewPicture : OldPicture;
    };
}

bool InRotatedSquare(double U, double V, double Half, double Degrees) {
    const double A = Degrees * Pi / 180, X = U - 0.5, Y = (V - 0.5) * GlyphHeight / GlyphWidth;
    const double RX = X * std::cos(A) + Y * std::sin(A), RY = -X * std::sin(A) + Y * std::cos(A);
    return std::abs(RX) <= Half && std::abs(RY) <= Half;
}

TGlyph TurnIn(double Degrees) {
    return [=](double U, double V) { return InRotatedSquare(U, V, 0.3, Degrees) ? NewPicture : OldPicture; };
}

TGlyph Mosaic(int Columns, int Rows) {
    return [=](double U, double V) {
        const int Column = std::min(static_cast<int>(U * Columns), Columns - 1);
        const int Row = std::min(static_cast<int>(V * Rows), Rows - 1);
        return (Column + Row) % 2 == 0 ? NewPicture : OldPicture;
    };
}

// Strips across the direction the angle gives, opening toward it.
TGlyph Shutter(double Degrees) {
    const double A = Degrees * Pi / 180;
    return [=](double U, double V) {
        const double Along = (U - 0.5) * std::cos(A) - (V - 0.5) * std::sin(A);
        const double Strip = (Along + 1) * 5;
        return Strip - std::floor(Strip) < 0.5 ? NewPicture : OldPicture;
    };
}

// A five-pointed star with its top point up and its inner corners at half the outer radius Size.
bool InStar(double X, double Y, double Size) {
    double Corners[10][2];
    for (int K = 0; K < 10; ++K) {
        const double R = K % 2 == 0 ? Size : Size / 2, B = (K * 36 - 90) * Pi / 180;
        Corners[K][0] = R * std::cos(B);
        Corners[K][1] = R * std::sin(B);
    }
    bool Inside = false;
    for (int I = 0, J = 9; I < 10; J = I++) {
        const double *A = Corners[I], *C = Corners[J];
        if ((A[1] > Y) != (C[1] > Y) && X < (C[0] - A[0]) * (Y - A[1]) / (C[1] - A[1]) + A[0])
            Inside = !Inside;
    }
    return Inside;
}

// The zoom masks of the player: shape 0 a rectangle, 1 an ellipse, 2 a diamond, 3 a star.
bool InZoomShape(int Shape, double X, double Y, double Size) {
    switch (Shape) {
        case 0:
            return std::abs(X) <= Size && std::abs(Y) <= Size;
        case 1:
            return std::hypot(X, Y) <= Size;
        case 2:
            return std::abs(X) + std::abs(Y) <= Size;
        default:
            return InStar(X, Y, Size * 1.3);
    }
}

TGlyph Zoom(int Shape, bool Hole) {
    return [=](double U, double V) {
        const double X = U - 0.5, Y = (V - 0.5) * GlyphHeight / GlyphWidth;
        // With a hole the new picture closes in from the edges round a shrinking shape of the old one.
        const bool In = Hole ? !InZoomShape(Shape, X, Y, 0.2) : InZoomShape(Shape, X, Y, 0.32);
        return In ? NewPicture : OldPicture;
    };
}

TGlyph Liquid() {
    return [](double U, double V) { return V > 0.5 + 0.15 * std::sin(U * 6 * Pi) ? NewPicture : OldPicture; };
}

// The new picture opens from one edge, pressed flat at first.
TGlyph Stretch(bool FromLeft) {
    return [=](double U, double V) {
        if (OnArrow(U, V, FromLeft ? 1 : 0, FromLeft ? 0 : 1)) return Mark;
        return (FromLeft ? U : V) < 0.35 ? NewPicture : OldPicture;
    };
}

TGlyph SpinIn() {
    return [](double U, double V) { return InRotatedSquare(U, V, 0.15, 25) ? NewPicture : OldPicture; };
}

// A sheared picture coming in from the right or from below.
TGlyph SkewIn(bool FromRight) {
    return [=](double U, double V) {
        const bool In = FromRight ? U > 0.45 + 0.3 * (1 - V) : V > 0.45 + 0.3 * (1 - U);
        return In ? NewPicture : OldPicture;
    };
}

// A sweep from twelve o'clock, clockwise when Clockwise.
TGlyph Clock(bool Clockwise) {
    return [=](double U, double V) {
        double A = std::atan2(U - 0.5, 0.5 - V);  // 0 at twelve, growing clockwise
        if (!Clockwise) A = -A;
        if (A < 0) A += 2 * Pi;
        if (DistanceToSegment(U, V, 0.5, 0.5, 0.5, 0.0) < 0.02) return Mark;
        return A <= 2 * Pi / 3 ? NewPicture : OldPicture;
    };
}

// The old picture on the left, the colour passed through in the middle, the new picture on the right.
TGlyph Dip(TRGB Colour) {
    return [=](double U, double) { return U < 1.0 / 3 ? OldPicture : U < 2.0 / 3 ? Colour : NewPicture; };
}

TGlyph Cut() {
    return [](double U, double) {
        return std::abs(U - 0.5) < 0.02 ? Mark : U < 0.5 ? OldPicture : NewPicture;
    };
}

std::vector<TEntry> Entries() {
    return {
        {"no transition", -1, Cut()},  // the default recipe: the new picture is simply shown
        {"Slide from left", 0, SlideIn(-1, 0)},
        {"Slide from right", 1, SlideIn(1, 0)},
        {"Slide from top", 2, SlideIn(0, -1)},
        {"Slide from bottom", 3, SlideIn(0, 1)},
        {"Slide from top left", 4, SlideIn(-1, -1)},
        {"Slide from top right", 5, SlideIn(1, -1)},
        {"Slide from bottom left", 6, SlideIn(-1, 1)},
        {"Slide from bottom right", 7, SlideIn(1, 1)},
        {"Turn in counterclockwise", 8, TurnIn(-30)},
        {"Turn in clockwise", 9, TurnIn(30)},
        {"Fade in", 10,
         [](double U, double) {
             return TRGB{static_cast<uint8_t>(OldPicture.R + (NewPicture.R - OldPicture.R) * U),
                         static_cast<uint8_t>(OldPicture.G + (NewPicture.G - OldPicture.G) * U),
                         static_cast<uint8_t>(OldPicture.B + (NewPicture.B - OldPicture.B) * U)};
         }},
        {"Mosaic", 11, Mosaic(10, 10)},
        {"Mosaic columns", 12, Mosaic(5, 10)},
        {"Mosaic large", 13, Mosaic(5, 5)},
        {"Blinds up", 14, Shutter(90)},
        {"Blinds down", 15, Shutter(270)},
        {"Blinds right", 16, Shutter(0)},
        {"Blinds left", 17, Shutter(180)},
        {"Blinds up right", 18, Shutter(45)},
        {"Blinds up left", 19, Shutter(135)},
        {"Blinds down left", 20, Shutter(225)},
        {"Blinds down right", 21, Shutter(315)},
        {"Zoom diamond", 22, Zoom(2, false)},
        {"Zoom star", 23, Zoom(3, false)},
        {"Zoom circle", 24, Zoom(1, false)},
        {"Zoom square", 25, Zoom(0, false)},
        {"Zoom diamond inward", 26, Zoom(2, true)},
        {"Zoom star inward", 27, Zoom(3, true)},
        {"Zoom circle inward", 28, Zoom(1, true)},
        {"Zoom square inward", 29, Zoom(0, true)},
        {"Liquid", 30, Liquid()},
        {"Stretch from left", 31, Stretch(true)},
        {"Stretch from top", 32, Stretch(false)},
        {"Spin in", 33, SpinIn()},
        {"Skew from right", 34, SkewIn(true)},
        {"Skew from bottom", 35, SkewIn(false)},
        {"Clock", 36, Clock(true)},
        {"Clock reverse", 37, Clock(false)},
        {"Dip to black", 38, Dip({0, 0, 0})},
        {"Dip to yellow", 39, Dip({255, 255, 0})},
        {"Dip to red", 40, Dip({255, 0, 0})},
        {"Dip to blue", 41, Dip({0, 0, 255})},
        {"Dip to green", 42, Dip({0, 255, 0})},
        {"Dip to cyan", 43, Dip({0, 255, 255})},
        {"Dip to violet", 44, Dip({155, 0, 255})},
        {"Dip to white", 45, Dip({255, 255, 255})},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <Transitions folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path Folder = argv[1];
        std::filesystem::create_directories(Folder);
        const std::vector<TEntry> List = Entries();
        std::string Catalogue = "[Transitions]\r\nNum=" + std::to_string(List.size()) + "\r\n";
        const std::filesystem::path Scratch = Folder / ".preview-pictures";
        std::filesystem::create_directories(Scratch);
        const auto [First, Second] = WritePreviewPictures(Scratch);
        for (size_t I = 0; I < List.size(); ++I) {
            const std::string FileName = List[I].Name + ".bmp";
            WriteFile(Folder / FileName, BitmapFile(GlyphWidth, GlyphHeight, List[I].Glyph));
            WritePreviewMovie(Folder / (List[I].Name + ".swf"), List[I].Index, First, Second);
            Catalogue += "[Transition" + std::to_string(I) + "]\r\nFileName=" + FileName +
                         "\r\nIndex=" + std::to_string(List[I].Index) + "\r\n";
        }
        std::filesystem::remove_all(Scratch);
        // The catalogue last, so that its presence means the bitmaps and previews are there.
        WriteFile(Folder / "transitions.ini", Catalogue);
    } catch (const std::exception& E) {
        std::cerr << E.what() << "\n";
        return 1;
    }
    return 0;
}
