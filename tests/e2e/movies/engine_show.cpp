// A show composed by the slideshow engine with the built-in player: a red photo, a fade through black to a
// green one, then a blue one sliding in from the right, and a stop on the last photo. Given stop points (ms,
// comma-separated), the show stands at each until the page resumes it (ShowProbe.h).
//   e2e_engine_show OUT.swf [STOPS]
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ShowProbe.h"
#include "SlideShowEngine.h"
#include "SolidJPEG.h"
#include "TransitionRecipes.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: e2e_engine_show OUT.swf [STOPS]\n");
        return 2;
    }
    const fs::path Out = argv[1];
    const uint8_t Colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    TSlideShowEngine Engine(200, 150, 25);
    Engine.ControllerMode = 0;
    Engine.EndDuration = 1000;
    if (argc == 3) {
        Engine.ControllerMode = 2;  // stop points need a navigation bar; this one keeps out of sight
        for (const char* Stop = argv[2]; *Stop; Stop += *Stop == ',') {
            char* End = nullptr;
            Engine.StopPoints.push_back(static_cast<int32_t>(std::strtol(Stop, &End, 10)));
            Stop = End;
        }
    }
    std::vector<TSSObject*> Slides;
    for (int i = 0; i < 3; ++i) {
        const fs::path Photo = Out.parent_path() / ("photo" + std::to_string(i) + ".jpg");
        const std::vector<uint8_t> JPEG = TwoColourJPEG(200, 150, Colours[i], Colours[i]);
        std::ofstream(Photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
        Slides.push_back(Engine.AddSlide(Photo.string(), false));
    }
    Slides[0]->AddAction(0, 1, 0, 2000, 0, 0)->AddFixedPosition(0, 0);
    ApplyTransitionRecipe(38, 200, 150, 2, *Slides[0], *Slides[1], 2, 2);  // fade through black, 2 s to 4 s
    ApplyTransitionRecipe(1, 200, 150, 3, *Slides[1], *Slides[2], 6, 1);   // from the right, 6 s to 7 s
    if (argc == 3) AddShowProbe(Engine);
    Engine.Compose();
    Engine.SaveToFile(Out.string());
    return 0;
}
