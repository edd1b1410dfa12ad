// The vector canvas: metafile records turned into shapes, images and texts in layer sprites.
#include <gtest/gtest.h>

#include "FlashCanvas.h"
#include "FlashFont.h"
#include "FlashImage.h"
#include "FlashShape.h"
#include "FlashSprite.h"
#include "MetafileClassDrawings.h"
#include "MetafileFixtures.h"
#include "MetafilePainter.h"
#include "MovieTestUtil.h"

namespace {

// Walks the sprite's object list in order and keeps only placement records. It returns the placed
// characters whose dynamic type is T and skips every other entry.
template <class T>
std::vector<T*> Placed(const TFlashSprite& Sprite) {
    std::vector<T*> Out;
    for (size_t i = 0; i < Sprite.ObjectList().Count(); ++i)
        if (auto* P = dynamic_cast<TFlashPlaceObject*>(Sprite.ObjectList()[i]))
            if (auto* C = dynamic_cast<T*>(P->Character())) Out.push_back(C);
    return Out;
}

// Returns the placement records themselves, in list order, whatever kind of character they place.
std::vector<TFlashPlaceObject*> Placements(const TFlashSprite& Sprite) {
    std::vector<TFlashPlaceObject*> Out;
    for (size_t i = 0; i < Sprite.ObjectList().Count(); ++i)
        if (auto* P = dynamic_cast<TFlashPlaceObject*>(Sprite.ObjectList()[i])) Out.push_back(P);
    return Out;
}

// The one layer a drawing's root sprite holds.
TFlashSprite* RootLayer(TFlashCanvas& Canvas) {
    // Gives null when the root sprite places no sprite or more than one, so callers can assert on
    // it.
    auto Layers = Placed<TFlashSprite>(*Canvas.RootSprite());
    return Layers.size() == 1 ? Layers.front() : nullptr;
}

// The movie's bounds are in twentieths of a pixel, so the box from 10 to 60 pixels is 200 to 1200.
// The line width of 20 is one pixel.
TEST(MetafileCanvasTest, RedRectangleIsOneShapeWithASolidFillAndALineInANewLayer) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    const TMetafile File = MetafileOf(RedRectangleEMF());
    M.Canvas().DrawMetafile({0, 0, 100, 100}, File, true);
    TFlashSprite* Layer = RootLayer(M.Canvas());
    ASSERT_NE(Layer, nullptr);
    const auto Shapes = Placed<TFlashShape>(*Layer);
    ASSERT_EQ(Shapes.size(), 1u);
    TFlashShape& S = *Shapes.front();
    ASSERT_EQ(S.FillStyles().Count(), 1u);
    auto* Fill = dynamic_cast<TSWFColorFill*>(S.FillStyles()[0]);
    ASSERT_NE(Fill, nullptr);
    EXPECT_EQ((std::array<int, 3>{Fill->Color.R, Fill->Color.G, Fill->Color.B}),
              (std::array<int, 3>{255, 0, 0}));
    ASSERT_EQ(S.LineStyles().Count(), 1u);
    EXPECT_EQ(S.LineStyles()[0]->Width, 20);
    EXPECT_EQ(S.LineStyles()[0]->Color.R, 0);
    // The box converted to pixels of the movie: (10, 10)-(60, 40).
    EXPECT_EQ(S.Bounds().XMin(), 200);
    EXPECT_EQ(S.Bounds().YMin(), 200);
    EXPECT_EQ(S.Bounds().XMax(), 1200);
    EXPECT_EQ(S.Bounds().YMax(), 800);
    const auto Codes = ParsedCodes(BuiltFile(M));
    EXPECT_EQ(CountOf(Codes, 22), 1);  // DefineShape2
    // Tag 32 is DefineShape3, so none was written and the one shape went out as DefineShape2.
    EXPECT_EQ(CountOf(Codes, 32), 0);
}

