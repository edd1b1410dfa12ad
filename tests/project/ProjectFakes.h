// A scripted window, a picture tool that only records, and a temporary folder for project tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Project.h"
#include "Stream.h"

namespace projecttest {

// Sets an environment variable for a scope and puts it back afterwards.
class TScopedEnv {
  public:
    TScopedEnv(const char* Name, const std::string& Value) : Name_(Name) {
        if (const char* Old = std::getenv(Name)) Old_ = Old, HadOld_ = true;
        setenv(Name, Value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (HadOld_) {
            setenv(Name_, Old_.c_str(), 1);
        } else {
            unsetenv(Name_);
        }
    }

  private:
    const char* Name_;
    std::string Old_;
    bool HadOld_ = false;
};

class TTempFolder {
  public:
    TTempFolder() {
        Path_ = std::filesystem::temp_directory_path() /
                ("pictavo-project-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++));
        std::filesystem::remove_all(Path_);
        std::filesystem::create_directories(Path_);
    }
    ~TTempFolder() {
        std::error_code Ignored;
        std::filesystem::remove_all(Path_, Ignored);
    }
    std::string operator/(const std::string& Name) const { return (Path_ / Name).string(); }
    std::string Folder() const { return Path_.string() + "/"; }

  private:
    static int& Counter() {
        static int C = 0;
        return C;
    }
    std::filesystem::path Path_;
};

inline void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

inline std::string ReadFile(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// A small file system of its own (a tmpfs) mounted over a folder for the life of the object, so that a test
// can fill the disk. Mounting needs root; where it is refused, Mounted() is false and Why() tells why.
class TSmallDisk {
  public:
    TSmallDisk(const std::string& Folder, size_t Bytes) : Folder_(Folder) {
        const std::string Options = "size=" + std::to_string(Bytes);
        if (mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) == 0)
            Mounted_ = true;
        else
            Why_ = std::string("mounting a tmpfs over ") + Folder + " failed: " + std::strerror(errno);
    }
    ~TSmallDisk() {
        if (Mounted_) umount2(Folder_.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Mounted() const { return Mounted_; }
    const std::string& Why() const { return Why_; }
    size_t FreeBytes() const {
        struct statvfs S {};
        return statvfs(Folder_.c_str(), &S) == 0 ? size_t(S.f_bavail) * S.f_frsize : 0;
    }
    // A file that takes all the free space but Left bytes (rounded to whole blocks).
    void Fill(const std::string& Name, size_t Left) const {
        const size_t Free = FreeBytes();
        WriteFile(Folder_ + "/" + Name, std::string(Free > Left ? Free - Left : 0, 'f'));
    }

  private:
    std::string Folder_;
    bool Mounted_ = false;
    std::string Why_;
};

// Every file under Folder with its bytes, folders as "<folder>": what a failed run must leave as it was.
inline std::map<std::string, std::string> FolderContents(const std::string& Folder) {
    std::map<std::string, std::string> Contents;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Folder)) {
        Contents[std::filesystem::relative(E.path(), Folder).string()] =
            E.is_directory() ? "<folder>" : ReadFile(E.path().string());
    }
    return Contents;
}

struct TFakeWindow : TProjectWindow {
    std::vector<std::string> Messages;
    std::vector<int> Progress;
    int CancelAfter = -1;  // ShowProgress reports cancellation from this call on
    bool ProgressVisible = false;
    TSaveAnswer Answer = TSaveAnswer::No;
    std::vector<std::string> Questions;
    std::string FileNameToChoose;
    std::map<std::string, std::string> Lengths;

