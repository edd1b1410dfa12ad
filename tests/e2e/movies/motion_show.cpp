// A published show of moving photos, for comparing the renderer with the player: one photo for each motion
// preset, an off-centre zoom such as the automatic motion makes, a zoom to 2 times (drawn from a copy twice
// the stage's size) and a photo smaller than the stage, joined by transitions of several kinds. It is made
// by the publisher from a strip, as a user's show is. It writes OUT.swf, pausing at every moment looked at
// (ShowProbe.h), and the renderer's frame of each moment as OUT-<time>.png; it prints one line per moment,
// "time label", in time order.
//   e2e_motion_show OUT.swf
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "Caption.h"
#include "ShowProbe.h"
#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "SlideshowPublisher.h"
#include "StageRenderer.h"
#include "TestChart.h"
#include "VipsPictureTool.h"

namespace fs = std::filesystem;

namespace {

constexpr int Stage = 160;

struct TCase {
    const char* Label;
    TMotion Motion;
    QSize Photo;             // the original's size
    const char* Transition;  // into this photo
};

TMotion Moving(TMotionFrame Start, TMotionFrame End, TMotionEasing Easing = TMotionEasing::EaseInOut) {
    return {true, Start, End, Easing};
}

const TMotionFrame Whole{0, 0, 1000, 1000};

const std::vector<TCase> Cases = {
    {"zoom in", Moving(Whole, {100, 100, 800, 800}), {640, 480}, ""},
    {"zoom out", Moving({100, 100, 800, 800}, Whole), {640, 480}, "fade"},
    {"pan left", Moving({167, 83, 833, 833}, {0, 83, 833, 833}), {640, 480}, "grow"},
    {"pan right", Moving({0, 83, 833, 833}, {167, 83, 833, 833}), {640, 480}, "slide"},
    {"pan up", Moving({83, 167, 833, 833}, {83, 0, 833, 833}), {480, 640}, "shutter"},
    {"pan down", Moving({83, 0, 833, 833}, {83, 167, 833, 833}), {480, 640}, "fade"},
    {"automatic", Moving(Whole, {120, 40, 833, 833}, TMotionEasing::Linear), {640, 480}, "fade"},
    {"zoom to 2x", Moving(Whole, {250, 250, 500, 500}), {640, 480}, "fade"},
    {"small photo", Moving(Whole, {100, 100, 800, 800}), {100, 75}, "fade"},
};

void Write(const fs::path& File, const std::string& Text) {
    std::ofstream(File, std::ios::binary) << Text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: e2e_motion_show OUT.swf\n";
        return 2;
    }
    try {
        const fs::path Out = argv[1];
        const fs::path Dir = Out.parent_path() / (Out.stem().string() + "-files");
        fs::create_directories(Dir / "program/Transitions");
        Write(Dir / "program/Transitions/transitions.ini",
              "[Transitions]\r\nNum=4\r\n[Transition0]\r\nFileName=fade.bmp\r\nIndex=10\r\n"
              "[Transition1]\r\nFileName=grow.bmp\r\nIndex=33\r\n[Transition2]\r\nFileName=slide.bmp\r\n"
              "Index=1\r\n[Transition3]\r\nFileName=shutter.bmp\r\nIndex=14\r\n");
        const std::string Settings = (Dir / "settings.ini").string();
        Write(Settings, "[Options]\r\nWidth=160\r\nHeight=160\r\nBackgroundColor=8421504\r\nIsLoop=0\r\n");

        TVipsPictureTool Tool;
        TEntryList Strip;
        for (size_t K = 0; K < Cases.size(); ++K) {
            const TCase& C = Cases[K];
            if (K > 0) {
                auto T = std::make_unique<TSlideImageData>();
                T->SlideType = TSlideType::stTransition;
                T->FileName = (Dir / "program/Transitions" / (std::string(C.Transition) + ".bmp")).string();
                T->Duration = 1;
                Strip.push_back(std::move(T));
            }
            const std::string Original = (Dir / ("photo" + std::to_string(K) + ".png")).string();
            TestChart(C.Photo.width(), C.Photo.height()).save(QString::fromStdString(Original));
            auto P = std::make_unique<TSlideImageData>();
            P->OriginalFile = Original;
            P->FileName = (Dir / ("image" + std::to_string(K) + ".jpg")).string();
            Tool.MakeWorkingCopy(Original, P->FileName, Stage, Stage, 85, 0, 0x808080);
            P->Duration = 2;
            P->Motion = C.Motion;
            if (K == 0) P->TextDataList.push_back({"Pictavo", "DejaVu Sans", 12, 0xFFFFFF, fsBold, 10, 40});
            Strip.push_back(std::move(P));
        }
        Strip.push_back(std::make_unique<TSlideImageData>());
        Strip.back()->SlideType = TSlideType::stTransition;
        Strip.push_back(std::make_unique<TSlideImageData>());

        TSlideshowOptions Options;
        Options.ProjectFile = Settings;
        TPublishEnvironment Environment{(Dir / "program").string() + "/", Settings};
        Environment.Pictures = &Tool;
        TSlideshowPublisher Publisher(Strip, TEntryList{}, Options, Environment);
        Publisher.ReadOptions();
        std::unique_ptr<TSlideShowEngine> Engine = Publisher.BuildShow();

        // Each photo at 0, 25, 50, 75 and 100 % of its time and in the middle of its transitions in and out.
        std::map<int32_t, std::string> Moments;  // moments of neighbouring photos may fall together
        const auto Add = [&](int32_t Time, const std::string& Label) {
            std::string& Labels = Moments[Time];
            Labels += (Labels.empty() ? "" : "; ") + Label;
        };
        std::vector<const TSSObject*> Photos;
        for (const auto& S : Engine->Slides)
            if (S->Motion) Photos.push_back(S.get());
        for (size_t K = 0; K < Photos.size(); ++K) {
            const TSSMotion& M = *Photos[K]->Motion;
            for (const int Share : {0, 25, 50, 75, 100})
                Add(M.Start + M.Duration * Share / 100,
                    std::string(Cases[K].Label) + " at " + std::to_string(Share) + " %");
            if (K > 0) Add(M.Start + 500, std::string(Cases[K].Label) + ", transition in");
            if (K + 1 < Photos.size())
                Add(M.Start + M.Duration - 500, std::string(Cases[K].Label) + ", transition out");
        }
        Engine->ControllerMode = 2;  // stop points need a navigation bar; this one keeps out of sight
        for (const auto& [Time, Label] : Moments) Engine->StopPoints.push_back(Time);

        const TShowTimeline Timeline(Engine->Slides, Engine->Sounds, Engine->EndDuration, TShowEnding{});
        TFileArtwork Artwork(Publisher.SlidePictures());
        TStageRenderer Renderer(Timeline, Artwork, Stage, Stage, ColorOfValue(Engine->BackgroundColor()));
        for (const auto& [Time, Label] : Moments) {
            const std::string Png =
                (Out.parent_path() / (Out.stem().string() + "-" + std::to_string(Time) + ".png")).string();
            if (!Renderer.Frame(Time).save(QString::fromStdString(Png), "PNG"))
                throw std::runtime_error("cannot write " + Png);
            std::cout << Time << " " << Label << "\n";
        }
        AddShowProbe(*Engine);
        Engine->Compose();
        Engine->SaveToFile(Out.string());
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_motion_show: " << E.what() << "\n";
        return 1;
    }
}
