// A show composed by the slideshow engine with the built-in template, laid out as the publishing pipeline
// lays it out: the first photo once more as Slide0, the click area placed under every shown slide, then a
// red, a green and a blue photo, each shown for 4 s with a 1 s fade between them (red 0-4 s, green 5-9 s,
// blue 10-14 s; the show ends at 14 s), on the real-time clock.
//   e2e_template_show OUT.swf [--size W H] [--preloader] [--navbar MODE] [--link URL] [--replay N]
//                     [--sound MP3] [--extra N]
// --preloader adds the preloader (in yellow), --navbar the navigation bar with every option on (blue to
// white, face colour black, mode 1 or 2), --link gives the green photo a link opening in a new window,
// --replay plays the show N more times, --sound plays the MP3 file for the whole show, --extra adds N small
// shapes that nothing shows (a movie of many tags, which a player takes a while to load).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FlashSprite.h"
#include "SlideShowEngine.h"
#include "SolidJPEG.h"
#include "TransitionRecipes.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: e2e_template_show OUT.swf [--size W H] [--preloader] [--navbar MODE] "
                     "[--link URL] [--replay N] [--sound MP3] [--extra N]\n");
        return 2;
    }
    const fs::path Out = argv[1];
    int W = 480, H = 360, NavigationMode = 0, Replays = -1, Extra = 0;
    bool WithPreloader = false;
    std::string Link, Music;
    for (int i = 2; i < argc; ++i) {
        const std::string A = argv[i];
        if (A == "--size" && i + 2 < argc) {
            W = std::stoi(argv[++i]);
            H = std::stoi(argv[++i]);
        } else if (A == "--preloader") {
            WithPreloader = true;
        } else if (A == "--navbar" && i + 1 < argc) {
            NavigationMode = std::stoi(argv[++i]);
        } else if (A == "--link" && i + 1 < argc) {
            Link = argv[++i];
        } else if (A == "--replay" && i + 1 < argc) {
            Replays = std::stoi(argv[++i]);
        } else if (A == "--extra" && i + 1 < argc) {
            Extra = std::stoi(argv[++i]);
        } else if (A == "--sound" && i + 1 < argc) {
            Music = argv[++i];
        } else {
            std::fprintf(stderr, "e2e_template_show: unknown option %s\n", A.c_str());
            return 2;
        }
    }

    TSlideShowEngine Engine(W, H, 25);
    Engine.SyncToTime = true;
    Engine.EndDuration = 4000;
    Engine.Preloader = WithPreloader;
    Engine.PreloaderColor = 0x00FFFF;  // yellow, red in the low byte
    Engine.ControllerMode = static_cast<uint8_t>(NavigationMode);
    Engine.Color1 = 0x00800000;  // navy
    Engine.Color2 = 0x00FFFFFF;
    Engine.FaceColor = 0;
    Engine.ShowTimer = Engine.ShowVolume = Engine.ShowMute = Engine.ScreenModeSwitcher = true;
    Engine.SetControllerAlpha(100);
    if (Replays >= 0) {
        Engine.Loop = true;
        Engine.ReplayCount = static_cast<uint16_t>(Replays);
    }

    const uint8_t Colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<fs::path> Photos;
    for (int i = 0; i < 3; ++i) {
        Photos.push_back(Out.parent_path() / (Out.stem().string() + "-photo" + std::to_string(i) + ".jpg"));
        const std::vector<uint8_t> JPEG = TwoColourJPEG(W, H, Colours[i], Colours[i]);
        std::ofstream(Photos.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
    }
    // The click area under every shown slide: an inert clip action, or the link of the green photo.
    TSSObject* ClickArea = Engine.AddSlide(Photos[0].string(), false);
    std::vector<TSSObject*> Shown;
    for (int i = 0; i < 3; ++i) {
        TSSObject* Slide = Engine.AddSlide(Photos[i].string(), false);
        TFlashPlaceObject* Click = Slide->Sprite->PlaceObject(ClickArea->Sprite, 0);
        if (i == 1 && !Link.empty())
            Click->OnRelease().GetURL(Link, "_blank");
        else
            Click->OnKeyPress(0).GetURL("", "");
        Shown.push_back(Slide);
    }
    Shown[0]->AddAction(0, 1, 0, 4, 0, 0)->AddFixedPosition(0, 0);
    ApplyTransitionRecipe(10, W, H, 2, *Shown[0], *Shown[1], 4, 1);  // cross-fade 4 s to 5 s
    ApplyTransitionRecipe(10, W, H, 3, *Shown[1], *Shown[2], 9, 1);  // 9 s to 10 s
    for (int i = 0; i < Extra; ++i) Engine.Movie().AddRectangle(0, 0, 1 + i % 64, 1 + i % 48);
    if (!Music.empty()) Engine.AddSound(Music)->AddAction(0, 14000);
    Engine.Compose();
    Engine.SaveToFile(Out.string());
    return 0;
}
