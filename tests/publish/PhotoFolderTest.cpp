// A page's photos beside its movie: the page's movie holds none of them and tells the player where each one
// is, and so does the executable's; the movie alone (type swf) keeps every photo inside.
#include <gtest/gtest.h>

#include "../template/ScriptListing.h"
#include "PhotoFolder.h"
#include "PublishFixture.h"
#include "SWFReader.h"
#include "SWFTags.h"

using namespace publishtest;
namespace fs = std::filesystem;

namespace {

struct TPublishedMovie {
    int Bitmaps = 0;     // picture definitions anywhere in the movie
    std::string Script;  // the listing of the script container's frame script
};

TPublishedMovie ReadMovie(const std::string& File) {
    TPublishedMovie M;
    TSWFStreamReader Reader(File);
    Reader.ReadTags(true, true);
    EXPECT_TRUE(Reader.IsValid) << File;
    for (const auto& Tag : Reader.TagList) {
        if (Tag->TagID == 6 || Tag->TagID == 21 || Tag->TagID == 35 || Tag->TagID == 90 || Tag->TagID == 20 ||
            Tag->TagID == 36)
            ++M.Bitmaps;
        if (auto* Sprite = dynamic_cast<TSWFDefineSprite*>(Tag->SWFObject);
            Sprite && Sprite->SpriteID == 1000)
            for (const auto& Inner : Sprite->ControlTags)
                if (auto* Frame = dynamic_cast<TSWFDoAction*>(Inner.get()))
                    M.Script = Listing(Frame->Actions());
    }
    return M;
}

TTextData Caption(const char* Text) {
    TTextData T;
    T.Text = Text;
    T.FontName = "DejaVu Sans";
    T.Left = T.Top = 4;
    return T;
}

}  // namespace

TEST(PhotoFolder, NamedAfterTheMovie) {
    EXPECT_EQ(PhotoFolderName("show.swf"), "show_photos/");
    EXPECT_EQ(PhotoFolderName("my.trip.swf"), "my.trip_photos/");
    EXPECT_EQ(PhotoFolderName("show"), "show_photos/");
}

using PublishPhotos = TPublishFixture;

// Three photos, the second with a text: the folder holds each shown photo as its slide's number, the text
// burnt in; the movie holds no picture and names each file on its slide's element, in the show's order.
TEST_F(PublishPhotos, PageKeepsEachShownPhotoBesideTheMovie) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1, "", {Caption("hello")}}, {2, "fade", 1}});
    Publisher().Publish();
    EXPECT_EQ(ReadFile(Output + "show_photos/1.jpg"), ReadFile(Slides[0]->FileName));
    EXPECT_EQ(ReadFile(Output + "show_photos/2.jpg"), ReadFile(Temp / "work/image1-txt.jpg"));
    EXPECT_EQ(ReadFile(Output + "show_photos/3.jpg"), ReadFile(Slides[4]->FileName));
    EXPECT_FALSE(fs::exists(Output + "show_photos/0.jpg")) << "the click area shows no photo of its own";
    const TPublishedMovie M = ReadMovie(Output + "show.swf");
    EXPECT_EQ(M.Bitmaps, 0);
    const size_t S0 = M.Script.find("<Slide0>"), S1 = M.Script.find("<Slide1 photo=\"show_photos/1.jpg\">"),
                 S2 = M.Script.find("<Slide2 photo=\"show_photos/2.jpg\">"),
                 S3 = M.Script.find("<Slide3 photo=\"show_photos/3.jpg\">");
    ASSERT_NE(S0, std::string::npos) << M.Script;
    ASSERT_NE(S1, std::string::npos) << M.Script;
    ASSERT_NE(S2, std::string::npos) << M.Script;
    ASSERT_NE(S3, std::string::npos) << M.Script;
    EXPECT_TRUE(S0 < S1 && S1 < S2 && S2 < S3);
}

