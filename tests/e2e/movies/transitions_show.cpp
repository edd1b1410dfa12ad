// An engine-composed show that runs the given transition recipes one after the other, between two photos
// that take turns: photo A (red over yellow) and photo B (blue over cyan). Slide 0 is A, shown from 0 s;
// transition i starts at 1 + 2i s, lasts 1 s and brings in slide i + 1, so every transition has a second of
// rest before it. The show pauses at the stop points given (ms), where the probe of ShowProbe.h reports it.
//   e2e_transitions_show OUT.swf STOP,STOP,... RECIPE...   (recipe -1: the default recipe)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "ShowProbe.h"
#include "SlideShowEngine.h"
#include "SolidJPEG.h"
#include "TransitionRecipes.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 160, Height = 160;

void WriteFile(const fs::path& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream File(Path, std::ios::binary);
    File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!File) throw std::runtime_error("cannot write " + Path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: e2e_transitions_show OUT.swf STOP,STOP,... RECIPE...\n";
        return 2;
    }
    try {
        const fs::path Out = argv[1];
        const uint8_t Red[3] = {255, 0, 0}, Yellow[3] = {255, 255, 0}, Blue[3] = {0, 0, 255},
                      Cyan[3] = {0, 255, 255};
        const fs::path PhotoA = Out.parent_path() / (Out.stem().string() + "-a.jpg");
        const fs::path PhotoB = Out.parent_path() / (Out.stem().string() + "-b.jpg");
        WriteFile(PhotoA, TwoColourJPEG(Width, Height, Red, Yellow));
        WriteFile(PhotoB, TwoColourJPEG(Width, Height, Blue, Cyan));

        TSlideShowEngine Engine(Width, Height, 25);
        Engine.SetBackgroundColor(0x808080);
        Engine.ControllerMode = 2;  // stop points need a navigation bar; this one keeps out of sight
        std::vector<TSSObject*> Slides{Engine.AddSlide(PhotoA.string(), false)};
        Slides[0]->AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
        int32_t Start = 1;
        for (const char* Stop = argv[2]; *Stop; Stop += *Stop == ',') {
            char* End = nullptr;
            Engine.StopPoints.push_back(static_cast<int32_t>(std::strtol(Stop, &End, 10)));
            Stop = End;
        }
        for (int i = 3; i < argc; ++i, Start += 2) {
            const int Recipe = std::atoi(argv[i]);
            Slides.push_back(Engine.AddSlide((Slides.size() % 2 ? PhotoB : PhotoA).string(), false));
            const int32_t Layer = static_cast<int32_t>(Slides.size());
            ApplyTransitionRecipe(Recipe, Width, Height, Layer, *Slides[Slides.size() - 2], *Slides.back(),
                                  Start, 1);
        }
        Engine.EndDuration = 2000;
        AddShowProbe(Engine);
        Engine.Compose();
        Engine.SaveToFile(Out.string());
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_transitions_show: " << E.what() << "\n";
        return 1;
    }
}