// The dash lengths are in pixels for a one-pixel pen, and style 0 has no pattern. The null brush
// leaves only the outline, so each rectangle yields one shape whose line carries the pattern.
TEST(MetafileCanvasTest, PenStylesGiveTheirDashPatternsInPixels) {
    struct Case {
        uint32_t Style;
        std::vector<uint8_t> Dashes;
    } Cases[] = {{1, {18, 6}}, {2, {3, 3}}, {3, {9, 6, 3, 6}}, {4, {9, 3, 3, 3, 3, 3}}, {0, {}}};
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        const TMetafile File = MetafileOf(TEMFFile()
                                              .Pen(1, C.Style, 1, 0)
                                              .Select(1)
                                              .Select(0x80000005)  // the null brush
                                              .Rectangle(0, 0, 96, 48)
                                              .Finish());
        M.Canvas().DrawMetafile({0, 0, 100, 100}, File, true);
        const auto Shapes = Placed<TFlashShape>(*RootLayer(M.Canvas()));
        ASSERT_EQ(Shapes.size(), 1u);
        EXPECT_EQ(Shapes[0]->HasDashPattern(), !C.Dashes.empty()) << C.Style;
        if (!C.Dashes.empty()) {
            EXPECT_EQ(Shapes[0]->DashPattern(), C.Dashes) << C.Style;
        }
    }
    // The dashed outline is written as pieces of 18 pixels with gaps of 6 between them, left open with a
    // transparent background.
    TFlashMovie M(0, 0, 100, 100, 12, true);
    M.Canvas().DrawMetafile({0, 0, 100, 100},
                            MetafileOf(TEMFFile()
                                           .Record(emr::SETBKMODE, {1})
                                           .Pen(1, 1, 1, 0)
                                           .Select(1)
                                           .Polyline16({{0, 10}, {96, 10}})
                                           .Finish()),
                            true);
    TFlashShape& S = *Placed<TFlashShape>(*RootLayer(M.Canvas())).front();
    TSWFLineStyleList Lines = S.LineStyles();
    const TSWFShapeRecordList Out = S.OutputRecords(Lines);
    std::vector<int32_t> Drawn, Moves;
    // Pen tracks the absolute x in twips, advanced by each edge's DeltaX. A move after the first
    // edge is recorded as the gap between the pen and the move target, which skips the initial
    // move to the line's start.
    int32_t Pen = 0;
    for (const auto& R : Out) {
        if (auto* E = dynamic_cast<const TSWFStraightEdgeRecord*>(R.get())) {
            Drawn.push_back(E->DeltaX);
            Pen += E->DeltaX;
        }
        if (auto* Sc = dynamic_cast<const TSWFStyleChangeRecord*>(R.get());
            Sc && Sc->StateMoveTo && !Drawn.empty())
            Moves.push_back(Sc->MoveDeltaX - Pen), Pen = Sc->MoveDeltaX;
    }
    // Four pieces of 360 twips (18 px) plus four gaps of 120 twips (6 px) add up to 1920 twips,
    // the full 96 pixels of the line.
    EXPECT_EQ(Drawn, (std::vector<int32_t>{360, 360, 360, 360}));
    EXPECT_EQ(Moves, (std::vector<int32_t>{120, 120, 120, 120}));
}

// Each DrawMetafile call replaces RootSprite with a new sprite, and the earlier sprite keeps its
// own layer and shape.
TEST(MetafileCanvasTest, EachDrawingHasASpriteOfItsOwn) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    const TMetafile File = MetafileOf(RedRectangleEMF());
    M.Canvas().DrawMetafile({0, 0, 100, 100}, File, true);
    TFlashSprite* First = M.Canvas().RootSprite();
    M.Canvas().DrawMetafile({0, 0, 50, 50}, File, true);
    TFlashSprite* Second = M.Canvas().RootSprite();
    EXPECT_NE(First, Second);
    EXPECT_EQ(M.Canvas().RootSprite(), Second);
    EXPECT_EQ(Placed<TFlashShape>(*Placed<TFlashSprite>(*First).front()).size(), 1u);
    EXPECT_EQ(Placed<TFlashShape>(*Placed<TFlashSprite>(*Second).front()).size(), 1u);
    // A drawing with nothing to draw adds nothing.
    const size_t Before = M.ObjectList().Count();
    // This metafile only creates a pen and draws nothing, so the movie's object list must not
    // grow.
    M.Canvas().DrawMetafile({0, 0, 50, 50}, MetafileOf(TEMFFile().Pen(1, 0, 1, 0).Finish()), true);
    EXPECT_EQ(M.ObjectList().Count(), Before);
}

