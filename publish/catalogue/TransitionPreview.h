// What the catalogue maker draws and composes besides the catalogue itself: bitmap files and the preview
// movie of a transition effect, in which the slideshow engine plays the effect between two pictures drawn
// here, over and over, the way the main window's preview shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

struct TRGB {
    uint8_t R, G, B;
};

// A 24-bit uncompressed BMP file of Width x Height pixels; Colour gives the colour at (U, V) of the unit
// square, U to the right and V downward, and is asked at the pixels' centres.
std::string BitmapFile(int Width, int Height, const std::function<TRGB(double U, double V)>& Colour);

// Writes Data to Path, replacing the file; raises std::runtime_error when that fails.
void WriteFile(const std::filesystem::path& Path, const std::string& Data);

constexpr int PreviewWidth = 160;
constexpr int PreviewHeight = 120;
// The first picture stands this long (whole seconds) before the effect, the second as long after it.
constexpr int32_t PreviewRest = 1;
// How long the effect runs (whole seconds).
constexpr int32_t PreviewDuration = 2;

// Writes the two pictures the previews are made of into Folder and returns their paths.
std::pair<std::string, std::string> WritePreviewPictures(const std::filesystem::path& Folder);

// Composes the looping preview of Recipe (-1 and any number without a recipe: the picture is simply
// replaced) and saves it to File.
void WritePreviewMovie(const std::filesystem::path& File, int32_t Recipe, const std::string& First,
                       const std::string& Second);
