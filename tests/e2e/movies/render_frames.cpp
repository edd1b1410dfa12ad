// The renderer's frames of the transition checks' show (TransitionsShow.h): for each time given (ms), the
// stage as a PNG file OUT-<time>.png, lossless, for comparison with the player's screenshot at that time.
//   e2e_render_frames OUT.swf TIME,TIME,... RECIPE...
#include <cstdlib>
#include <iostream>

#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "StageRenderer.h"
#include "TransitionsShow.h"

// Rebuilds the show from the recipe numbers in an engine, without writing a movie, then turns its
// slides and sounds into a timeline that the renderer draws from each slide's picture file. Each
// frame is saved as soon as its time is read; a wrong argument count gives 2, any thrown error 1.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: e2e_render_frames OUT.swf TIME,TIME,... RECIPE...\n";
        return 2;
    }
    try {
        const std::filesystem::path Out = argv[1];
        TSlideShowEngine Engine(transitionsshow::Width, transitionsshow::Height, 25);
        std::vector<int> Recipes;
        // Recipes are read with atoi, so an argument that is not a number becomes 0.
        for (int i = 3; i < argc; ++i) Recipes.push_back(std::atoi(argv[i]));
        const auto Files = transitionsshow::AddSlides(Engine, transitionsshow::WritePhotos(Out), Recipes);
        const TShowTimeline Timeline(Engine.Slides, Engine.Sounds, Engine.EndDuration, TShowEnding{});
        std::vector<std::vector<TFileArtwork::TPicture>> Pictures;
        // One entry per slide file, in the order AddSlides returned them, each holding a single
        // picture.
        for (const auto& F : Files) Pictures.push_back({{F.string(), {}}});
        TFileArtwork Artwork(Pictures);
        TStageRenderer Renderer(Timeline, Artwork, transitionsshow::Width, transitionsshow::Height,
                                QColor(0x80, 0x80, 0x80));
        // strtol leaves Time on the comma, which the step skips: "500,1500" gives 500, then 1500.
        for (const char* Time = argv[2]; *Time; Time += *Time == ',') {
            char* End = nullptr;
            const long T = std::strtol(Time, &End, 10);
            Time = End;
            const std::string Png =
                (Out.parent_path() / (Out.stem().string() + "-" + std::to_string(T) + ".png")).string();
            if (!Renderer.Frame(static_cast<double>(T)).save(QString::fromStdString(Png), "PNG"))
                throw std::runtime_error("cannot write " + Png);
        }
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_render_frames: " << E.what() << "\n";
        return 1;
    }
}
