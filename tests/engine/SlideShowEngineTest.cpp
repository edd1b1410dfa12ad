#include "SlideShowEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../../tools/SolidJPEG.h"
#include "../template/ScriptListing.h"
#include "FlashSprite.h"
#include "SWFReader.h"
#include "TemplateResource.h"

namespace {

namespace fs = std::filesystem;

// A template part: a sprite with one frame script, placed under Name at Depth, and a frame script of the
// part's own main timeline.
std::vector<uint8_t> PartTagStream(const std::string& Name, uint16_t Depth) {
    TFlashMovie Part(0, 0, 100, 100, 12, true);
    TFlashSprite* Sprite = Part.AddSprite();
    Sprite->FrameActions().SetVar("own", int64_t{1}, true);
    Part.PlaceObject(Sprite, Depth)->SetName(Name);
    Part.FrameActions().SetVar("part", Name, true);
    Part.ShowFrame();
    Part.BuildBody();
    auto& Body = dynamic_cast<TMemoryStream&>(Part.BodyStream());
    return Body.Bytes();
}

void RegisterTestTemplate() {
    RegisterResource(TemplateResourceName, TemplateResourceType,
                     PackTemplate({PartTagStream("ScriptContainer", 1), PartTagStream("PRELOADER", 1),
                                   PartTagStream("CONTROLLER", 5)}));
}

std::string PhotoFile() {
    static const std::string Path = [] {
        const uint8_t Red[3] = {200, 0, 0}, Blue[3] = {0, 0, 200};
        std::vector<uint8_t> JPEG = TwoColourJPEG(32, 24, Red, Blue);
        fs::path P = fs::temp_directory_path() / "pictavo-engine-photo.jpg";
        std::ofstream(P, std::ios::binary)
            .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
        return P.string();
    }();
    return Path;
}

std::unique_ptr<TSWFStreamReader> Composed(TSlideShowEngine& Engine) {
    Engine.Compose();
    TMemoryStream File;
    Engine.Movie().SaveToStream(File);
    File.SetPosition(0);
    auto Reader = std::make_unique<TSWFStreamReader>(File);
    Reader->ReadTags(true, true);
    EXPECT_TRUE(Reader->IsValid);
    return Reader;
}

TSWFDefineSprite* SpriteByID(TSWFStreamReader& R, uint16_t ID) {
    for (const auto& Tag : R.TagList)
        if (auto* S = dynamic_cast<TSWFDefineSprite*>(Tag->SWFObject); S && S->SpriteID == ID) return S;
    return nullptr;
}

// The listing of the sprite's first frame script.
std::string SpriteScript(TSWFDefineSprite* Sprite) {
    if (!Sprite) return "no sprite";
    for (const auto& Tag : Sprite->ControlTags)
        if (auto* D = dynamic_cast<TSWFDoAction*>(Tag.get())) return Listing(D->Actions());
    return "no script";
}

std::vector<std::pair<std::string, uint16_t>> Exports(TSWFStreamReader& R) {
    std::vector<std::pair<std::string, uint16_t>> Out;
    for (const auto& Tag : R.TagList)
        if (auto* E = dynamic_cast<TSWFExportAssets*>(Tag->SWFObject); E && Tag->TagID == 56)
            for (const auto& Entry : E->Assets.Entries) Out.emplace_back(Entry.Name, Entry.ID);
    return Out;
}

class SlideShowEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterTestTemplate(); }
};

TEST_F(SlideShowEngineTest, EmptyShowHasTheScriptContainerAndItsVariables) {
    TSlideShowEngine Engine(640, 480, 25);
    Engine.ControllerMode = 0;
    auto R = Composed(Engine);
    EXPECT_EQ(SpriteScript(SpriteByID(*R, 1000)),
              "Push[\"script\" \"<EndAction><Stop /></EndAction>\"] DefineLocal Push[\"FPS\" 25] DefineLocal "
              "Push[\"syncToTime\" true] DefineLocal Push[\"endDuration\" 0] DefineLocal "
              "Push[\"stopPoints\" 0] InitArray DefineLocal");
    // The player's own "ScriptContainer" gave way to the engine's; its main-timeline script stays.
    int PlayerScripts = 0, Removes = 0;
    for (const auto& Tag : R->TagList) {
        if (Tag->TagID == 12) ++PlayerScripts;
        if (Tag->TagID == 28) ++Removes;
    }
    EXPECT_EQ(PlayerScripts, 1);
    EXPECT_EQ(Removes, 0);
    EXPECT_EQ(R->FrameSize.Right, 640 * 20);
}

