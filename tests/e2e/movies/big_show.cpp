// A show of many small photos composed by the engine with the preloader and the navigation bar, so that its
// slides run far past the IDs the template parts were planned at. The first photo (red) stands for two
// seconds with a stop point at one second; then every photo in between (green and yellow by turns) shows for
// 10 ms, and the last one (blue) from then on until the show stops on it.
//   e2e_big_show OUT.swf COUNT
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "ShowProbe.h"
#include "SlideShowEngine.h"
#include "SolidJPEG.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int Count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (Count < 2) {
        std::cerr << "usage: e2e_big_show OUT.swf COUNT (at least 2)\n";
        return 2;
    }
    try {
        constexpr int Width = 64, Height = 48, FirstTime = 2000, Step = 10;
        const fs::path Out = argv[1];
        const uint8_t Colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}};
        std::vector<std::string> Photos;
        for (int i = 0; i < 4; ++i) {
            const fs::path Photo = Out.parent_path() / (Out.stem().string() + std::to_string(i) + ".jpg");
            const std::vector<uint8_t> JPEG = TwoColourJPEG(Width, Height, Colours[i], Colours[i]);
            std::ofstream(Photo, std::ios::binary)
                .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
            Photos.push_back(Photo.string());
        }
        TSlideShowEngine Engine(Width, Height, 25);
        Engine.Preloader = true;
        Engine.ControllerMode = 2;
        Engine.StopPoints = {FirstTime / 2};
        Engine.EndDuration = 2000;
        for (int i = 0; i < Count; ++i) {
            const int Photo = i == 0 ? 0 : i == Count - 1 ? 3 : 1 + i % 2;
            const int32_t Start = i == 0 ? 0 : FirstTime + (i - 1) * Step;
            Engine.AddSlide(Photos[Photo], false)
                ->AddAction(0, i + 1, Start, i == 0 ? FirstTime : Step, 0, 0)
                ->AddFixedPosition(0, 0);
        }
        AddShowProbe(Engine);
        Engine.Compose();
        Engine.SaveToFile(Out.string());
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_big_show: " << E.what() << "\n";
        return 1;
    }
}
