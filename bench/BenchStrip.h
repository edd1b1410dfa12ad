#pragma once
// The strip a project of these photos would hold: photo, transition, ..., photo, empty transition,
// placeholder, with transitions drawn from the catalogue by a fixed seed, so that every run composes the same
// show.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "IniFile.h"
#include "Settings.h"
#include "SlideshowPublisher.h"

inline TEntryList BenchStrip(const std::vector<std::string>& Photos, int32_t TransitionSeconds,
                             int32_t PhotoSeconds) {
    const TIniFile Ini(ProgramFolder() + "Transitions/transitions.ini");
    const int32_t Num = Ini.ReadInteger("Transitions", "Num", 0);
    std::mt19937 Rng(5);
    TEntryList Slides;
    for (size_t k = 0; k < Photos.size(); ++k) {
        if (k > 0) {
            auto T = std::make_unique<TSlideImageData>();
            T->SlideType = TSlideType::stTransition;
            const std::string Name =
                Num > 0 ? Ini.ReadString("Transition" + std::to_string(Rng() % Num), "FileName", "") : "";
            T->FileName = Name.empty() ? "" : ProgramFolder() + "Transitions/" + Name;
            T->Duration = TransitionSeconds;
            Slides.push_back(std::move(T));
        }
        auto P = std::make_unique<TSlideImageData>();
        P->FileName = Photos[k];
        P->Duration = PhotoSeconds;
        Slides.push_back(std::move(P));
    }
    auto Last = std::make_unique<TSlideImageData>();
    Last->SlideType = TSlideType::stTransition;
    Slides.push_back(std::move(Last));
    Slides.push_back(std::make_unique<TSlideImageData>());
    return Slides;
}