TEST(MetafileCanvasTest, DrawingBeyondTheCharacterIDsStopsWithAnError) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    // Only 20 character IDs remain below 0xFFFF, fewer than 40 rectangles plus their layer need,
    // so the drawing must throw ESWFError.
    M.NextCharacterID = 0xFFFF - 20;
    TEMFFile Many;
    for (int i = 0; i < 40; ++i) Many.Rectangle(i, i, i + 10, i + 10);
    EXPECT_THROW(M.Canvas().DrawMetafile({0, 0, 100, 100}, MetafileOf(Many.Finish()), true), ESWFError);
    EXPECT_GE(M.NextCharacterID, 0xFFFF - 20);  // no ID was given twice
}

// Records use the standard WMF numbers, and their parameters are in reverse order: the rectangle's
// {300, 600, 0, 0} is bottom, right, top, left. The window is 600 × 300 units inside a 96 × 48
// pixel box.
TEST(MetafileCanvasTest, WMFIsScaledBackToTheSizeOfItsBox) {
    // A box of 1440 x 720 units of 1/1440 inch is 96 x 48 pixels; its window has other units.
    const std::vector<uint8_t> WMF = TWMFFile(1440, 720, 1440)
                                         .Record(0x020B, {0, 0})           // SETWINDOWORG
                                         .Record(0x020C, {300, 600})       // SETWINDOWEXT y, x
                                         .Record(0x02FC, {0, 0xFF, 0, 0})  // a red brush
                                         .Record(0x012D, {0})
                                         .Record(0x041B, {300, 600, 0, 0})  // RECTANGLE over the whole window
                                         .Finish();
    const TMetafile File = MetafileOf(WMF, "drawing.wmf");
    EXPECT_TRUE(File.IsWMF());
    EXPECT_EQ(File.Width(), 96);
    EXPECT_EQ(File.Height(), 48);
    TFlashMovie M(0, 0, 200, 200, 12, true);
    M.Canvas().DrawMetafile({0, 0, File.Width(), File.Height()}, File, false);
    TFlashPlaceObject* Layer = Placements(*M.Canvas().RootSprite()).front();
    TFlashShape& S = *Placed<TFlashShape>(*RootLayer(M.Canvas())).front();
    // A placement without a scale counts as 1. Multiplying the shape's twip bounds by the scale
    // and dividing by 20 gives its drawn size in pixels.
    const double SX = Layer->Record().Matrix().HasScale ? Layer->Record().Matrix().GetScaleX() : 1.0;
    const double SY = Layer->Record().Matrix().HasScale ? Layer->Record().Matrix().GetScaleY() : 1.0;
    EXPECT_NEAR(S.Bounds().Width() * SX / 20, 96, 1);
    EXPECT_NEAR(S.Bounds().Height() * SY / 20, 48, 1);
}

// Each raster operation maps to a placement blend mode, with SRCCOPY giving none. The movie starts
// at version 6, and building it raises the version to 8 only when a blend mode was used.
TEST(MetafileCanvasTest, RasterOperationsOfBitmapsBecomeBlendModes) {
    constexpr uint32_t SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086,
                       SRCINVERT = 0x00660046;
    struct Case {
        uint32_t Rop;
        uint8_t Blend;
        int Version;
    } Cases[] = {{SRCCOPY, 0, 6}, {SRCAND, 6, 8}, {SRCPAINT, 5, 8}, {SRCINVERT, 7, 8}};
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        M.SetVersion(6);
        M.Canvas().DrawMetafile(
            {0, 0, 100, 100},
            MetafileOf(TEMFFile().StretchDIBits(10, 10, 40, 20, C.Rop, 4, 2, 0x00FF00).Finish()), true);
        const auto Places = Placements(*RootLayer(M.Canvas()));
        ASSERT_EQ(Places.size(), 1u);
        EXPECT_EQ(Places[0]->Record().BlendMode, C.Blend == 0 ? 0 : C.Blend) << std::hex << C.Rop;
        EXPECT_EQ(M.Images().Count(), 1u);
        BuiltFile(M);
        EXPECT_EQ(M.Version(), C.Version) << std::hex << C.Rop;
    }
}