// The executable keeps its photos beside it, as a page does.
TEST_F(PublishPhotos, ExecutableKeepsItsPhotosBesideIt) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}});
    WriteFile(Environment.ProjectorFile(), "projector bytes");
    Publisher(ptExe).Publish();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"show.exe", "show_photos", "show_photos/1.jpg",
                                                       "show_photos/2.jpg"}));
    EXPECT_EQ(ReadFile(Output + "show_photos/2.jpg"), ReadFile(Slides[2]->FileName));
}

// The movie alone stays self-contained: every photo in the movie, no folder beside it, the very movie the
// show composes to with its photos inside.
TEST_F(PublishPhotos, MovieAloneKeepsItsPhotosInside) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}});
    Publisher(ptFlashOnly).Publish();
    EXPECT_FALSE(fs::exists(Output + "show_photos"));
    const TPublishedMovie M = ReadMovie(Output + "show.swf");
    EXPECT_EQ(M.Bitmaps, 3) << "the click area and the two photos";
    EXPECT_EQ(M.Script.find("photo="), std::string::npos);

    TSlideshowPublisher P = Publisher(ptFlashOnly);
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    Engine->Compose();
    Engine->SaveToFile(Temp / "composed.swf");
    EXPECT_EQ(ReadFile(Output + "show.swf"), ReadFile(Temp / "composed.swf"));
}

// The movie's name may hold what means something in an address or in markup: the folder keeps the name, the
// address the player is given is encoded.
TEST_F(PublishPhotos, AddressOfAFolderWithAnyName) {
    WriteSettings();
    MakeStrip({{2}});
    TSlideshowOptions O = Options();
    O.FlashFileName = "all #?%&\"' \xC3\xA9.swf";
    TSlideshowPublisher(Slides, Music, O, Environment).Publish();
    EXPECT_TRUE(fs::is_regular_file(Output + "all #?%&\"' \xC3\xA9_photos/1.jpg"));
    const TPublishedMovie M = ReadMovie(Output + O.FlashFileName);
    EXPECT_NE(M.Script.find("<Slide1 photo=\"all%20%23%3F%25%26%22%27%20%C3%A9_photos/1.jpg\">"),
              std::string::npos)
        << M.Script;
}

// A run that fails leaves no photo folder behind, and the page's list of files names the folder.
TEST_F(PublishPhotos, FolderIsStagedWithTheOtherOutputs) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}});
    const TPublishResult R = Publisher().Publish();
    EXPECT_NE(std::find(R.Files.begin(), R.Files.end(), Output + "show_photos/"), R.Files.end());
    fs::remove_all(Output);
    fs::create_directories(Output);
    fs::remove(Slides[2]->FileName);  // the second photo is gone: the movie cannot be made
    EXPECT_THROW(Publisher().Publish(), ESWFError);
    EXPECT_TRUE(OutputFiles().empty());
}

// Publishing a shorter show again leaves no photo of the longer one behind; what else a user keeps in the
// folder stays, and a run that fails removes nothing.
TEST_F(PublishPhotos, ShorterShowTakesItsLeftoversAway) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}, {2, "fade", 1}});
    Publisher().Publish();
    WriteFile(Output + "show_photos/cover.jpg", "a user's picture");
    WriteFile(Output + "show_photos/notes.txt", "a user's notes");
    MakeStrip({{2}, {2, "fade", 1}});
    fs::remove(Slides[2]->FileName);  // the second photo is gone: the movie cannot be made
    EXPECT_THROW(Publisher().Publish(), ESWFError);
    EXPECT_TRUE(fs::exists(Output + "show_photos/3.jpg")) << "a failed run takes nothing away";
    MakeStrip({{2}});
    Publisher().Publish();
    std::vector<std::string> Kept;
    for (const auto& E : fs::directory_iterator(Output + "show_photos")) Kept.push_back(E.path().filename());
    std::sort(Kept.begin(), Kept.end());
    EXPECT_EQ(Kept, (std::vector<std::string>{"1.jpg", "cover.jpg", "notes.txt"}));
}