TEST_F(SlideShowEngineTest, SlidesAndSoundsTakeIDsFrom1001AndAreExported) {
    TSlideShowEngine Engine(320, 240, 12);
    Engine.ControllerMode = 0;
    TSSObject* First = Engine.AddSlide(PhotoFile(), false);
    Engine.AddSlide(PhotoFile(), true);
    for (int i = 0; i < 3; ++i) Engine.AddSound("/nonexistent/song.mp3");
    EXPECT_EQ(First->Width, 32);  // shown at its own size
    EXPECT_EQ(Engine.Slides[1]->Width, 320);
    auto R = Composed(Engine);
    auto E = Exports(*R);
    ASSERT_EQ(E.size(), 5u);
    EXPECT_EQ(E[0], (std::pair<std::string, uint16_t>{"Slide0", 1003}));  // image 1001, shape 1002
    EXPECT_EQ(E[1].first, "Slide1");
    EXPECT_EQ(E[4].first, "Sound2");
    EXPECT_NE(SpriteByID(*R, 1000), nullptr);
    bool ImageAt1001 = false;
    for (const auto& Tag : R->TagList)
        if (auto* J = dynamic_cast<TSWFDefineBits*>(Tag->SWFObject)) ImageAt1001 |= J->CharacterID == 1001;
    EXPECT_TRUE(ImageAt1001);
}

TEST_F(SlideShowEngineTest, StopPointsAndControllerSettings) {
    struct Case {
        uint8_t Mode;
        std::vector<int32_t> StopPoints;
        const char* Array;
    };
    for (const Case& C : {Case{0, {500, 500, 1200}, "Push[\"stopPoints\" 0]"},
                          Case{1, {500, 500, 1200}, "Push[\"stopPoints\" 1200 500 2]"}}) {
        TSlideShowEngine Engine(640, 480, 25);
        Engine.ControllerMode = C.Mode;
        Engine.StopPoints = C.StopPoints;
        auto R = Composed(Engine);
        EXPECT_NE(SpriteScript(SpriteByID(*R, 1000)).find(C.Array), std::string::npos) << int(C.Mode);
    }
}

TEST_F(SlideShowEngineTest, NavigationBarIsRenumberedRaisedAndGivenItsSettings) {
    TSlideShowEngine Engine(640, 480, 25);
    Engine.Color1 = 0x00336699;
    Engine.SetControllerAlpha(150);
    Engine.FullScreen = true;
    Engine.EndDuration = 4000;
    Engine.AddSlide(PhotoFile(), false)->AddAction(0, 1, 0, 7000, 0, 0);
    auto R = Composed(Engine);
    EXPECT_EQ(Engine.ControllerAlpha(), 100);
    TSWFDefineSprite* Controller = SpriteByID(*R, 3000);
    ASSERT_NE(Controller, nullptr) << "the navigation bar's first character is 3000";
    EXPECT_EQ(
        SpriteScript(Controller),
        "Push[\"own\" 1] DefineLocal Push[\"color1\" 10053171] DefineLocal Push[\"color2\" 16777215] "
        "DefineLocal Push[\"facecolor\" 0] DefineLocal Push[\"alpha\" 100] DefineLocal Push[\"showtimer\" "
        "0] DefineLocal Push[\"showvolume\" 0] DefineLocal Push[\"showmute\" 0] DefineLocal Push[\"mode\" "
        "1] DefineLocal Push[\"screenModeSwitcher\" 0] DefineLocal Push[\"fullScreenMode\" 0] DefineLocal "
        "Push[\"anchors\" 11000 0 2] InitArray DefineLocal");
    bool RaisedPlacement = false;
    for (const auto& Tag : R->TagList)
        if (auto* P = dynamic_cast<TSWFPlaceObject2*>(Tag->SWFObject);
            P && P->HasName && P->Name() == "CONTROLLER")
            RaisedPlacement = P->Depth == 105;
    EXPECT_TRUE(RaisedPlacement);
}

