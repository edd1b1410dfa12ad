// A project made on another machine: the photos and music that are not where it says are told in one message,
// looked for by name in a folder, and the project opens with those found in their new places.
#include <gtest/gtest.h>

#include "FileFinder.h"
#include "ProjectFakes.h"

using namespace projecttest;

namespace {

// A window whose user answers the offer by picking Folder.
struct TLookingWindow : TFakeWindow {
    std::string Folder;
    std::vector<std::string> Asked;
    std::map<std::string, std::string> LocateMissingFiles(const std::string& Message,
                                                          const std::vector<std::string>& Missing) override {
        Messages.push_back(Message);
        Asked = Missing;
        return Folder.empty() ? std::map<std::string, std::string>{} : FindFilesByName(Folder, Missing);
    }
};

struct TRelinkTest : ::testing::Test {
    TTempFolder Temp;
    TLookingWindow Window;
    TFakePictures Pictures;

    void Put(const std::string& Name) {
        std::filesystem::create_directories(std::filesystem::path(Temp / Name).parent_path());
        WriteFile(Temp / Name, Name);
    }
    std::unique_ptr<TProject> Load(const std::string& Text) {
        WriteFile(Temp / "moved.pvs", Text);
        auto P = std::make_unique<TProject>(Window, Pictures, TSettingsFile(Temp / "pictavo.ini"),
                                            Temp / "program", Temp / "work");
        EXPECT_TRUE(P->LoadProject(Temp / "moved.pvs"));
        return P;
    }
};

// Photos a, b and c of a Windows machine and a song of a Linux one; only b and the song are at hand.
const char* const OtherMachine =
    "[Options]\r\nSlideCount=5\r\nBgMusicCount=1\r\n"
    "[Slide0]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\Pictures\\Trip\\a.jpg\r\nDuration=2\r\n"
    "[Slide1]\r\nIsSlide=0\r\nFileName=C:\\Program Files\\Pictavo\\Transitions\\Fade.bmp\r\nDuration=3\r\n"
    "[Slide2]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\Pictures\\Trip\\b.jpg\r\nDuration=4\r\n"
    "[Slide3]\r\nIsSlide=0\r\nFileName=C:\\Program Files\\Pictavo\\Transitions\\Wipe.bmp\r\nDuration=1\r\n"
    "[Slide4]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\Pictures\\Trip\\c.jpg\r\nDuration=5\r\n"
    "[BackgroundMusic0]\r\nFileName=/home/ann/Music/song.mp3\r\n";

TEST_F(TRelinkTest, OneMessageListsTheMissingFilesAndThoseFoundAreRelinked) {
    Put("new/Trip/a.jpg");
    Put("new/Trip/c.jpg");
    Put("new/Music/song.mp3");
    Window.Folder = Temp / "new";
    const auto P = Load(OtherMachine);
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Messages[0],
              "The files below are not found. They can not be loaded in this project.\r\n\r\n"
              "C:\\Users\\Ann\\Pictures\\Trip\\a.jpg\r\nC:\\Users\\Ann\\Pictures\\Trip\\b.jpg\r\n"
              "C:\\Users\\Ann\\Pictures\\Trip\\c.jpg\r\n/home/ann/Music/song.mp3");
    ASSERT_EQ(P->PhotoCount(), 2);
    EXPECT_EQ(P->Entry(0).OriginalFile, Temp / "new/Trip/a.jpg");
    EXPECT_EQ(P->Entry(2).OriginalFile, Temp / "new/Trip/c.jpg");
    // b's section took the transition before it along; the one after it links a and c
    EXPECT_EQ(P->Entry(2).Duration, 5);
    EXPECT_EQ(FileNameOf(P->Entry(1).FileName), "Wipe.bmp");
    ASSERT_EQ(P->MusicList().size(), 1u);
    EXPECT_EQ(P->Music(0).OriginalFile, Temp / "new/Music/song.mp3");
    // the new places are the project's once it is saved
    EXPECT_TRUE(P->Modified());
    Window.FileNameToChoose = Temp / "moved.pvs";
    ASSERT_TRUE(P->SaveProject());
    EXPECT_NE(ReadFile(Temp / "moved.pvs").find("OriginalFile=" + Temp / "new/Trip/a.jpg\r\n"),
              std::string::npos);
}

TEST_F(TRelinkTest, WithoutAFolderTheFoundPhotosOpenAndNothingIsModified) {
    Put("b.jpg");
    const std::string Here = Temp / "b.jpg";
    std::string Text = OtherMachine;
    Text.replace(Text.find("C:\\Users\\Ann\\Pictures\\Trip\\b.jpg"), 32, Here);
    const auto P = Load(Text);
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(Window.Asked.size(), 3u);
    ASSERT_EQ(P->PhotoCount(), 1);
    EXPECT_EQ(P->Entry(0).OriginalFile, Here);
    EXPECT_FALSE(P->Modified());
}

TEST_F(TRelinkTest, ASingleMissingFileKeepsItsOwnMessage) {
    Put("a.jpg");
    const auto P =
        Load("[Options]\r\nSlideCount=1\r\nBgMusicCount=1\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=" +
             Temp / "a.jpg" + "\r\nDuration=2\r\n[BackgroundMusic0]\r\nFileName=/gone/song.mp3\r\n");
    EXPECT_EQ(Window.Messages,
              (std::vector<std::string>{"The background music file below is not found. It can "
                                        "not be loaded in this project.\r\n\r\n/gone/song.mp3"}));
    EXPECT_EQ(P->PhotoCount(), 1);
}

TEST(FileFinderTest, FindsByNameTheBestPlacedFileWithinItsBounds) {
    TTempFolder Temp;
    const auto Put = [&](const std::string& Name) {
        std::filesystem::create_directories(std::filesystem::path(Temp / Name).parent_path());
        WriteFile(Temp / Name, Name);
    };
    Put("2019/Rome/1.jpg");
    Put("2020/Paris/1.jpg");
    Put("2020/Paris/IMG_7.JPG");
    Put("x/y/z/w/deep.jpg");
    std::filesystem::create_directory_symlink(Temp / "2020", Temp / "loop-to-2020");
    std::filesystem::create_directory_symlink(Temp.Folder(), Temp / "2020/loop-to-top");
    const std::vector<std::string> Missing = {"D:\\Photos\\Paris\\1.jpg", "/old/Rome/1.jpg", "/old/IMG_7.jpg",
                                              "/old/deep.jpg", "/old/none.jpg"};
    const auto Found = FindFilesByName(Temp.Folder(), Missing);
    EXPECT_EQ(Found, (std::map<std::string, std::string>{{Missing[0], Temp / "2020/Paris/1.jpg"},
                                                         {Missing[1], Temp / "2019/Rome/1.jpg"},
                                                         {Missing[2], Temp / "2020/Paris/IMG_7.JPG"},
                                                         {Missing[3], Temp / "x/y/z/w/deep.jpg"}}));
    // the bounds end the search: a shallow one, and one that looks at only a few entries
    EXPECT_EQ(FindFilesByName(Temp.Folder(), {"/old/deep.jpg"}, {.MaxEntries = 200000, .MaxDepth = 2}).size(),
              0u);
    EXPECT_LT(FindFilesByName(Temp.Folder(), Missing, {.MaxEntries = 3, .MaxDepth = 12}).size(),
              Found.size());
    const std::atomic<bool> Stop{true};
    EXPECT_TRUE(FindFilesByName(Temp.Folder(), Missing, {}, &Stop).empty());
    EXPECT_TRUE(FindFilesByName(Temp / "no such folder", Missing).empty());
}

}  // namespace
