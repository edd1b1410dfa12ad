// Metafile slides: WMF and EMF files drawn as vectors, each into an exported sprite of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../builder/BMPTestUtil.h"
#include "../builder/MetafileFixtures.h"
#include "FlashShape.h"
#include "FlashSprite.h"
#include "SlideShowEngine.h"
#include "TemplateResource.h"

namespace {

namespace fs = std::filesystem;

// A file of this test process in the temporary folder, which goes when the process ends.
fs::path TempPath(const std::string& Name) {
    // The folder is a function-local static, so it is made on the first call and every later call
    // in the process reuses it.
    static const bmptest::TTempDir Folder;
    return Folder.File(Name);
}

// The bytes are copied into a temporary vector because the stream is built from a vector of its
// own. The full path is returned so that it can be handed to AddSlide.
std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const fs::path P = TempPath(Name);
    TMemoryStream(std::vector<uint8_t>(Bytes)).SaveToFile(P.string());
    return P.string();
}

// Builds one template part: a 100 x 100 movie at 12 fps whose single frame places an empty sprite
// named "part" at depth 1. Only the body's tag bytes are kept. The reference dynamic_cast throws
// std::bad_cast if the body stream is not a TMemoryStream.
std::vector<uint8_t> PartTagStream() {
    TFlashMovie Part(0, 0, 100, 100, 12, true);
    Part.PlaceObject(Part.AddSprite(), 1)->SetName("part");
    Part.ShowFrame();
    Part.BuildBody();
    return dynamic_cast<TMemoryStream&>(Part.BodyStream()).Bytes();
}

class MetafileSlideTest : public ::testing::Test {
  protected:
    // Registers, before each test, a template of three identical minimal parts so that every
    // engine built in these tests can load one.
    void SetUp() override {
        RegisterResource(TemplateResourceName, TemplateResourceType,
                         PackTemplate({PartTagStream(), PartTagStream(), PartTagStream()}));
    }
};

// The shapes a slide's sprite holds, through its layers.
size_t ShapesIn(const TFlashSprite& Sprite) {
    // Counts recursively. A placed shape adds one, a placed sprite adds every shape inside it, and
    // any other object is skipped. A shape placed twice counts twice.
    size_t N = 0;
    for (size_t i = 0; i < Sprite.ObjectList().Count(); ++i)
        if (auto* P = dynamic_cast<TFlashPlaceObject*>(Sprite.ObjectList()[i])) {
            if (dynamic_cast<TFlashShape*>(P->Character())) ++N;
            if (auto* Inner = dynamic_cast<TFlashSprite*>(P->Character())) N += ShapesIn(*Inner);
        }
    return N;
}

// Only the sprite's own top level is collected, in list order; sprites inside it are not opened.
std::vector<TFlashPlaceObject*> Placements(const TFlashSprite& Sprite) {
    std::vector<TFlashPlaceObject*> Out;
    for (size_t i = 0; i < Sprite.ObjectList().Count(); ++i)
        if (auto* P = dynamic_cast<TFlashPlaceObject*>(Sprite.ObjectList()[i])) Out.push_back(P);
    return Out;
}

