/*
 * Draws two preview pictures from colour functions and composes the looping preview movie of a
 * transition effect from them. BitmapFile samples a colour function at each pixel centre and packs
 * the result into an in-memory 24-bit BMP, and WriteFile stores such bytes. WritePreviewPictures
 * draws the evening and midday scenes into a folder. WritePreviewMovie hands those two paths to
 * the slideshow engine, holds the first picture for the rest time, and applies the chosen recipe
 * between the two pictures.
 */
#include "TransitionPreview.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "SlideShowEngine.h"
#include "TransitionRecipes.h"

namespace {

// Appends the low Bytes bytes of Value, least significant first, as the BMP header fields require;
// Bytes is 2 or 4 here.
void PutLE(std::string& Out, uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// Linear mix from A at F = 0 to B at F = 1, rounded per channel; Y - X is computed as int, so a
// falling channel such as 200 to 90 at F = 0.5 gives 145.
TRGB Blend(TRGB A, TRGB B, double F) {
    const auto Channel = [F](uint8_t X, uint8_t Y) {
        return static_cast<uint8_t>(std::lround(X + (Y - X) * F));
    };
    return {Channel(A.R, B.R), Channel(A.G, B.G), Channel(A.B, B.B)};
}

// Hills against an evening sky with a low sun.
TRGB Evening(double U, double V) {
    // The hills fill the part below a sine-shaped skyline, since V grows downward.
    if (V > 0.68 + 0.07 * std::sin(U * 7 + 1)) return Blend({70, 60, 90}, {40, 35, 60}, V);
    // U is stretched by 4/3, the preview's width to height ratio, so the sun is round on screen
    // with a radius of 0.09 of the height.
    if (std::hypot((U - 0.68) * 4 / 3, V - 0.45) < 0.09) return {255, 236, 160};
    return Blend({250, 180, 90}, {200, 90, 120}, V);
}

// A sail on a blue sea under a midday sky.
TRGB Midday(double U, double V) {
    const double Sail = (V - 0.2) / 0.35;  // 0 at the top of the sail, 1 at its foot
    // The sail is a triangle whose width grows from 0 at its top to 0.18 at its foot.
    if (Sail >= 0 && Sail <= 1 && U >= 0.3 && U <= 0.3 + 0.18 * Sail) return {250, 250, 245};
    // The hull band is tested before the sea, so it is drawn over the waterline at 0.58.
    if (V > 0.55 && V < 0.6 && U > 0.24 && U < 0.52) return {120, 70, 40};
    if (V > 0.58) return Blend({30, 110, 170}, {10, 50, 110}, (V - 0.58) / 0.42);
    return Blend({90, 160, 230}, {200, 230, 250}, V / 0.58);
}

}  // namespace

void WriteFile(const std::filesystem::path& Path, const std::string& Data) {
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    if (!File.flush()) throw std::runtime_error("cannot write " + Path.string());
}

std::string BitmapFile(int Width, int Height, const std::function<TRGB(double U, double V)>& Colour) {
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) / 4 *
    // 4 = 16.
    const uint32_t RowSize = (static_cast<uint32_t>(Width) * 3 + 3) / 4 * 4;
    const uint32_t PixelBytes = RowSize * static_cast<uint32_t>(Height);
    std::string Out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header that follow.
    PutLE(Out, 54 + PixelBytes, 4);
    PutLE(Out, 0, 4);
    PutLE(Out, 54, 4);
    PutLE(Out, 40, 4);
    PutLE(Out, static_cast<uint32_t>(Width), 4);
    PutLE(Out, static_cast<uint32_t>(Height), 4);
    PutLE(Out, 1, 2);
    PutLE(Out, 24, 2);
    PutLE(Out, 0, 4);
    PutLE(Out, PixelBytes, 4);
    PutLE(Out, 2835, 4);  // 72 dpi
    PutLE(Out, 2835, 4);
    PutLE(Out, 0, 4);
    PutLE(Out, 0, 4);
    // BMP stores the bottom row first, so Y runs from the last row up and the first row written
    // samples V near 1.
    for (int Y = Height - 1; Y >= 0; --Y) {  // bottom-up
        const size_t RowStart = Out.size();
        for (int X = 0; X < Width; ++X) {
            const TRGB C = Colour((X + 0.5) / Width, (Y + 0.5) / Height);
            Out += static_cast<char>(C.B);
            Out += static_cast<char>(C.G);
            Out += static_cast<char>(C.R);
        }
        // Pads the row from the bytes actually written up to RowSize.
        Out.append(RowSize - (Out.size() - RowStart), '\0');
    }
    return Out;
}

std::pair<std::string, std::string> WritePreviewPictures(const std::filesystem::path& Folder) {
    const std::filesystem::path First = Folder / "preview-evening.bmp",
                                Second = Folder / "preview-midday.bmp";
    WriteFile(First, BitmapFile(PreviewWidth, PreviewHeight, Evening));
    WriteFile(Second, BitmapFile(PreviewWidth, PreviewHeight, Midday));
    return {First.string(), Second.string()};
}

void WritePreviewMovie(const std::filesystem::path& File, int32_t Recipe, const std::string& First,
                       const std::string& Second) {
    TSlideShowEngine Engine(PreviewWidth, PreviewHeight, 25);
    Engine.ControllerMode = 0;
    Engine.Loop = true;  // an empty end element: the preview repeats for as long as it is shown
    Engine.EndDuration = PreviewRest * 1000;
    TSSObject* Before = Engine.AddSlide(First, false);
    TSSObject* After = Engine.AddSlide(Second, false);
    Before->AddAction(0, 1, 0, PreviewRest * 1000, 0, 0)->AddFixedPosition(0, 0);
    ApplyTransitionRecipe(Recipe, PreviewWidth, PreviewHeight, 2, *Before, *After, PreviewRest,
                          Recipe >= 0 && Recipe < TransitionRecipeCount ? PreviewDuration : 0);
    Engine.Compose();
    Engine.SaveToFile(File.string());
}
