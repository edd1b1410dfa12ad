/*
 * Tests whole movies composed by TSlideShowEngine. Each test registers a small three-part template
 * (script container, preloader and navigation bar) and adds slides and sounds from files written
 * to a per-process temporary folder. It then composes, saves to memory and reads the tags back
 * with TSWFStreamReader. The helpers find a sprite by ID, list its first frame script and collect
 * exports. With them, checks can reach the script container at 1000, the slides from 1001 and the
 * navigation bar at 3000. The error tests require messages that name the failing file or template
 * part, and require that a failed show writes nothing.
 */
#include "SlideShowEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "../../tools/SolidJPEG.h"
#include "../builder/BMPTestUtil.h"
#include "../template/ScriptListing.h"
#include "FlashShape.h"
#include "FlashSprite.h"
#include "SWFReader.h"
#include "TemplateResource.h"
#include "WorkedExample.h"

namespace {

namespace fs = std::filesystem;

// A template part: a sprite with one frame script, placed under Name at Depth, and a frame script of the
// part's own main timeline.
std::vector<uint8_t> PartTagStream(const std::string& Name, uint16_t Depth) {
    // The part's sprite script defines own = 1, which later opens the navigation bar's listing,
    // showing that a part's own script is kept.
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
    // The parts' order matters: the errors name them "player", "preloader" and "navigation bar" by
    // position. The bar, placed here at depth 5, shows up at depth 105 in the composed movie.
    RegisterResource(TemplateResourceName, TemplateResourceType,
                     PackTemplate({PartTagStream("ScriptContainer", 1), PartTagStream("PRELOADER", 1),
                                   PartTagStream("CONTROLLER", 5)}));
}

// A file of this test process in the temporary folder: test cases run side by side, each in its own process,
// and each process's folder goes when the process ends.
fs::path TempPath(const std::string& Name) {
    // The folder is a function-local static, made on first use and shared by every later call in
    // the process.
    static const bmptest::TTempDir Folder;
    return Folder.File(Name);
}

std::string PhotoFile() {
    // The photo is written once per process by the static's initializer, and every test reuses its
    // path. It is 32 x 24, in two colours.
    static const std::string Path = [] {
        const uint8_t Red[3] = {200, 0, 0}, Blue[3] = {0, 0, 200};
        std::vector<uint8_t> JPEG = TwoColourJPEG(32, 24, Red, Blue);
        fs::path P = TempPath("photo.jpg");
        // The unnamed ofstream writes the bytes and is closed at the end of the statement, before
        // the path is returned.
        std::ofstream(P, std::ios::binary)
            .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
        return P.string();
    }();
    return Path;
}

fs::path WriteTestFile(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const fs::path P = TempPath(Name);
    std::ofstream(P, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return P;
}

// A tenth of a second of a 16-bit mono PCM tone at 11025 Hz.
std::string SoundFile() {
    static const std::string Path = [] {
        // 1102 samples of two bytes make 2204 data bytes. The RIFF size field is 36 + 2204,
        // counting everything after its own eight bytes.
        const uint32_t Samples = 1102, DataBytes = Samples * 2;
        std::vector<uint8_t> W;
        const auto Put = [&W](uint32_t V, int Bytes) {
            // Put writes little-endian, low byte first: Put(11025, 4) gives 0x11, 0x2B, 0, 0.
            for (int I = 0; I < Bytes; ++I) W.push_back(static_cast<uint8_t>(V >> (8 * I)));
        };
        const auto Tag = [&W](const char* ID) { W.insert(W.end(), ID, ID + 4); };
        Tag("RIFF");
        Put(36 + DataBytes, 4);
        Tag("WAVE");
        Tag("fmt ");
        Put(16, 4);
        Put(1, 2);  // PCM
        Put(1, 2);  // mono
        // Sample rate 11025, byte rate 22050, two bytes per frame and 16 bits per sample.
        Put(11025, 4);
        Put(11025 * 2, 4);
        Put(2, 2);
        Put(16, 2);
        Tag("data");
        Put(DataBytes, 4);
        // A square wave: in every 25 samples, 12 are +8000 and 13 are -8000. The cast to uint16_t
        // writes -8000's two's-complement bytes.
        for (uint32_t I = 0; I < Samples; ++I) Put(static_cast<uint16_t>((I % 25 < 12) ? 8000 : -8000), 2);
        return WriteTestFile("tone.wav", W).string();
    }();
    return Path;
}

std::unique_ptr<TSWFStreamReader> Composed(TSlideShowEngine& Engine) {
    // The movie is composed and saved to memory, then rewound so that the reader parses it from
    // its first byte. IsValid is checked, but the reader is returned either way.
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
    // Placeholder strings instead of crashes, so that a failed EXPECT shows what was missing.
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
    // With ControllerMode 0, stopPoints is an empty array, which reads "0 InitArray".
    Engine.ControllerMode = 0;
    auto R = Composed(Engine);
    // The container at 1000 defines script, FPS, syncToTime, endDuration and stopPoints in that
    // order. An empty show's script is just the end action with Stop.
    EXPECT_EQ(SpriteScript(SpriteByID(*R, 1000)),
              "Push[\"script\" \"<EndAction><Stop /></EndAction>\"] DefineLocal Push[\"FPS\" 25] DefineLocal "
              "Push[\"syncToTime\" true] DefineLocal Push[\"endDuration\" 0] DefineLocal "
              "Push[\"stopPoints\" 0] InitArray DefineLocal");
    // The player's own "ScriptContainer" gave way to the engine's; its main-timeline script stays.
    int PlayerScripts = 0, Removes = 0;
    for (const auto& Tag : R->TagList) {
        // Tag 12 is a main-timeline DoAction and 28 is RemoveObject2: the template's player script
        // stays, and without a preloader nothing is removed.
        if (Tag->TagID == 12) ++PlayerScripts;
        if (Tag->TagID == 28) ++Removes;
    }
    EXPECT_EQ(PlayerScripts, 1);
    EXPECT_EQ(Removes, 0);
    // The frame size is in twips: 640 * 20 = 12800.
    EXPECT_EQ(R->FrameSize.Right, 640 * 20);
}

TEST_F(SlideShowEngineTest, SlidesAndSoundsTakeIDsFrom1001AndAreExported) {
    TSlideShowEngine Engine(320, 240, 12);
    Engine.ControllerMode = 0;
    TSSObject* First = Engine.AddSlide(PhotoFile(), false);
    Engine.AddSlide(PhotoFile(), true);
    for (int i = 0; i < 3; ++i) Engine.AddSound(SoundFile());
    // Not fitted, the slide keeps the photo's 32-pixel width; the fitted one takes the stage's
    // 320.
    EXPECT_EQ(First->Width, 32);  // shown at its own size
    EXPECT_EQ(Engine.Slides[1]->Width, 320);
    auto R = Composed(Engine);
    auto E = Exports(*R);
    // Two slides and three sounds give five exports.
    ASSERT_EQ(E.size(), 5u);
    // A photo slide takes three IDs in turn: image 1001, shape 1002 and sprite 1003, which is the
    // one exported.
    EXPECT_EQ(E[0], (std::pair<std::string, uint16_t>{"Slide0", 1003}));  // image 1001, shape 1002
    EXPECT_EQ(E[1].first, "Slide1");
    EXPECT_EQ(E[4].first, "Sound2");
    EXPECT_NE(SpriteByID(*R, 1000), nullptr);
    bool ImageAt1001 = false;
    for (const auto& Tag : R->TagList)
        if (auto* J = dynamic_cast<TSWFDefineBits*>(Tag->SWFObject)) ImageAt1001 |= J->CharacterID == 1001;
    EXPECT_TRUE(ImageAt1001);
}

// A photo kept beside the movie: the slide holds no picture, only a clear rectangle of the photo's size (the
// slide's size and its links' area), and its element names the photo for the player.
TEST_F(SlideShowEngineTest, PhotoBesideTheMovieLeavesAClearPlaceAndItsAddress) {
    TSlideShowEngine Engine(320, 240, 12);
    Engine.ControllerMode = 0;
    TSSObject* Slide = Engine.AddPhotoSlide("show_photos/1.jpg", 300, 200);
    Slide->AddAction(0, 1, 0, 5, 0, 0)->AddFixedPosition(0, 0);
    EXPECT_EQ(Slide->Width, 300);
    EXPECT_EQ(Slide->Height, 200);
    auto R = Composed(Engine);
    int Pictures = 0, ClearShapes = 0;
    for (const auto& Tag : R->TagList) {
        if (dynamic_cast<TSWFDefineBits*>(Tag->SWFObject)) ++Pictures;
        // ID 1001 must be the 300 x 200 rectangle, with a single fill whose alpha is 0.
        if (auto* Shape = dynamic_cast<TSWFDefineShape*>(Tag->SWFObject); Shape && Shape->ShapeID == 1001) {
            EXPECT_EQ(Shape->ShapeBounds.Width(), 300 * 20);
            EXPECT_EQ(Shape->ShapeBounds.Height(), 200 * 20);
            ASSERT_EQ(Shape->FillStyles.Count(), 1u);
            auto* Fill = dynamic_cast<TSWFColorFill*>(Shape->FillStyles[0]);
            ASSERT_NE(Fill, nullptr);
            if (Fill->Color.A() == 0) ++ClearShapes;
        }
    }
    EXPECT_EQ(Pictures, 0);
    EXPECT_EQ(ClearShapes, 1);
    // The slide's element carries the photo's path for the player.
    EXPECT_NE(SpriteScript(SpriteByID(*R, 1000)).find("<Slide0 photo=\"show_photos/1.jpg\"><Action "),
              std::string::npos);
}

TEST_F(SlideShowEngineTest, StopPointsAndControllerSettings) {
    struct Case {
        uint8_t Mode;
        std::vector<int32_t> StopPoints;
        const char* Array;
    };
    // Only a repeat of the value just before is dropped; the player sorts what it gets.
    for (const Case& C :
         {Case{0, {500, 500, 1200}, "Push[\"stopPoints\" 0]"},
          Case{1, {500, 500, 1200}, "Push[\"stopPoints\" 1200 500 2]"}, Case{1, {}, "Push[\"stopPoints\" 0]"},
          Case{2, {1200, 500, 1200}, "Push[\"stopPoints\" 1200 500 1200 3]"},
          Case{2, {0}, "Push[\"stopPoints\" 0 1]"}}) {
        TSlideShowEngine Engine(640, 480, 25);
        Engine.ControllerMode = C.Mode;
        Engine.StopPoints = C.StopPoints;
        auto R = Composed(Engine);
        EXPECT_NE(SpriteScript(SpriteByID(*R, 1000)).find(C.Array), std::string::npos) << int(C.Mode);
    }
}

TEST_F(SlideShowEngineTest, NavigationBarIsRenumberedRaisedAndGivenItsSettings) {
    TSlideShowEngine Engine(640, 480, 25);
    // The colour is written with its red and blue bytes swapped: 0x336699 becomes 0x996633, which
    // is 10053171.
    Engine.Color1 = 0x00336699;
    // An alpha of 150 is clamped to 100.
    Engine.SetControllerAlpha(150);
    // Without ScreenModeSwitcher, FullScreen still writes fullScreenMode 0. ControllerMode, left
    // as constructed, writes mode 1.
    Engine.FullScreen = true;
    Engine.EndDuration = 4000;
    // A slide ending at 7000 plus the 4000 ms EndDuration makes the anchors' total 11000.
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
    // After SetBackgroundColor comes the preloader's DefineSprite. Later, a RemoveObject2 is
    // followed directly by the player's DoAction. There are exactly two ShowFrame tags, code 1,
    // and the last of them is the second-to-last tag.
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
    // The preloader's script keeps own from the part and adds color 16777215, which is 0xFFFFFF.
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
    // 1 + 3 * 2000 + 2 = 6003 IDs.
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
        // The damage is reported by Compose, where the template's parts are read.
        Engine.Compose();
        ADD_FAILURE() << "no error";
    } catch (const ESWFError& E) {
        EXPECT_STREQ(E.what(), "The player template ends before the length of its navigation bar part");
    }
}

// Photo A for 5 s, a 2 s dip through black, photo B for 4 s and 3:20 of music, added the way the publishing
// pipeline adds them: the variables of the script container character for character.
TEST_F(SlideShowEngineTest, WorkedExampleGivesItsScriptAndVariables) {
    TSlideShowEngine Engine(640, 480, 25);
    // SyncToTime and EndDuration come back as the variables syncToTime false and endDuration 4000.
    Engine.SyncToTime = false;
    Engine.EndDuration = 4000;
    // The first slide has no actions, like slide 0 of the script test, so its script matches
    // WorkedExampleScript.
    Engine.AddSlide(PhotoFile(), false);
    TSSObject* A = Engine.AddSlide(PhotoFile(), false);
    TSSObject* B = Engine.AddSlide(PhotoFile(), false);
    A->AddAction(0, 1, 0, 5, 0, 0)->AddFixedPosition(0, 0);
    A->AddAction(0, 1, 5000, 1000, 0, 0)->AddColorOffset(0, 0, 0, -255, -255, -255);
    TSSConditionActions* In = B->AddAction(0, 2, 6000, 1000, 0, 0);
    In->AddColorOffset(-255, -255, -255, 0, 0, 0);
    In->AddAlpha(0, 100);
    Engine.AddSound(SoundFile())->AddAction(0, 200000);
    // The last action ends at 6000 + 1000 = 7000, and EndDuration 4000 brings the total to 11000.
    EXPECT_EQ(Engine.TotalDuration(), 11000);
    auto R = Composed(Engine);
    EXPECT_EQ(SpriteScript(SpriteByID(*R, 1000)),
              "Push[\"script\" \"" + WorkedExampleScript +
                  "\""
                  "] DefineLocal Push[\"FPS\" 25] DefineLocal Push[\"syncToTime\" false] DefineLocal "
                  "Push[\"endDuration\" 4000] DefineLocal Push[\"stopPoints\" 0] InitArray DefineLocal");
    EXPECT_NE(SpriteScript(SpriteByID(*R, 3000)).find("Push[\"anchors\" 11000 0 2] InitArray DefineLocal"),
              std::string::npos);
}

// The anchors array reads 0 (unless the last anchor already is), the anchors in list order without a
// repeat of the one before, then the total.
TEST_F(SlideShowEngineTest, AnchorsOfTheNavigationBar) {
    struct Case {
        std::vector<int32_t> Anchors;
        int32_t Duration;
        const char* Array;
    } Cases[] = {
        {{}, 7000, "Push[\"anchors\" 7000 0 2]"},
        {{}, 0, "Push[\"anchors\" 0 1]"},
        {{2000, 2000, 5000}, 7000, "Push[\"anchors\" 7000 5000 2000 0 4]"},
        {{0, 3000}, 7000, "Push[\"anchors\" 7000 3000 0 3]"},
        {{3000, 7000}, 7000, "Push[\"anchors\" 7000 3000 0 3]"},  // the last equals the total
    };
    for (const Case& C : Cases) {
        TSlideShowEngine Engine(64, 48, 12);
        Engine.Anchors = C.Anchors;
        // With no slide, the total is 0.
        if (C.Duration) Engine.AddSlide(PhotoFile(), false)->AddAction(0, 1, 0, C.Duration, 0, 0);
        auto R = Composed(Engine);
        EXPECT_NE(SpriteScript(SpriteByID(*R, 3000)).find(std::string(C.Array) + " InitArray DefineLocal"),
                  std::string::npos)
            << C.Array << "\n"
            << SpriteScript(SpriteByID(*R, 3000));
    }
}

// The preloader's characters start at 2000 and the navigation bar's at 3000 while the show leaves room for
// them; a show that needs more puts each part above its own highest ID instead.
TEST_F(SlideShowEngineTest, TemplatePartsKeepThePlannedIDsOrMoveAboveTheShow) {
    struct Case {
        int Slides;                      // three characters each, from 1001
        uint16_t Preloader, Controller;  // Controller 0: anywhere above the preloader's characters
    } Cases[] = {{10, 2000, 3000}, {333, 2000, 3000}, {334, 2003, 3000}, {400, 2201, 3000}, {700, 3101, 0}};
    for (const Case& C : Cases) {
        TSlideShowEngine Engine(64, 48, 12);
        Engine.Preloader = true;
        for (int i = 0; i < C.Slides; ++i) Engine.AddSlide(PhotoFile(), false);
        auto R = Composed(Engine);
        std::vector<uint16_t> Sprites;
        for (const auto& Tag : R->TagList)
            if (auto* S = dynamic_cast<TSWFDefineSprite*>(Tag->SWFObject);
                S && S->SpriteID > 1000 + 3 * C.Slides)
                Sprites.push_back(S->SpriteID);
        ASSERT_EQ(Sprites.size(), 2u) << C.Slides << " slides";
        EXPECT_EQ(Sprites[0], C.Preloader) << C.Slides << " slides";
        if (C.Controller)
            EXPECT_EQ(Sprites[1], C.Controller) << C.Slides << " slides";
        else
            EXPECT_GT(Sprites[1], Sprites[0]) << C.Slides << " slides: above the preloader";
    }
}

// Character IDs are 16-bit; a show that would run past the last one stops with an error instead of reusing
// the IDs from 0.
TEST_F(SlideShowEngineTest, ShowBeyondTheSixteenBitIDsStopsWithAnError) {
    TSlideShowEngine Engine(64, 48, 12);
    // Only 535 IDs are left, so far fewer than 1000 three-ID slides fit.
    Engine.Movie().NextCharacterID = 65000;
    try {
        for (int i = 0; i < 1000; ++i) Engine.AddSlide(PhotoFile(), false);
        ADD_FAILURE() << "no error";
    } catch (const ESWFError& E) {
        EXPECT_STREQ(E.what(), "The show holds more slides and sounds than one movie can take");
    }
    EXPECT_GT(Engine.Movie().NextCharacterID, 65000) << "stopped before the IDs ran out";
    // After the error, the engine keeps refusing: a sound and Compose both throw too.
    EXPECT_THROW(Engine.AddSound(SoundFile()), ESWFError);
    EXPECT_THROW(Engine.Compose(), ESWFError);
}

// A script longer than one action record holds is pushed in pieces, joined with StringAdd before it is
// defined; the pieces end at element borders and give the script back whole.
TEST_F(SlideShowEngineTest, LongScriptIsPushedInPiecesThatJoinUp) {
    TSlideShowEngine Engine(64, 48, 12);
    Engine.ControllerMode = 0;
    // 700 actions, each on its own layer, push the script past 65535 bytes, more than one action
    // record's 16-bit length can hold.
    for (int i = 0; i < 700; ++i)
        Engine.AddSlide(PhotoFile(), false)
            ->AddAction(0, i + 1, i * 1000, 1000, 0, 0)
            ->AddFixedPosition(0, 0);
    const std::string Script = ScriptText(Engine.Slides, EndActionText(false, 0, "", "", ""), Engine.Sounds);
    ASSERT_GT(Script.size(), 65535u);
    auto R = Composed(Engine);
    TSWFDefineSprite* Container = SpriteByID(*R, 1000);
    ASSERT_NE(Container, nullptr);
    const TSWFActionList* Actions = nullptr;
    for (const auto& Tag : Container->ControlTags)
        if (auto* D = dynamic_cast<TSWFDoAction*>(Tag.get())) Actions = &D->Actions();
    ASSERT_NE(Actions, nullptr);
    std::string Joined, Shape;
    size_t Pieces = 0;
    // Walks the actions up to the first DefineLocal, recording their shape in words. The first
    // string, "script", is the variable's name; every other string is a piece of at most 60000
    // bytes that starts with '<'.
    for (size_t I = 0; I < Actions->Count(); ++I) {
        const TSWFAction* A = Actions->At(I);
        if (A->ActionCode == 0x3C) break;  // DefineLocal of "script"
        if (auto* P = dynamic_cast<const TSWFActionPush*>(A)) {
            for (const auto& V : P->Values) {
                const auto& Text = std::get<std::string>(V.Value);
                if (Text == "script" && Joined.empty() && Pieces == 0) {
                    Shape += "name ";
                    continue;
                }
                EXPECT_LE(Text.size(), 60000u);
                EXPECT_EQ(Text.front(), '<');
                Joined += Text;
                ++Pieces;
                Shape += "piece ";
            }
        } else {
            // Action code 0x21 is StringAdd.
            Shape += A->ActionCode == 0x21 ? "StringAdd " : ActionName(A->ActionCode) + " ";
        }
    }
    EXPECT_EQ(Joined, Script);
    EXPECT_GE(Pieces, 2u);
    std::string Expected = "name piece ";
    // After the name comes the first piece, then each later piece followed by a StringAdd, so the
    // pieces join from left to right.
    for (size_t I = 1; I < Pieces; ++I) Expected += "piece StringAdd ";
    EXPECT_EQ(Shape, Expected);
}

// Files that cannot be read stop the show with an error that names them, and nothing is written.
TEST_F(SlideShowEngineTest, UnreadableSlidesAndSoundsNameTheirFile) {
    const std::vector<uint8_t> Garbage(300, 0x5A);
    std::vector<uint8_t> Truncated = {'F', 'W', 'S', 8, 200, 0, 0, 0, 0x50, 0, 0, 0};
    struct Case {
        std::string File;
        std::function<void(TSlideShowEngine&, const std::string&)> Add;
    } Cases[] = {
        {"/nonexistent/photo.jpg", [](auto& E, const auto& F) { E.AddSlide(F, false); }},
        {WriteTestFile("damaged.jpg", Garbage).string(),
         [](auto& E, const auto& F) { E.AddSlide(F, false); }},
        {WriteTestFile("damaged.bmp", {'B', 'M', 1, 2}).string(),
         [](auto& E, const auto& F) { E.AddSlide(F, false); }},
        {"/nonexistent/clip.swf", [](auto& E, const auto& F) { E.AddSlide(F, true); }},
        {WriteTestFile("truncated.swf", Truncated).string(),
         [](auto& E, const auto& F) { E.AddSlide(F, false); }},
        {WriteTestFile("text.swf", Garbage).string(), [](auto& E, const auto& F) { E.AddSlide(F, false); }},
        {"/nonexistent/song.mp3", [](auto& E, const auto& F) { E.AddSound(F); }},
        {WriteTestFile("noise.wav", Garbage).string(), [](auto& E, const auto& F) { E.AddSound(F); }},
        {WriteTestFile("noise.mp3", Garbage).string(), [](auto& E, const auto& F) { E.AddSound(F); }},
        {WriteTestFile("song.ogg", Garbage).string(), [](auto& E, const auto& F) { E.AddSound(F); }},
    };
    const fs::path Target = TempPath("unwritten.swf");
    for (const Case& C : Cases) {
        // The target is removed before each case, so the check at the end concerns this case
        // alone.
        fs::remove(Target);
        TSlideShowEngine Engine(64, 48, 12);
        // A good slide comes first, so the failure must block the saving of a show that has
        // content.
        Engine.AddSlide(PhotoFile(), false);
        try {
            C.Add(Engine, C.File);
            ADD_FAILURE() << "no error for " << C.File;
        } catch (const ESWFError& E) {
            // The message must hold the path in double quotes.
            EXPECT_NE(std::string(E.what()).find("\"" + C.File + "\""), std::string::npos) << E.what();
        }
        // After a failed add, SaveToFile throws and no file appears.
        EXPECT_THROW(Engine.SaveToFile(Target.string()), ESWFError);
        EXPECT_FALSE(fs::exists(Target)) << C.File;
    }
}

// A damaged part of the template stops Compose with an error naming the part; a movie saved before under
// the same name stays as it was.
TEST_F(SlideShowEngineTest, DamagedTemplatePartsNameThePart) {
    const std::vector<uint8_t> Good[3] = {PartTagStream("ScriptContainer", 1), PartTagStream("PRELOADER", 1),
                                          PartTagStream("CONTROLLER", 5)};
    const std::vector<uint8_t> Damaged[] = {
        {0xBF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00},  // a DefineShape longer than the part
        {0x81, 0x06, 0xFF, 0x00, 0x00},  // a PlaceObject2 whose flags ask for more than it has
        {'F', 'W', 'S'},                 // not a tag stream at all
    };
    // An older file at the target; a failed Compose must leave its "old" bytes untouched.
    const fs::path Target = WriteTestFile("kept.swf", {'o', 'l', 'd'});
    const char* Names[] = {"player", "preloader", "navigation bar"};
    for (int Case = 0; Case < 9; ++Case) {
        // Nine cases: Case % 3 picks the part and Case / 3 the damage, so each damage meets each
        // part. Case 4, for example, puts the PlaceObject2 damage into the preloader.
        const int Part = Case % 3;
        std::array<std::vector<uint8_t>, 3> Parts = {Good[0], Good[1], Good[2]};
        Parts[Part] = Damaged[Case / 3];
        RegisterResource(TemplateResourceName, TemplateResourceType, PackTemplate(Parts));
        TSlideShowEngine Engine(64, 48, 12);
        // The preloader is switched on so that its part is used and can fail.
        Engine.Preloader = true;
        Engine.AddSlide(PhotoFile(), false);
        try {
            Engine.Compose();
            ADD_FAILURE() << "no error for the damaged " << Names[Part] << " of case " << Case;
        } catch (const ESWFError& E) {
            // The message names the part as "The <name> part", in the template's part order.
            EXPECT_NE(std::string(E.what()).find(std::string("The ") + Names[Part] + " part"),
                      std::string::npos)
                << E.what();
        }
        EXPECT_THROW(Engine.SaveToFile(Target.string()), ESWFError);
        std::ifstream Kept(Target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), {}), "old");
    }
}

