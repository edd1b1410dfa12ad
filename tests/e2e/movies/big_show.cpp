// A show of many small photos composed by the engine with the preloader and the navigation bar, so that its
// slides run far past the IDs the template parts were planned at. The first photo (red) stands for two
// seconds with a stop point at one second; then every photo in between (green and yellow by turns) shows for
// 10 ms, and the last one (blue) from then on, for two seconds, until the show stops on it. The
// photos are 64 x 48 unless a size is given; a probe traces "shown Slide0" once the first photo is on the
// stage, one traces "last on stage: N slides" once the last photo is (N the slides attached then), and one
// traces "pace F T MS TICK" every 25 frames of play (F frames played, T the show's clock, MS getTimer(), TICK
// the milliseconds spent in the player's tick so far). With --beside the photos are kept beside the movie, as
// a page keeps them, in the folder OUT_photos, which the player loads them from.
//   e2e_big_show OUT.swf COUNT [WIDTH HEIGHT] [--sparse] [--beside]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "ShowProbe.h"
#include "SlideShowEngine.h"
#include "SolidJPEG.h"

namespace fs = std::filesystem;

// The probes for the player's pace: how many frames it plays per second of wall time, and how many slides it
// keeps attached once the last one is shown.
static void AddPaceProbe(TSlideShowEngine& Engine, const std::string& Last) {
    const std::string Probe = "var lastSlide = \"pictavo_" + Last + "\";" + R"(
var pace = _root.createEmptyMovieClip("paceProbe", 7);
pace.frames = 0;
pace.onEnterFrame = function () {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    if (this.ticking == undefined) {
        // The player's own share of the time: its tick, timed from here.
        var tick = show.tick;
        this.ticking = 0;
        show.tick = function () {
            var begun = getTimer();
            tick.call(this);
            pace.ticking += getTimer() - begun;
        };
    }
    if (show.paused || show.halted) return;
    this.frames++;
    if (this.frames % 25 == 0) trace("pace " + this.frames + " " + show.time + " " + getTimer() + " " + this.ticking);
    if (this.seen || _root[lastSlide] == undefined) return;
    this.seen = true;
    var attached = 0;
    for (var name in _root) if (name.substr(0, 13) == "pictavo_Slide") attached++;
    trace("last on stage: " + attached + " slides");
};
)";
    TScriptCompiler("pace.as").Compile(Probe, Engine.Movie().FrameActions().Actions());
    Engine.Movie().FlushFrameActions();
}

int main(int argc, char** argv) {
    const bool Beside = argc > 3 && std::string(argv[argc - 1]) == "--beside";
    if (Beside) --argc;
    const bool Sparse = argc > 3 && std::string(argv[argc - 1]) == "--sparse";
    if (Sparse) --argc;
    const int Count = argc == 3 || argc == 5 ? std::atoi(argv[2]) : 0;
    const int Width = argc == 5 ? std::atoi(argv[3]) : 64, Height = argc == 5 ? std::atoi(argv[4]) : 48;
    if (Count < 2 || Width < 1 || Height < 1) {
        std::cerr
            << "usage: e2e_big_show OUT.swf COUNT [WIDTH HEIGHT] [--sparse] [--beside] (at least 2 photos)\n";
        return 2;
    }
    try {
        constexpr int FirstTime = 2000, Step = 10;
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
        // The clock moves a frame's time each frame, so a slow frame does not make the next one catch up
        // on many photos at once.
        Engine.SyncToTime = false;
        Engine.ControllerMode = 2;
        Engine.StopPoints = {FirstTime / 2};
        Engine.EndDuration = 2000;
        for (int i = 0; i < Count; ++i) {
            const int Photo = i == 0 ? 0 : i == Count - 1 ? 3 : 1 + i % 2;
            const int32_t Start = i == 0 ? 0 : Sparse ? FirstTime : FirstTime + (i - 1) * Step;
            TSSObject* Slide = nullptr;
            if (Beside) {
                const std::string Folder = Out.stem().string() + "_photos/",
                                  Name = std::to_string(i) + ".jpg";
                fs::create_directories(Out.parent_path() / Folder);
                fs::copy_file(Photos[Photo], Out.parent_path() / Folder / Name,
                              fs::copy_options::overwrite_existing);
                Slide = Engine.AddPhotoSlide(Folder + Name, Width, Height);
            } else {
                Slide = Engine.AddSlide(Photos[Photo], false);
            }
            if (!Sparse || i == 0 || i == Count - 1)
                Slide->AddAction(0, i + 1, Start, i == 0 ? FirstTime : Step, 0, 0)->AddFixedPosition(0, 0);
        }
        AddShowProbe(Engine);
        AddStartProbe(Engine);
        AddPaceProbe(Engine, "Slide" + std::to_string(Count - 1));
        Engine.Compose();
        Engine.SaveToFile(Out.string());
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_big_show: " << E.what() << "\n";
        return 1;
    }
}
