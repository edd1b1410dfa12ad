/*
 * Turns a transition file name into a recipe number through a catalogue, and a recipe into timed
 * actions on the previous and the new slide. ApplyTransition and ApplyTransitionAt look the recipe
 * up with TransitionIndex. Every path ends in ApplyTransitionRecipeAt, which works in milliseconds
 * and clamps each time into 32 bits. Unknown names and numbers outside 0 to 45 get the default
 * recipe, which only places the new slide at (0, 0).
 */
#include "TransitionRecipes.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// Times are kept in 32-bit milliseconds; a sum beyond that range stops at its end instead of wrapping.
int32_t Milliseconds(int64_t Value) {
    // For example, 3,000,000 s makes 3,000,000,000 ms, which is kept as 2,147,483,647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Per-channel offsets from -255 to 255 that the dip recipes pass to AddColorOffset.
struct TDipColor {
    int32_t R, G, B;
};

// Recipes 38 to 45, the colour the show passes through between the two slides.
constexpr TDipColor DipColors[] = {
    {-255, -255, -255},  // black
    {255, 255, -255},    // yellow
    {255, -255, -255},   // red
    {-255, -255, 255},   // blue
    {-255, 255, -255},   // green
    {-255, 255, 255},    // cyan
    {-100, -255, 255},   // violet
    {255, 255, 255},     // white
};

// Recipe 38 takes DipColors[0] and recipe 45 the eighth, last entry. The range check against
// TransitionRecipeCount runs first, so the index stays inside the table.
constexpr int32_t FirstDipRecipe = 38;

}  // namespace

std::string TransitionsFolder() {
    std::error_code Error;
    // /proc/self/exe names the running program. When it cannot be read, Folder stays empty and the
    // result is the relative "Transitions/".
    const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
    std::string Folder = Error ? std::string() : Program.parent_path().string();
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder + "Transitions/";
}

std::string TransitionCatalogueFile() {
    return TransitionsFolder() + "transitions.ini";
}

std::string TransitionFileKey(const std::string& TransitionFile) {
    const size_t Slash = TransitionFile.find_last_of("/\\");
    std::string Name = Slash == std::string::npos ? TransitionFile : TransitionFile.substr(Slash + 1);
    // Only ASCII A to Z are lowered, so "C:\T\Fade In.BMP" gives "fade in.bmp" while other bytes
    // must match exactly.
    std::transform(Name.begin(), Name.end(), Name.begin(),
                   [](unsigned char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; });
    return Name;
}

bool IsNoTransition(const std::string& TransitionFile) {
    // A substring match, so a longer name such as "my no transition.bmp" also counts.
    return TransitionFileKey(TransitionFile).find("no transition.bmp") != std::string::npos;
}

int32_t TransitionIndex(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue) {
    if (TransitionFile.empty()) return -1;
    const std::string Name = TransitionFileKey(TransitionFile);
    const int32_t Count = Catalogue.Count();
    // A linear scan where the first matching entry wins among duplicates. Entries with an empty
    // name are skipped, so a path ending in a slash never matches one.
    for (int32_t I = 0; I < Count; ++I) {
        const std::string Entry = TransitionFileKey(Catalogue.FileName(I));
        if (!Entry.empty() && Entry == Name) return Catalogue.Index(I);
    }
    return -1;
}

void ApplyTransitionRecipe(int32_t Recipe, int32_t W, int32_t H, int32_t Layer, TSSObject& Previous,
                           TSSObject& Slide, int32_t Start, int32_t Duration) {
    // Seconds are widened to 64 bits before multiplying by 1000, so large starts do not overflow.
    ApplyTransitionRecipeAt(Recipe, W, H, Layer, Previous, Slide, int64_t{Start} * 1000, Duration);
}