// The switches the navigation bar gets: the sound controls only for a show with sounds, the starting screen
// mode only with the switch.
TEST_F(SlideShowEngineTest, NavigationBarSwitches) {
    struct Case {
        bool Sound, ShowVolume, ShowMute, Switcher, FullScreen;
        const char* Values;
    } Cases[] = {
        {false, true, true, false, false,
         "Push[\"showvolume\" 0] DefineLocal Push[\"showmute\" 0] DefineLocal Push[\"mode\" 2] DefineLocal "
         "Push[\"screenModeSwitcher\" 0] DefineLocal Push[\"fullScreenMode\" 0]"},
        {true, true, false, true, false,
         "Push[\"showvolume\" 1] DefineLocal Push[\"showmute\" 0] DefineLocal Push[\"mode\" 2] DefineLocal "
         "Push[\"screenModeSwitcher\" 1] DefineLocal Push[\"fullScreenMode\" 0]"},
        {true, false, true, true, true,
         "Push[\"showvolume\" 0] DefineLocal Push[\"showmute\" 1] DefineLocal Push[\"mode\" 2] DefineLocal "
         "Push[\"screenModeSwitcher\" 1] DefineLocal Push[\"fullScreenMode\" 1]"},
        {false, false, false, false, true,
         "Push[\"showvolume\" 0] DefineLocal Push[\"showmute\" 0] DefineLocal Push[\"mode\" 2] DefineLocal "
         "Push[\"screenModeSwitcher\" 0] DefineLocal Push[\"fullScreenMode\" 0]"},
    };
    for (const Case& C : Cases) {
        TSlideShowEngine Engine(64, 48, 12);
        Engine.ControllerMode = 2;
        Engine.ShowVolume = C.ShowVolume;
        Engine.ShowMute = C.ShowMute;
        Engine.ScreenModeSwitcher = C.Switcher;
        Engine.FullScreen = C.FullScreen;
        if (C.Sound) Engine.AddSound(SoundFile());
        auto R = Composed(Engine);
        // Without a sound, ShowVolume still writes showvolume 0 and ShowMute showmute 0. Without
        // the switcher, FullScreen writes fullScreenMode 0. ControllerMode 2 writes mode 2.
        EXPECT_NE(SpriteScript(SpriteByID(*R, 3000)).find(C.Values), std::string::npos)
            << C.Values << "\n"
            << SpriteScript(SpriteByID(*R, 3000));
    }
}