// Every drawing lies on white paper of its size at the bottom of its sprite, whatever the stage's colour:
// fitted, at its own size, and with nothing drawn at all.
TEST_F(MetafileSlideTest, EachDrawingLiesOnWhitePaperOfItsSize) {
    TSlideShowEngine Engine(320, 240, 12);
    // A black stage shows that the paper's white is a fill of its own and not the stage showing
    // through.
    Engine.SetBackgroundColor(0x000000);
    const std::string Square = Write("square.emf", RedRectangleEMF());
    const std::string Empty = Write("empty.emf", TEMFFile(50, 25).Finish());
    // Fitted takes the stage's 320 x 240. Own size keeps the drawing's 100 x 100. The empty
    // metafile keeps its header's 50 x 25 and places nothing above the paper.
    const struct {
        const char* What;
        TSSObject* Slide;
        int32_t W, H;  // pixels
        size_t Drawn;  // placements above the paper
    } Cases[] = {{"fitted", Engine.AddSlide(Square, true), 320, 240, 1},
                 {"own size", Engine.AddSlide(Square, false), 100, 100, 1},
                 {"nothing drawn", Engine.AddSlide(Empty, false), 50, 25, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_NE(C.Slide->Sprite, nullptr);
        const std::vector<TFlashPlaceObject*> Placed = Placements(*C.Slide->Sprite);
        // One placement is the paper and the rest belong to the drawing, so the empty file must
        // give exactly one.
        ASSERT_EQ(Placed.size(), 1 + C.Drawn);
        // The paper is found by its depth, not by where it sits in the list.
        const auto Lowest = std::min_element(Placed.begin(), Placed.end(),
                                             [](auto* A, auto* B) { return A->Depth() < B->Depth(); });
        auto* Paper = dynamic_cast<TFlashShape*>((*Lowest)->Character());
        ASSERT_NE(Paper, nullptr);
        ASSERT_EQ(Paper->FillStyles().Count(), 1u);
        auto* Fill = dynamic_cast<TSWFColorFill*>(Paper->FillStyles()[0]);
        ASSERT_NE(Fill, nullptr);
        EXPECT_EQ(TSWFRGB(Fill->Color), TSWFRGB(255, 255, 255));
        EXPECT_EQ(Fill->Color.A(), 255);
        EXPECT_EQ(Paper->LineStyles().Count(), 0u);
        // Bounds are in twips, twenty to a pixel. The fitted paper runs from 0,0 to 6400,4800.
        const TSWFRect& Box = Paper->Bounds();
        EXPECT_EQ(std::vector<int32_t>({Box.XMin(), Box.YMin(), Box.XMax(), Box.YMax()}),
                  std::vector<int32_t>({0, 0, C.W * 20, C.H * 20}));
    }
    // Composing and saving after the checks shows that these slides also survive a whole movie
    // being written.
    Engine.Compose();
    Engine.SaveToFile(TempPath("paper.swf").string());
}

TEST_F(MetafileSlideTest, TwoMetafileSlidesAreTwoExportedSpritesOfOneDrawingEach) {
    TSlideShowEngine Engine(320, 240, 12);
    const std::string One = Write("one.emf", RedRectangleEMF());
    // One brush is selected and two separate rectangles are drawn, so this sprite should hold two
    // figures besides the paper.
    const std::string Two = Write("two.emf", TEMFFile(50, 50)
                                                 .Brush(1, 0, 0xFF0000)
                                                 .Select(1)
                                                 .Rectangle(0, 0, 10, 10)
                                                 .Rectangle(20, 20, 30, 30)
                                                 .Finish());
    TSSObject* A = Engine.AddSlide(One, true);
    TSSObject* B = Engine.AddSlide(Two, true);
    ASSERT_NE(A->Sprite, nullptr);
    ASSERT_NE(B->Sprite, nullptr);
    // Distinct sprites show that each slide gets its own sprite rather than sharing one.
    EXPECT_NE(A->Sprite, B->Sprite);
    // the paper and the drawing's figures
    EXPECT_EQ(ShapesIn(*A->Sprite), 1u + 1);
    EXPECT_EQ(ShapesIn(*B->Sprite), 1u + 2);
    EXPECT_EQ(A->Width, 320);
    EXPECT_EQ(A->Height, 240);
    std::vector<std::pair<std::string, uint16_t>> Exports;
    // Gathers the exports of the main movie in order. Each slide must be exported as "Slide" plus
    // its index, under its own sprite's character ID.
    for (size_t i = 0; i < Engine.Movie().ObjectList().Count(); ++i)
        if (auto* E = dynamic_cast<TSWFExportAssets*>(Engine.Movie().ObjectList()[i]))
            for (const auto& Entry : E->Assets.Entries) Exports.emplace_back(Entry.Name, Entry.ID);
    EXPECT_EQ(Exports, (std::vector<std::pair<std::string, uint16_t>>{{"Slide0", A->Sprite->CharacterID()},
                                                                      {"Slide1", B->Sprite->CharacterID()}}));
    Engine.Compose();
    Engine.SaveToFile(TempPath("show.swf").string());
}

TEST_F(MetafileSlideTest, WithoutFitTheDrawingKeepsItsOwnSizeAndTheSlideReadsZero) {
    TSlideShowEngine Engine(320, 240, 12);
    TSSObject* Slide = Engine.AddSlide(Write("own.emf", RedRectangleEMF()), false);
    EXPECT_EQ(Slide->Width, 0);
    EXPECT_EQ(Slide->Height, 0);
    // The layer is placed unscaled: the 100 x 100 pixel drawing keeps its size.
    TFlashPlaceObject* Layer = nullptr;
    for (TFlashPlaceObject* P : Placements(*Slide->Sprite))
        if (dynamic_cast<TFlashSprite*>(P->Character())) Layer = P;
    ASSERT_NE(Layer, nullptr);
    const TSWFMatrix& M = Layer->Record().Matrix();
    // 2645 * 96 / 2540 is about 99.97, so the expected scale is about 1.0003. A matrix with no
    // scale counts as 1.0.
    EXPECT_NEAR(M.HasScale ? M.GetScaleX() : 1.0, 100.0 / (2645 * 96.0 / 2540), 0.01);
}

TEST_F(MetafileSlideTest, ExtensionChoosesTheMetafilePath) {
    // One drawing record, which the count below takes as the rectangle beside the paper.
    const std::vector<uint8_t> WMF = TWMFFile(96, 96, 96).Record(0x041B, {50, 50, 0, 0}).Finish();
    TSlideShowEngine Engine(320, 240, 12);
    // The upper-case ".WMF" still selects the metafile path.
    TSSObject* Slide = Engine.AddSlide(Write("drawing.WMF", WMF), true);
    ASSERT_NE(Slide->Sprite, nullptr);
    EXPECT_EQ(ShapesIn(*Slide->Sprite), 1u + 1);  // the paper and the rectangle
    // The same drawing named as a photo takes the picture path, which cannot read it.
    try {
        // Only the final extension decides. "drawing.wmf.jpg" goes down the picture path, whose
        // error must mention "picture".
        Engine.AddSlide(Write("drawing.wmf.jpg", WMF), true);
        FAIL() << "a WMF is no JPEG";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find("picture"), std::string::npos) << E.what();
    }
}

TEST_F(MetafileSlideTest, UnreadableDrawingNamesItsFileAndAddsNoSlide) {
    TSlideShowEngine Engine(320, 240, 12);
    // Thirty bytes of 7 are not a metafile. The second file is never written, so it is missing.
    const std::string Bad = Write("broken.emf", std::vector<uint8_t>(30, 7));
    for (const std::string& File : {Bad, TempPath("missing.wmf").string()}) {
        try {
            // Called directly, the metafile slide must throw with the full path in its message,
            // both for the damaged file and for the missing one.
            Engine.AddMetafileFileSlide(File, 0, 0);
            FAIL() << File;
        } catch (const ESWFError& E) {
            EXPECT_NE(std::string(E.what()).find(File), std::string::npos) << E.what();
        }
    }
    // Neither failed call leaves a slide behind.
    EXPECT_TRUE(Engine.Slides.empty());
}

}  // namespace
