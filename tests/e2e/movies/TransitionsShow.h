// The engine-composed show of the transition checks: photo A (red over yellow) and photo B (blue over cyan)
// take turns; slide 0 is A, shown from 0 s; transition i starts at 1 + 2i s, lasts 1 s and brings in slide
// i + 1, so every transition has a second of rest before it. The show pauses at the stop points given (ms).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "SlideShowEngine.h"
#include "SolidJPEG.h"
#include "TransitionRecipes.h"

namespace transitionsshow {

constexpr int Width = 160, Height = 160;

inline void WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream File(Path, std::ios::binary);
    File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!File) throw std::runtime_error("cannot write " + Path.string());
}

struct TPhotos {
    std::filesystem::path A, B;
};

// The two photos, beside Out.
inline TPhotos WritePhotos(const std::filesystem::path& Out) {
    const uint8_t Red[3] = {255, 0, 0}, Yellow[3] = {255, 255, 0}, Blue[3] = {0, 0, 255},
                  Cyan[3] = {0, 255, 255};
    TPhotos P{Out.parent_path() / (Out.stem().string() + "-a.jpg"),
              Out.parent_path() / (Out.stem().string() + "-b.jpg")};
    WriteFile(P.A, TwoColourJPEG(Width, Height, Red, Yellow));
    WriteFile(P.B, TwoColourJPEG(Width, Height, Blue, Cyan));
    return P;
}

// Adds the slides and their actions; returns the picture file of each slide.
inline std::vector<std::filesystem::path> AddSlides(TSlideShowEngine& Engine, const TPhotos& Photos,
                                                    const std::vector<int>& Recipes) {
    Engine.SetBackgroundColor(0x808080);
    Engine.ControllerMode = 2;  // stop points need a navigation bar; this one keeps out of sight
    std::vector<std::filesystem::path> Files{Photos.A};
    std::vector<TSSObject*> Slides{Engine.AddSlide(Photos.A.string(), false)};
    Slides[0]->AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    int32_t Start = 1;
    for (const int Recipe : Recipes) {
        Files.push_back(Slides.size() % 2 ? Photos.B : Photos.A);
        Slides.push_back(Engine.AddSlide(Files.back().string(), false));
        const int32_t Layer = static_cast<int32_t>(Slides.size());
        ApplyTransitionRecipe(Recipe, Width, Height, Layer, *Slides[Slides.size() - 2], *Slides.back(), Start,
                              1);
        Start += 2;
    }
    Engine.EndDuration = 2000;
    return Files;
}

}  // namespace transitionsshow