// A movie slide fitted to the show is stretched in a sprite of its own only when both its sides differ
// from the show's; the file's extension, in any case, makes it a movie slide.
TEST_F(SlideShowEngineTest, MovieSlidesAreFittedWhenBothSidesDiffer) {
    struct Case {
        int32_t W, H;
        bool Fit;
        int32_t SlideW, SlideH;  // 0 x 0: wrapped and scaled
        float ScaleX, ScaleY;
    } Cases[] = {
        {320, 240, true, 0, 0, 2.0f, 2.0f},  {640, 240, true, 640, 240, 1, 1},
        {320, 240, false, 320, 240, 1, 1},   {160, 480, true, 160, 480, 1, 1},
        {1280, 960, true, 0, 0, 0.5f, 0.5f},
    };
    // Against the 640 x 480 stage: 320 x 240 differs on both sides and is wrapped at scale 2. 640
    // x 240 shares the width, and 160 x 480 the height, so both keep their own size. An unfitted
    // clip keeps its size. 1280 x 960 is wrapped at 0.5.
    for (const Case& C : Cases) {
        TFlashMovie Clip(0, 0, C.W, C.H, 12, true);
        Clip.PlaceObject(Clip.AddRectangle(0, 0, C.W, C.H), 1);
        Clip.ShowFrame();
        // The upper-case ".SWF" extension still makes a movie slide.
        const fs::path File = TempPath("Clip.SWF");
        Clip.SaveToFile(File.string());

        TSlideShowEngine Engine(640, 480, 12);
        TSSObject* Slide = Engine.AddSlide(File.string(), C.Fit);
        EXPECT_EQ(Slide->Width, C.SlideW) << C.W << " x " << C.H;
        EXPECT_EQ(Slide->Height, C.SlideH) << C.W << " x " << C.H;
        // A slide reading 0 x 0 is the wrapped case.
        if (C.SlideW == 0) {
            // The wrapping sprite places the imported one at depth 1, stretched.
            TFlashPlaceObject* Place = nullptr;
            for (size_t I = 0; I < Slide->Sprite->ObjectList().Count(); ++I)
                if (auto* P = dynamic_cast<TFlashPlaceObject*>(Slide->Sprite->ObjectList()[I])) Place = P;
            ASSERT_NE(Place, nullptr);
            EXPECT_EQ(Place->Depth(), 1);
            EXPECT_FLOAT_EQ(Place->Record().Matrix().GetScaleX(), C.ScaleX);
            EXPECT_FLOAT_EQ(Place->Record().Matrix().GetScaleY(), C.ScaleY);
        }
    }
}

