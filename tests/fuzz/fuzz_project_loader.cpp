// libFuzzer target: any bytes as a project file load what they can into a strip that keeps its shape, with
// pictures and messages faked, and never hang on the counts they claim.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Project.h"
#include "Stream.h"

namespace {

struct TQuietWindow : TProjectWindow {
    bool ShowProgress(const std::string&, int Percent) override {
        if (Percent < 0 || Percent > 100) std::abort();
        return true;
    }
    void HideProgress() override {}
    void ShowMessage(const std::string&, TMessageKind) override {}
    TSaveAnswer AskSaveChanges(const std::string&) override { return TSaveAnswer::No; }
    std::string AskProjectFileName() override { return ""; }
    std::string MusicLength(const std::string&) override { return "00:00"; }
};

struct TNoPictures : TPictureTool {
    void MakeWorkingCopy(const std::string&, const std::string&, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t, uint32_t) override {
        if (Width < 1 || Height < 1 || Quality < 50 || Quality > 100) std::abort();
    }
    TPictureSize PictureSize(const std::string&) override { return {}; }
};

// The run's own folder, removed when the run ends.
const std::string& FuzzFolder() {
    struct TRunFolder {
        std::filesystem::path Path =
            std::filesystem::temp_directory_path() / ("pictavo-fuzz-" + std::to_string(getpid()));
        std::string Name = Path.string() + "/";
        TRunFolder() {
            std::filesystem::create_directories(Path);
            // a picture that exists, for files that name it
            std::ofstream(Path / "a.jpg") << "picture";
        }
        ~TRunFolder() {
            std::error_code Ignored;
            std::filesystem::remove_all(Path, Ignored);
        }
    };
    static const TRunFolder Folder;
    return Folder.Name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Path = FuzzFolder() + "fuzz.pvs";
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    TQuietWindow Window;
    TNoPictures Pictures;
    TProject Project(Window, Pictures, TSettingsFile(FuzzFolder() + "settings.ini"), FuzzFolder(),
                     FuzzFolder() + "work");
    try {
        Project.LoadProject(Path);
    } catch (const ESWFError&) {
        // a file without the project's options section is reported as no project, before anything loads
        if (TIniFile(Path).SectionExists("Options") || Project.SlideList().size() != 1) std::abort();
    }
    const TEntryList& Strip = Project.SlideList();
    if (Strip.size() % 2 != 1 || !Strip.back()->FileName.empty()) std::abort();
    for (size_t i = 0; i < Strip.size(); ++i)
        if (Strip[i]->SlideIndex != static_cast<int32_t>(i) || Strip[i]->IsTransition() != (i % 2 == 1))
            std::abort();
    // whatever the motion keys hold, a photo moves only between frames the stage can show
    for (const auto& E : Strip)
        if (E->Motion.Moves && (!IsValidFrame(E->Motion.Start) || !IsValidFrame(E->Motion.End))) std::abort();
    // what loaded writes again
    TIniFile Out;
    Project.WriteProject(Out);
    if (TIniFile::FromText(Out.Text()).ReadInteger("Options", "SlideCount", 0) !=
        std::max<int32_t>(0, int32_t(Strip.size()) - 2))
        std::abort();
    return 0;
}
