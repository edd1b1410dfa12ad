// Small shows for comparing the renderer with the player beyond transitions: a photo with text overlays,
// a turning photo, the background once the last slide has faded out, and a looping show. For the case named
// it writes the movie OUT.swf, pausing at its stop points (ShowProbe.h), and the renderer's frame of every
// stop as OUT-<time>.png (OUT-<time>-round2.png in a second round); it prints the stops in the order the
// player reaches them (a looping show's twice).
//   e2e_render_cases CASE OUT.swf     CASE: text, rotation, background, loop
#include <iostream>
#include <set>
#include <sstream>

#include "Caption.h"
#include "ShowProbe.h"
#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "StageRenderer.h"
#include "TransitionsShow.h"

namespace {

using transitionsshow::Height;
using transitionsshow::Width;

struct TCase {
    std::vector<std::filesystem::path> Files;  // the picture of each slide
    std::vector<int32_t> Stops;                // one round's
    TShowEnding Ending;
};

TCase Compose(const std::string& Name, TSlideShowEngine& Engine, const std::filesystem::path& Out) {
    const auto Photos = transitionsshow::WritePhotos(Out);
    Engine.ControllerMode = 2;
    Engine.SetBackgroundColor(0x808080);
    if (Name == "text") {
        // As publishing draws them: onto a copy of the photo, which the slide then shows.
        const auto Copy = Out.parent_path() / (Out.stem().string() + "-text.jpg");
        std::filesystem::copy_file(Photos.A, Copy, std::filesystem::copy_options::overwrite_existing);
        DrawCaption(Copy.string(), "Pictavo", {"DejaVu Sans", 20, 0xFFFFFF, fsBold}, 8, 20);
        DrawCaption(Copy.string(), "text", {"DejaVu Serif", 14, 0x400000, fsItalic}, 60, 110);
        Engine.AddSlide(Copy.string(), false)->AddAction(0, 1, 0, 2000, 0, 0)->AddFixedPosition(0, 0);
        Engine.EndDuration = 1000;
        return {{Copy}, {500, 1500}, {}};
    }
    if (Name == "rotation") {
        auto* Action = Engine.AddSlide(Photos.A.string(), false)->AddAction(0, 1, 0, 2000, 0, 0);
        Action->AddCenter(80, 80);
        Action->AddFixedPosition(80, 80);
        Action->AddRotation(0, 90);
        Engine.EndDuration = 1000;
        return {{Photos.A}, {500, 1000, 1500, 2500}, {}};
    }
    if (Name == "background") {
        // The player holds the last frame once the show has ended, so the slide fades out to leave the stage
        // to the background.
        Engine.SetBackgroundColor(0xC06030);  // $00BBGGRR: a blue
        TSSObject* Slide = Engine.AddSlide(Photos.A.string(), false);
        Slide->AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
        Slide->AddAction(0, 1, 1000, 1000, 0, 0)->AddAlpha(100, 0);
        Engine.EndDuration = 1500;
        return {{Photos.A}, {500, 1500, 2500, 3400}, {}};
    }
    if (Name == "loop") {
        Engine.Loop = true;
        const auto Files = transitionsshow::AddSlides(Engine, Photos, {-1});
        return {Files, {500, 1500, 2500}, {true, 0}};
    }
    throw std::runtime_error("no case " + Name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: e2e_render_cases CASE OUT.swf\n";
        return 2;
    }
    try {
        const std::string Name = argv[1];
        const std::filesystem::path Out = argv[2];
        TSlideShowEngine Engine(Width, Height, 25);
        const TCase Case = Compose(Name, Engine, Out);
        Engine.StopPoints = Case.Stops;
        AddShowProbe(Engine);
        Engine.Compose();
        Engine.SaveToFile(Out.string());

        const TShowTimeline Timeline(Engine.Slides, Engine.Sounds, Engine.EndDuration, Case.Ending);
        std::vector<std::vector<TFileArtwork::TPicture>> Pictures;
        for (const auto& F : Case.Files) Pictures.push_back({{F.string(), {}}});
        TFileArtwork Artwork(Pictures);
        TStageRenderer Renderer(Timeline, Artwork, Width, Height, ColorOfValue(Engine.BackgroundColor()));
        // A looping show's second round is drawn after its first, as a video's frames come.
        std::ostringstream Order;
        for (int Round = 1; Round <= (Case.Ending.Endless ? 2 : 1); ++Round)
            for (const int32_t T : Case.Stops) {
                const std::string Png = (Out.parent_path() / (Out.stem().string() + "-" + std::to_string(T) +
                                                              (Round == 2 ? "-round2" : "") + ".png"))
                                            .string();
                if (!Renderer.Frame(static_cast<double>(T)).save(QString::fromStdString(Png), "PNG"))
                    throw std::runtime_error("cannot write " + Png);
                Order << (Order.tellp() > 0 ? "," : "") << T;
            }
        std::cout << Order.str() << "\n";
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_render_cases: " << E.what() << "\n";
        return 1;
    }
}
