// An engine-composed show that runs the given transition recipes one after the other (TransitionsShow.h),
// pausing at the stop points given (ms), where the probe of ShowProbe.h reports it.
//   e2e_transitions_show OUT.swf STOP,STOP,... RECIPE...   (recipe -1: the default recipe)
#include <cstdlib>
#include <iostream>

#include "ShowProbe.h"
#include "TransitionsShow.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: e2e_transitions_show OUT.swf STOP,STOP,... RECIPE...\n";
        return 2;
    }
    try {
        const std::filesystem::path Out = argv[1];
        TSlideShowEngine Engine(transitionsshow::Width, transitionsshow::Height, 25);
        for (const char* Stop = argv[2]; *Stop; Stop += *Stop == ',') {
            char* End = nullptr;
            Engine.StopPoints.push_back(static_cast<int32_t>(std::strtol(Stop, &End, 10)));
            Stop = End;
        }
        std::vector<int> Recipes;
        for (int i = 3; i < argc; ++i) Recipes.push_back(std::atoi(argv[i]));
        transitionsshow::AddSlides(Engine, transitionsshow::WritePhotos(Out), Recipes);
        AddShowProbe(Engine);
        Engine.Compose();
        Engine.SaveToFile(Out.string());
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_transitions_show: " << E.what() << "\n";
        return 1;
    }
}