// A negative destination width or height mirrors the bitmap through a scale of -1 on that axis.
// Positive sizes give a scale of 1 or no scale at all.
TEST(MetafileCanvasTest, MirroredStretchDIBitsIsScaledByMinusOne) {
    struct Case {
        int32_t W, H;
        float ScaleX, ScaleY;
    } Cases[] = {{-40, 20, -1, 1}, {40, -20, 1, -1}, {40, 20, 1, 1}};
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        M.Canvas().DrawMetafile(
            {0, 0, 100, 100},
            MetafileOf(TEMFFile().StretchDIBits(50, 50, C.W, C.H, 0x00CC0020, 4, 2, 0xFF).Finish()), true);
        TFlashPlaceObject* P = Placements(*RootLayer(M.Canvas())).front();
        const TSWFMatrix& Matrix = P->Record().Matrix();
        EXPECT_FLOAT_EQ(Matrix.HasScale ? Matrix.GetScaleX() : 1.0f, C.ScaleX) << C.W;
        EXPECT_FLOAT_EQ(Matrix.HasScale ? Matrix.GetScaleY() : 1.0f, C.ScaleY) << C.H;
    }
}

// The same EMF is drawn twice, so four texts share one embedded font. The font holds each
// character of "ABBA" and "CAB" only once, giving A, B and C.
TEST(MetafileCanvasTest, TextsShareOneEmbeddedFontWithOnlyTheirCharacters) {
    TFlashMovie M(0, 0, 200, 100, 12, true);
    const std::vector<uint8_t> EMF = TEMFFile(200, 100)
                                         .Font(1, 20, 400, u"Arial")
                                         .Select(1)
                                         .Text(10, 10, u"ABBA")
                                         .Text(10, 50, u"CAB", {30, 30, 30})
                                         .Finish();
    M.Canvas().DrawMetafile({0, 0, 200, 100}, MetafileOf(EMF), true);
    M.Canvas().DrawMetafile({0, 0, 200, 100}, MetafileOf(EMF), true);
    ASSERT_EQ(M.Fonts().Count(), 1u);
    TFlashFont& F = *M.Fonts().Item(0);
    EXPECT_FALSE(F.DeviceFont);
    std::u16string Codes;
    for (const TFlashChar& C : F.Chars()) Codes.push_back(C.Code);
    EXPECT_EQ(Codes, u"ABC");
    EXPECT_EQ(M.Texts().Count(), 4u);
    // The spaced text keeps the spacing of the record (30 pixels), the other the font's own advances.
    EXPECT_EQ(M.Texts().Item(1)->Advances, (std::vector<int32_t>{600, 600, 600}));
    EXPECT_TRUE(M.Texts().Item(0)->Advances.empty());
    const TBytes File = BuiltFile(M);
    const auto Codes2 = ParsedCodes(File);
    // Tag 48 is DefineFont2 and tag 11 is DefineText. The font's three glyphs are read back from
    // the built file, and the first one has an outline.
    EXPECT_EQ(CountOf(Codes2, 48), 1);  // one DefineFont2
    EXPECT_EQ(CountOf(Codes2, 11), 4);  // four DefineText
    auto R = ReadBack(File);
    for (const auto& Tag : R->TagList)
        if (auto* D = dynamic_cast<TSWFDefineFont2*>(Tag->SWFObject)) {
            EXPECT_EQ(D->GlyphShapeTable.size(), 3u);
            EXPECT_EQ(D->FontName, "Arial");
            EXPECT_FALSE(D->GlyphShapeTable[0].Empty());
        }
}