    bool ShowProgress(const std::string&, int Percent) override {
        ProgressVisible = true;
        Progress.push_back(Percent);
        return CancelAfter < 0 || static_cast<int>(Progress.size()) <= CancelAfter;
    }
    void HideProgress() override { ProgressVisible = false; }
    void ShowMessage(const std::string& Text, TMessageKind) override { Messages.push_back(Text); }
    TSaveAnswer AskSaveChanges(const std::string& Name) override {
        Questions.push_back(Name);
        return Answer;
    }
    std::string AskProjectFileName() override { return FileNameToChoose; }
    std::string MusicLength(const std::string& FileName) override {
        const auto It = Lengths.find(FileNameOf(FileName));
        return It == Lengths.end() ? "00:00" : It->second;
    }
};

// Working copies are small text files naming how they were made; their size is the size asked for.
struct TFakePictures : TPictureTool {
    struct TCall {
        std::string Source, Target;
        int32_t Width, Height, Quality, Angle;
        uint32_t Background;
    };
    std::vector<TCall> Calls;
    std::map<std::string, TPictureSize> Sizes;
    std::string FailingSource;

    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle, uint32_t Background) override {
        if (!FailingSource.empty() && Source == FailingSource)
            throw ESWFError("Cannot read picture " + Source);
        Calls.push_back({Source, Target, Width, Height, Quality, Angle, Background});
        WriteFile(Target, Source + " " + std::to_string(Angle));
        Sizes[Target] = {Width, Height};
    }
    TPictureSize PictureSize(const std::string& FileName) override {
        const auto It = Sizes.find(FileName);
        return It == Sizes.end() ? TPictureSize{} : It->second;
    }
};

// A project over a temporary folder: settings file, program folder, work folder, user pictures.
struct TProjectFixture : ::testing::Test {
    TTempFolder Temp;
    TFakeWindow Window;
    TFakePictures Pictures;
    std::string SettingsFile = Temp / "pictavo.ini";
    std::unique_ptr<TProject> Project;

    TProject& MakeProject() {
        Project = std::make_unique<TProject>(Window, Pictures, TSettingsFile(SettingsFile), Temp / "program",
                                             Temp / "work");
        return *Project;
    }
    // A picture file of the user's.
    std::string Photo(const std::string& Name) {
        const std::string P = Temp / Name;
        if (!std::filesystem::exists(P)) WriteFile(P, "picture " + Name);
        return P;
    }
    std::string Glyph(const std::string& Effect) const {
        return Temp.Folder() + "program/Transitions/" + Effect + ".bmp";
    }
    // Adds a photo the way the explorer does: a working copy, then AppendSlide.
    int32_t Add(const std::string& Name, const std::string& Effect = "", int32_t TransDuration = 2) {
        const std::string Source = Photo(Name);
        const std::string Copy = Project->NewWorkingCopy(Source);
        return Project->AppendSlide(Copy, Source, Effect.empty() ? "" : Glyph(Effect),
                                    Project->Options().SlideDuration, TransDuration);
    }
};

// The strip in brief: photos by their picture's name, transitions as (effect:duration), "()" when empty, "#"
// the placeholder.
inline std::string Describe(const TProject& P) {
    std::string S;
    for (const auto& E : P.SlideList()) {
        if (!S.empty()) S += ' ';
        if (E->IsTransition()) {
            S += E->FileName.empty() && E->Duration == 0 ? "()"
                                                         : "(" + WithoutExtension(FileNameOf(E->FileName)) +
                                                               ":" + std::to_string(E->Duration) + ")";
        } else if (E->IsPhoto()) {
            S += WithoutExtension(E->FileCaption);
        } else {
            S += "#";
        }
    }
    return S;
}

// The invariants of the strip; LastMayHoldEffect after SetTransition on the last transition.
inline void ExpectStripInvariants(const TProject& P, bool LastMayHoldEffect = false) {
    const TEntryList& L = P.SlideList();
    ASSERT_EQ(L.size() % 2, 1u);
    const size_t Last = L.size() - 1;
    for (size_t i = 0; i < L.size(); ++i) {
        const TSlideImageData& E = *L[i];
        SCOPED_TRACE("entry " + std::to_string(i) + " of " + Describe(P));
        EXPECT_EQ(E.SlideIndex, static_cast<int32_t>(i));
        if (i == Last) {
            EXPECT_EQ(E.SlideType, TSlideType::stSlide);
            EXPECT_EQ(E.FileName, "");
            EXPECT_EQ(E.Text, PlaceholderText);
            EXPECT_FALSE(E.Selected);
            EXPECT_EQ(E.SlideNo, 0);
        } else if (i % 2 == 0) {
            EXPECT_TRUE(E.IsPhoto());
            EXPECT_EQ(E.SlideNo, static_cast<int32_t>(i / 2 + 1));
            EXPECT_EQ(E.Text, "");
        } else {
            EXPECT_TRUE(E.IsTransition());
            EXPECT_EQ(E.SlideNo, 0);
        }
    }
    if (Last >= 1 && !LastMayHoldEffect) {
        EXPECT_EQ(L[Last - 1]->FileName, "");
        EXPECT_EQ(L[Last - 1]->Duration, 0);
    }
    for (size_t k = 0; k < P.MusicList().size(); ++k) {
        EXPECT_EQ(P.MusicList()[k]->SlideIndex, static_cast<int32_t>(k));
        EXPECT_EQ(P.MusicList()[k]->SlideType, TSlideType::stBackgroundMusic);
    }
}

}  // namespace projecttest