void ApplyTransitionRecipeAt(int32_t Recipe, int32_t W, int32_t H, int32_t Layer, TSSObject& Previous,
                             TSSObject& Slide, int64_t StartMs, int32_t Duration) {
    const int64_t S = StartMs;
    const int64_t D = int64_t{Duration} * 1000;
    const auto Action = [](TSSObject& On, int64_t At, int64_t Length, int32_t OnLayer) {
        return On.AddAction(0, OnLayer, Milliseconds(At), Milliseconds(Length), 0, 0);
    };
    // The default recipe is a zero-length action at the start that fixes the new slide at (0, 0).
    if (Recipe < 0 || Recipe >= TransitionRecipeCount) {
        Action(Slide, S, 0, Layer)->AddFixedPosition(0, 0);
        return;
    }
    // D1 + D2 is always Duration * 1000; for 2 s the slide comes in over 1600 ms and the settle
    // runs 400 ms from S + 1600.
    if (Recipe == 34 || Recipe == 35) {
        // Four fifths to come in with a strong skew, one fifth to straighten.
        const int64_t D1 = int64_t{Duration} * 800;
        const int64_t D2 = int64_t{Duration} * 200;
        TSSConditionActions* In = Action(Slide, S, D1, Layer);
        TSSConditionActions* Settle = Action(Slide, S + D1, D2, Layer);
        if (Recipe == 34) {
            In->AddPosition(2 * W, 0, 0, 0);
            In->AddSkew(H, 0, -20, 0);
            Settle->AddSkew(-20, 0, 0, 0);
        } else {
            In->AddPosition(0, 2 * H, 0, 0);
            In->AddSkew(0, W, 0, -20);
            Settle->AddSkew(0, -20, 0, 0);
        }
        return;
    }
    // Only 38 to 45 reach here, as 46 and above left at the range check.
    if (Recipe >= FirstDipRecipe) {
        const TDipColor& C = DipColors[Recipe - FirstDipRecipe];
        // For 3 s, M is 1500: Previous, one layer below, takes the colour over the first 1500 ms.
        // The new slide starts from the colour at S + 1500 and fades in from alpha 0 to 100 while
        // the colour is removed.
        const int64_t M = int64_t{Duration} * 500;  // half the time each way; whole seconds halve exactly
        Action(Previous, S, M, Layer - 1)->AddColorOffset(0, 0, 0, C.R, C.G, C.B);
        TSSConditionActions* In = Action(Slide, S + M, M, Layer);
        In->AddColorOffset(C.R, C.G, C.B, 0, 0, 0);
        In->AddAlpha(0, 100);
        return;
    }

    // Every other recipe is one action of the whole duration on the new slide alone; Previous is
    // not touched.
    TSSConditionActions* A = Action(Slide, S, D, Layer);
    // clang-format off
    switch (Recipe) {
        case 0: A->AddPosition(-W, 0, 0, 0); break;
        case 1: A->AddPosition(W, 0, 0, 0); break;
        case 2: A->AddPosition(0, -H, 0, 0); break;
        case 3: A->AddPosition(0, H, 0, 0); break;
        case 4: A->AddPosition(-W, -H, 0, 0); break;
        case 5: A->AddPosition(W, -H, 0, 0); break;
        case 6: A->AddPosition(-W, H, 0, 0); break;
        case 7: A->AddPosition(W, H, 0, 0); break;
        case 8: A->AddRotation(-180, 0); break;
        case 9: A->AddRotation(180, 0); break;
        case 10: A->AddAlpha(0, 100); break;
        case 11: A->AddMosaic(10, 10, 0, 0); break;
        case 12: A->AddMosaic(5, 10, 1, 0); break;
        case 13: A->AddMosaic(5, 5, 2, 0); break;
        case 14: A->AddShutter(10, 90, 0); break;
        case 15: A->AddShutter(10, 270, 0); break;
        case 16: A->AddShutter(10, 0, 0); break;
        case 17: A->AddShutter(10, 180, 0); break;
        case 18: A->AddShutter(10, 45, 0); break;
        case 19: A->AddShutter(10, 135, 0); break;
        case 20: A->AddShutter(10, 225, 0); break;
        case 21: A->AddShutter(10, 315, 0); break;
        case 22: A->AddZoom(2, 0, 0); break;
        case 23: A->AddZoom(3, 0, 0); break;
        case 24: A->AddZoom(1, 0, 0); break;
        case 25: A->AddZoom(0, 0, 0); break;
        case 26: A->AddZoom(2, 1, 0); break;
        case 27: A->AddZoom(3, 1, 0); break;
        case 28: A->AddZoom(1, 1, 0); break;
        case 29: A->AddZoom(0, 1, 0); break;
        case 30: A->AddLiquid(20, 0); break;
        case 31:
            A->AddCenter(0, 0);
            A->AddFixedPosition(0, 0);
            A->AddScale(0, 100, 100, 100);
            break;
        case 32:
            A->AddCenter(0, 0);
            A->AddFixedPosition(0, 0);
            A->AddScale(100, 0, 100, 100);
            break;
        case 33:
            // The spin turns about the slide's middle, placed at the stage centre. W / 2 is
            // integer division, so a width of 641 gives 320.
            A->AddCenter(50, 50);
            A->AddFixedPosition(W / 2, H / 2);
            A->AddScale(0, 0, 100, 100);
            A->AddRotation(0, 360);
            break;
        case 36: A->AddClock(1, 0); break;
        case 37: A->AddClock(0, 0); break;
    }
    // clang-format on
}

void ApplyTransition(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue, int32_t W,
                     int32_t H, int32_t Layer, TSSObject& Previous, TSSObject& Slide, int32_t Start,
                     int32_t Duration) {
    // A name the catalogue does not hold gives -1 and so the default recipe.
    ApplyTransitionRecipe(TransitionIndex(TransitionFile, Catalogue), W, H, Layer, Previous, Slide, Start,
                          Duration);
}

void ApplyTransitionAt(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue, int32_t W,
                       int32_t H, int32_t Layer, TSSObject& Previous, TSSObject& Slide, int64_t StartMs,
                       int32_t Duration) {
    ApplyTransitionRecipeAt(TransitionIndex(TransitionFile, Catalogue), W, H, Layer, Previous, Slide, StartMs,
                            Duration);
}
