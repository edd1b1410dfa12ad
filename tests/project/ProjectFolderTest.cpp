// Photos and music named relative to the project file's folder: a project moved together with its photos,
// or written by hand, finds them wherever it is opened from.
#include <gtest/gtest.h>

#include "ProjectFakes.h"
#include "ProjectPaths.h"

using namespace projecttest;
namespace fs = std::filesystem;

namespace {

struct TProjectFolderTest : TProjectFixture {
    void Put(const std::string& Name) {
        fs::create_directories(fs::path(Temp / Name).parent_path());
        WriteFile(Temp / Name, Name);
    }
};

TEST_F(TProjectFolderTest, StoredPathsAndWhereTheyAreLookedFor) {
    Put("show/photos/a.jpg");
    Put("show/photos/b.jpg");
    Put("other/c.jpg");
    const std::string Show = Temp / "show/show.pvs";
    const struct {
        std::string Stored, Found;
    } Cases[] = {
        {"photos/a.jpg", Temp / "show/photos/a.jpg"},
        {"./photos/../photos/a.jpg", Temp / "show/photos/a.jpg"},
        {"photos\\b.jpg", Temp / "show/photos/b.jpg"},
        {"../other/c.jpg", Temp / "other/c.jpg"},
        {"a.jpg", Temp / "show/a.jpg"},  // found nowhere: named where it was looked for
        {Temp / "other/c.jpg", Temp / "other/c.jpg"},
        {Temp / "gone.jpg", Temp / "gone.jpg"},
        // another machine's paths are for the relinking of moved files
        {"C:\\Users\\Ann\\a.jpg", "C:\\Users\\Ann\\a.jpg"},
        {"c:photos\\a.jpg", "c:photos\\a.jpg"},
        {"\\\\server\\share\\a.jpg", "\\\\server\\share\\a.jpg"},
        {"", ""},
    };
    for (const auto& C : Cases) EXPECT_EQ(PathInProjectFolder(C.Stored, Show), C.Found) << C.Stored;
    // a project named without a folder looks from the current folder, as it always did
    EXPECT_EQ(PathInProjectFolder("photos/a.jpg", "show.pvs"), "photos/a.jpg");
}

TEST_F(TProjectFolderTest, AProjectFolderMovedWithItsPhotosAndMusicOpensWhole) {
    for (const char* Name : {"show/photos/a.jpg", "show/photos/b.jpg", "show/music/song.mp3"}) Put(Name);
    Window.Lengths["song.mp3"] = "01:05";
    WriteFile(Temp / "show/show.pvs",
              "[Options]\r\nSlideCount=3\r\nBgMusicCount=1\r\n"
              "[Slide0]\r\nIsSlide=1\r\nOriginalFile=photos/a.jpg\r\nDuration=2\r\n"
              "[Slide1]\r\nIsSlide=0\r\nFileName=" +
                  Glyph("Fade") +
                  "\r\nDuration=3\r\n"
                  "[Slide2]\r\nIsSlide=1\r\nOriginalFile=photos\\b.jpg\r\nDuration=4\r\n"
                  "[BackgroundMusic0]\r\nFileName=music/song.mp3\r\n");
    // moved elsewhere, and opened from a folder that is neither the old nor the new one
    fs::rename(Temp / "show", Temp / "moved");
    ASSERT_NE(fs::current_path(), fs::path(Temp / "moved"));
    TProject& P = MakeProject();
    ASSERT_TRUE(P.LoadProject(Temp / "moved/show.pvs"));
    EXPECT_TRUE(Window.Messages.empty()) << Window.Messages.front();
    EXPECT_EQ(Describe(P), "a (Fade:3) b () #");
    EXPECT_EQ(P.Entry(0).OriginalFile, Temp / "moved/photos/a.jpg");
    EXPECT_EQ(P.Entry(2).OriginalFile, Temp / "moved/photos/b.jpg");
    ASSERT_EQ(Pictures.Calls.size(), 2u);
    EXPECT_EQ(Pictures.Calls[0].Source, Temp / "moved/photos/a.jpg");
    ASSERT_EQ(P.MusicList().size(), 1u);
    EXPECT_EQ(P.Music(0).OriginalFile, Temp / "moved/music/song.mp3");
    EXPECT_EQ(P.Music(0).FileCaption, "01:05         song.mp3");
    EXPECT_FALSE(P.Modified());
}

// What is not in the project's folder is told by the place it was looked for, photo and music alike.
TEST_F(TProjectFolderTest, MissingRelativeFilesAreToldWhereTheyWereLookedFor) {
    const struct {
        std::string Section, Message;
    } Cases[] = {
        {"[Options]\r\nSlideCount=1\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=photos/gone.jpg\r\n",
         "The photo file below is not found. It can not be loaded in this project.\r\n\r\n" +
             Temp / "show/photos/gone.jpg"},
        {"[Options]\r\nBgMusicCount=1\r\n[BackgroundMusic0]\r\nFileName=music/gone.mp3\r\n",
         "The background music file below is not found. It can not be loaded in this project.\r\n\r\n" +
             Temp / "show/music/gone.mp3"},
    };
    fs::create_directories(Temp / "show");
    for (const auto& C : Cases) {
        Window.Messages.clear();
        WriteFile(Temp / "show/show.pvs", C.Section);
        TProject& P = MakeProject();
        ASSERT_TRUE(P.LoadProject(Temp / "show/show.pvs"));
        EXPECT_EQ(Window.Messages, std::vector<std::string>{C.Message});
        EXPECT_EQ(Describe(P), "#");
    }
}

}  // namespace