// A bitmap slide with an alpha channel is stored as JPEG with its alpha plane; one without as lossless data.
TEST_F(SlideShowEngineTest, BitmapSlidesKeepTheirAlphaAsJPEGAndOthersLossless) {
    for (const int Bits : {24, 32}) {
        // BMP rows are padded to four bytes: (8 * 3 + 3) / 4 * 4 = 24 and (8 * 4 + 3) / 4 * 4 =
        // 32, so neither depth needs padding here.
        const int W = 8, H = 8, RowBytes = (W * Bits / 8 + 3) / 4 * 4;
        std::vector<uint8_t> B = {'B', 'M'};
        const auto Put = [&B](uint32_t V, int Bytes) {
            for (int I = 0; I < Bytes; ++I) B.push_back(static_cast<uint8_t>(V >> (8 * I)));
        };
        // Header fields: file size, reserved, pixel offset 54, info size 40, width and height.
        // Next come one plane and the bit depth, then no compression, the image size, 2835 per
        // metre both ways, and no palette counts.
        for (uint32_t V : {54u + RowBytes * H, 0u, 54u, 40u, uint32_t(W), uint32_t(H)}) Put(V, 4);
        Put(1, 2);
        Put(static_cast<uint32_t>(Bits), 2);
        for (uint32_t V : {0u, uint32_t(RowBytes * H), 2835u, 2835u, 0u, 0u}) Put(V, 4);
        for (int Y = 0; Y < H; ++Y) {
            for (int X = 0; X < W; ++X) {
                // Pixels in BMP byte order, blue, green, red: blue 200, green 100 and a red rising
                // along the row. In the 32-bit case, the alpha byte is 255 for half the rows and
                // 128 for the rest.
                B.insert(B.end(), {200, 100, static_cast<uint8_t>(X * 30)});
                if (Bits == 32) B.push_back(static_cast<uint8_t>(Y < H / 2 ? 255 : 128));
            }
            B.resize(B.size() + RowBytes - W * Bits / 8);
        }
        TSlideShowEngine Engine(8, 8, 12);
        Engine.ControllerMode = 0;
        Engine.AddSlide(WriteTestFile("slide" + std::to_string(Bits) + ".bmp", B).string(), false);
        auto R = Composed(Engine);
        std::vector<uint16_t> ImageTags;
        for (const auto& Tag : R->TagList)
            if (Tag->TagID == 20 || Tag->TagID == 21 || Tag->TagID == 35 || Tag->TagID == 36)
                ImageTags.push_back(Tag->TagID);
        // Tag 35 is DefineBitsJPEG3, a JPEG with an alpha plane, and tag 20 is DefineBitsLossless.
        // Exactly one image tag must appear.
        EXPECT_EQ(ImageTags, std::vector<uint16_t>{Bits == 32 ? uint16_t{35} : uint16_t{20}})
            << Bits << " bits";
    }
}

}  // namespace