TEST_F(SlideShowEngineTest, PreloaderComesFirstAndIsRemovedBeforeThePlayer) {
    TSlideShowEngine Engine(640, 480, 25);
    Engine.Preloader = true;
    Engine.ControllerMode = 0;
    Engine.AddSlide(PhotoFile(), false);
    auto R = Composed(Engine);
    // The preloader's frame comes before the show's content, which ends with its own frame.
    std::vector<uint16_t> Codes;
    for (const auto& Tag : R->TagList) Codes.push_back(Tag->TagID);
    ASSERT_GE(Codes.size(), 4u);
    EXPECT_EQ(Codes[0], 9u);   // SetBackgroundColor
    EXPECT_EQ(Codes[1], 39u);  // the preloader's sprite, ID 2000 and up
    auto Remove = std::find(Codes.begin(), Codes.end(), uint16_t{28});
    ASSERT_NE(Remove, Codes.end());
    EXPECT_EQ(*(Remove + 1), 12u) << "the player's script follows the removal";
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), uint16_t{1}), 2);
    EXPECT_EQ(Codes[Codes.size() - 2], 1u);
    TSWFDefineSprite* Preloader = dynamic_cast<TSWFDefineSprite*>(R->TagList[1]->SWFObject);
    ASSERT_NE(Preloader, nullptr);
    EXPECT_GE(Preloader->SpriteID, 2000);
    EXPECT_EQ(SpriteScript(Preloader), "Push[\"own\" 1] DefineLocal Push[\"color\" 16777215] DefineLocal");
}

TEST_F(SlideShowEngineTest, ShowOfTwoThousandPhotosKeepsItsIDsApart) {
    TSlideShowEngine Engine(320, 240, 12);
    Engine.Preloader = true;
    for (int i = 0; i < 2000; ++i) Engine.AddSlide(PhotoFile(), false);
    auto R = Composed(Engine);
    std::set<uint16_t> IDs;
    for (const auto& Tag : R->TagList)
        if (Tag->SWFObject)
            Tag->SWFObject->VisitDefinedIDs([&](uint16_t& ID) { EXPECT_TRUE(IDs.insert(ID).second) << ID; });
    EXPECT_EQ(IDs.size(), 1u + 3 * 2000 + 2);  // script container, slides, the preloader's and bar's sprites
    auto E = Exports(*R);
    ASSERT_EQ(E.size(), 2000u);
    EXPECT_EQ(E.back().first, "Slide1999");
}

TEST_F(SlideShowEngineTest, MissingOrDamagedTemplateNamesWhatFailed) {
    EXPECT_THROW(
        {
            try {
                TSlideShowEngine Engine(10, 10, 12);
                Engine.LoadTemplate("Nothing");
            } catch (const ESWFError& E) {
                EXPECT_STREQ(E.what(), "The resource \"Nothing\" of the player template was not found");
                throw;
            }
        },
        ESWFError);
    std::vector<uint8_t> Damaged = PackTemplate({PartTagStream("ScriptContainer", 1), {}, {}});
    Damaged.resize(Damaged.size() - 2);  // the navigation bar's length is cut
    RegisterResource(TemplateResourceName, TemplateResourceType, Damaged);
    TSlideShowEngine Engine(10, 10, 12);
    try {
        Engine.Compose();
        ADD_FAILURE() << "no error";
    } catch (const ESWFError& E) {
        EXPECT_STREQ(E.what(), "The player template ends before the length of its navigation bar part");
    }
}

}  // namespace
