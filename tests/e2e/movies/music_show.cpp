// A project's show as the publisher makes it, with a probe that tells what the player does by its own clock:
// "shown SlideN T" once photo N stands at least half seen (opacity 50 % or more: the middle of a fade, the
// first frame of a cut), "end T" when the show has ended, T the player's clock in ms.
//   e2e_music_show PROJECT.pvs PROGRAM_FOLDER OUT.swf
// The transitions are those of PROGRAM_FOLDER's catalogue; the settings come from PICTAVO_SETTINGS.
#include <filesystem>
#include <iostream>

#include "MusicLength.h"
#include "Project.h"
#include "ScriptCompiler.h"
#include "SlideshowPublisher.h"
#include "VipsPictureTool.h"

namespace fs = std::filesystem;

namespace {

class TQuietWindow : public TProjectWindow {
  public:
    bool ShowProgress(const std::string&, int) override { return true; }
    void HideProgress() override {}
    void ShowMessage(const std::string& Text, TMessageKind) override { std::cerr << Text << "\n"; }
    TSaveAnswer AskSaveChanges(const std::string&) override { return TSaveAnswer::No; }
    std::string AskProjectFileName() override { return ""; }
    std::string MusicLength(const std::string& FileName) override { return MusicLengthText(FileName); }
};

const char* const Probe = R"(
var musicProbe = _root.createEmptyMovieClip("musicProbe", 7);
musicProbe.seen = [];
musicProbe.ended = false;
musicProbe.onEnterFrame = function () {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    for (var i = 1; i < show.slides.length + 1; i++) {
        var clip = _root["pictavo_Slide" + i];
        if (clip == undefined || this.seen[i]) continue;
        if (new Color(clip).getTransform().aa >= 50) {
            this.seen[i] = true;
            trace("shown Slide" + i + " " + show.time);
        }
    }
    if (show.halted && !this.ended) {
        this.ended = true;
        trace("end " + show.time);
    }
};
)";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: e2e_music_show PROJECT.pvs PROGRAM_FOLDER OUT.swf\n";
        return 2;
    }
    try {
        const std::string ProjectFile = argv[1];
        const std::string Program = WithTrailingSlash(argv[2]);
        const fs::path Work = fs::path(argv[3]).parent_path() / "music-show-work";
        fs::create_directories(Work);
        TQuietWindow Window;
        TVipsPictureTool Pictures;
        TProject Project(Window, Pictures, TSettingsFile(), Program, WithTrailingSlash(Work.string()));
        Project.LoadProject(ProjectFile);

        TSlideshowOptions Options;
        Options.ProjectFile = ProjectFile;
        TPublishEnvironment Environment{Program, TSettingsFile().FileName()};
        Environment.Pictures = &Pictures;
        TSlideshowPublisher Publisher(Project.SlideList(), Project.MusicList(), Options, Environment);
        Publisher.ReadOptions();
        std::unique_ptr<TSlideShowEngine> Engine = Publisher.BuildShow();
        TScriptCompiler("probe.as").Compile(Probe, Engine->Movie().FrameActions().Actions());
        Engine->Movie().FlushFrameActions();
        Engine->Compose();
        Engine->SaveToFile(argv[3]);
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_music_show: " << E.what() << "\n";
        return 1;
    }
}