// The clip rectangle puts a mask and a content sprite inside one sprite under the layer. The mask
// clips up to depth 2, where the content sprite holds the rectangle's one shape.
TEST(MetafileCanvasTest, ClipRectangleOpensAMaskedLayer) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    M.Canvas().DrawMetafile({0, 0, 100, 100},
                            MetafileOf(TEMFFile()
                                           .Record(emr::INTERSECTCLIPRECT, {10, 10, 50, 50})
                                           .Brush(1, 0, 0xFF0000)
                                           .Select(1)
                                           .Rectangle(0, 0, 90, 90)
                                           .Finish()),
                            true);
    // The layer holds a pair: the mask at depth 1 clipping depth 2, the content layer with the rectangle.
    const auto Pairs = Placed<TFlashSprite>(*RootLayer(M.Canvas()));
    ASSERT_EQ(Pairs.size(), 1u);
    const auto Inner = Placements(*Pairs[0]);
    ASSERT_EQ(Inner.size(), 2u);
    EXPECT_EQ(Inner[0]->Record().ClipDepth(), 2);
    auto* Content = dynamic_cast<TFlashSprite*>(Inner[1]->Character());
    ASSERT_NE(Content, nullptr);
    EXPECT_EQ(Placed<TFlashShape>(*Content).size(), 1u);
}

// Renders a saved 200 × 100 EMF into a 100 × 100 limit, and the aspect ratio is kept, giving 100 ×
// 50. The brush colour 0x0000FF is a Windows COLORREF (0x00BBGGRR), so it shows as red.
TEST(MetafilePainterTest, DrawMetafileFitsTheDrawingKeepingItsShape) {
    const std::string File = ::testing::TempDir() + "red-rectangle.emf";
    const std::vector<uint8_t> EMF =
        TEMFFile(200, 100).Brush(1, 0, 0x0000FF).Select(1).Rectangle(0, 0, 200, 100).Finish();
    TMemoryStream(std::vector<uint8_t>(EMF)).SaveToFile(File);
    const QImage Picture = DrawMetafile(File, 100, 100);
    EXPECT_EQ(Picture.width(), 100);
    EXPECT_EQ(Picture.height(), 50);
    EXPECT_EQ(Picture.pixelColor(50, 25), QColor(255, 0, 0));
    // A missing file must throw ESWFError, and its message must name the file. Reaching FAIL means
    // nothing was thrown.
    try {
        DrawMetafile(::testing::TempDir() + "no-such-drawing.emf", 10, 10);
        FAIL() << "a missing file draws nothing";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find("no-such-drawing.emf"), std::string::npos) << E.what();
    }
}

}  // namespace

namespace {

// A 2 × 2 opaque red picture is drawn at constant alpha 128. The colour channels keep a multiplier
// of 256, and only the alpha multiplier changes: 128 × 256 / 255 ≈ 128.5, which rounds to 129.
TEST(MetafileCanvasTest, APictureAtHalfItsConstantAlphaKeepsItsColours) {
    std::vector<uint32_t> Icon(4, 0xFFFF0000);
    TFlashMovie M(0, 0, 100, 100, 12, true);
    const TMetafile File = MetafileOf(
        TEMFFile()
            .Raw(emr::ALPHABLEND, classdrawing::AlphaBlendBody(10, 10, 40, 40, 128, false, 2, 2, Icon))
            .Finish());
    M.Canvas().DrawMetafile({0, 0, 100, 100}, File, true);
    const auto Places = Placements(*RootLayer(M.Canvas()));
    ASSERT_EQ(Places.size(), 1u);
    const TSWFColorTransform& C = Places[0]->ColorTransform();
    EXPECT_EQ((std::array<int32_t, 4>{C.RedMult, C.GreenMult, C.BlueMult, C.AlphaMult}),
              (std::array<int32_t, 4>{256, 256, 256, 129}));  // 128 / 255 of 256
}

}  // namespace
