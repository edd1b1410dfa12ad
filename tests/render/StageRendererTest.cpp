/*
 * Renders small shows built with TTestShow onto a 100 x 80 stage and checks chosen pixels of
 * frames at chosen times. It also tests the colour-offset helper and the reveal masks apart from
 * any show. The fixture's Render builds the timeline from the show's slides, the artwork from its
 * pictures and the renderer from both, so it must be called after every slide and picture is
 * added. Pixel checks go through Near with a small slack, so the expected colours below are worked
 * out by hand from alpha and offsets and rounded.
 */
#include "../builder/MetafileFixtures.h"
#include "RenderFixture.h"
#include "RevealMask.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <fstream>

using namespace rendertest;

namespace {

const QColor Red(255, 0, 0), Blue(0, 0, 255), Grey(128, 128, 128), Green(0, 160, 0);

// Each test adds its slides to Show and then calls Render; the members keep what the renderer is
// built from for the rest of the test.
class StageRendererTest : public ::testing::Test {
  protected:
    TTempPictures Files;
    TTestShow Show;
    std::unique_ptr<TShowTimeline> Timeline;
    std::unique_ptr<TFileArtwork> Artwork;
    // Declared after the timeline and artwork it is made from, so it is destroyed before them when
    // the fixture goes.
    std::unique_ptr<TStageRenderer> Renderer;

    // Builds a fresh timeline, artwork and renderer on each call and returns the renderer;
    // EndDuration and Background go unchanged to the timeline and the renderer, and the stage is
    // always 100 x 80.
    TStageRenderer& Render(double EndDuration = 1000, QColor Background = Grey) {
        Timeline = std::make_unique<TShowTimeline>(Show.Slides, TSSSoundList{}, EndDuration, TShowEnding{});
        Artwork = std::make_unique<TFileArtwork>(Show.Pictures);
        Renderer = std::make_unique<TStageRenderer>(*Timeline, *Artwork, 100, 80, Background);
        return *Renderer;
    }
};

TEST_F(StageRendererTest, FadesMovesAndTintsAsTheProperties) {
    const std::string A = Files.Solid("a", 100, 80, Red), B = Files.Solid("b", 100, 80, Blue);
    // The first slide is shown from 0 ms, fixed at the stage's corner, so it lies red under
    // everything that follows.
    Show.Add({A}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    // B fades in and slides from x = 50 to 0 over 1000 to 2000 ms, so at 1500 ms it is half way on
    // both.
    TSSConditionActions* In = Show.Add({B}).AddAction(0, 2, 1000, 1000, 0, 0);
    In->AddAlpha(0, 100);
    In->AddPosition(50, 0, 0, 0);
    // A again, with offsets that run from 0, 0, 0 at 3000 ms to -255, +255, 0 at 4000 ms: the
    // first three arguments are the start, the last three the end.
    Show.Add({A}).AddAction(0, 3, 3000, 1000, 0, 0)->AddColorOffset(0, 0, 0, -255, 255, 0);
    TStageRenderer& R = Render();

    QImage F = R.Frame(500);
    EXPECT_TRUE(Near(PixelAt(F, 10, 10), Red));
    F = R.Frame(1500);  // B half in, half faded, from x = 25
    EXPECT_TRUE(Near(PixelAt(F, 10, 10), Red));
    // Blue at half alpha over red: 255 * 0.5 rounds to 128 for red and 127 for blue, with 3 of
    // slack for the rounding.
    EXPECT_TRUE(Near(PixelAt(F, 60, 10), QColor(128, 0, 127), 3)) << PixelAt(F, 60, 10).name().toStdString();
    // Past 2000 ms B has ended its action opaque and at x = 0, so it covers the red slide
    // everywhere.
    F = R.Frame(2500);
    EXPECT_TRUE(Near(PixelAt(F, 10, 10), Blue));
    F = R.Frame(3500);  // half way to red - 255, green + 255: (128, 127, 0)
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), QColor(128, 127, 0))) << PixelAt(F, 50, 40).name().toStdString();
}

TEST_F(StageRendererTest, TurnsAroundTheCentreAndShowsTheBackgroundAroundIt) {
    const std::string A = Files.Solid("a", 100, 80, Red);
    TSSConditionActions* Turn = Show.Add({A}).AddAction(0, 1, 0, 1000, 0, 0);
    // Turns from 0 to 90 degrees and scales from 100 % to 50 % each way over the first second, so
    // at 1000 ms the 100 x 80 slide is 50 x 40 before its quarter turn.
    Turn->AddRotation(0, 90);
    Turn->AddScale(100, 100, 50, 50);
    TStageRenderer& R = Render(1000, Green);
    const QImage F = R.Frame(1000);  // a 40 x 50 red box standing in the middle, turned a quarter
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), Red));
    EXPECT_TRUE(Near(PixelAt(F, 50, 20), Red));    // 25 above the middle: inside the turned height of 50
    EXPECT_TRUE(Near(PixelAt(F, 25, 40), Green));  // 25 left: outside the turned width of 40
    // A corner far from the turned box shows the green background given to Render.
    EXPECT_TRUE(Near(PixelAt(F, 2, 2), Green));
}

TEST_F(StageRendererTest, RevealEffectsClipTheSlideToTheirMask) {
    const std::string A = Files.Solid("a", 100, 80, Red), B = Files.Solid("b", 100, 80, Blue);
    Show.Add({A}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    // The zoom reveal without a hole grows from the middle of the stage.
    Show.Add({B}).AddAction(0, 2, 1000, 1000, 0, 0)->AddZoom(0, 0, 0);
    // Differs from the zoom before only in its second argument, which gives the reveal the hole
    // seen at 3750 ms.
    Show.Add({A}).AddAction(0, 3, 3000, 1000, 0, 0)->AddZoom(0, 1, 0);
    TStageRenderer& R = Render();
    QImage F = R.Frame(1250);  // the square grown to half the stage each way: from 25,20 to 75,60
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), Blue));
    EXPECT_TRUE(Near(PixelAt(F, 30, 25), Blue));
    // (10, 10) lies outside the grown square, so the red slide below shows there.
    EXPECT_TRUE(Near(PixelAt(F, 10, 10), Red));
    F = R.Frame(3750);  // with a hole: the outside closes in, the middle still shows what is below
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), Blue));
    // The blue slide covers the whole stage by now, so red in the corner can only come from the
    // third slide's closing outside.
    EXPECT_TRUE(Near(PixelAt(F, 2, 2), Red));
    F = R.Frame(4000);
    // At the end of its action the hole is gone and the third slide covers the middle too.
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), Red));
}

TEST_F(StageRendererTest, TheClickAreaUnderASlideShowsOnlyWhileItIsTranslucent) {
    const std::string Under = Files.Solid("under", 100, 80, Green), A = Files.Solid("a", 100, 80, Red);
    // One slide of two pictures, green drawn first and red over it, fading in over the first
    // second on a black stage.
    Show.Add({Under, A}).AddAction(0, 1, 0, 1000, 0, 0)->AddAlpha(0, 100);
    TStageRenderer& R = Render(1000, QColor(0, 0, 0));
    // Each picture of the slide takes the slide's alpha: at 50 % the green below and the red above mix.
    QImage F = R.Frame(500);
    // Green at 50 % over black gives 0, 80, 0; red at 50 % over that gives 128, 40, 0.
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), QColor(128, 40, 0), 3)) << PixelAt(F, 50, 40).name().toStdString();
    F = R.Frame(1000);
    // Once opaque, the red picture hides the green one completely.
    EXPECT_TRUE(Near(PixelAt(F, 50, 40), Red));
}

TEST_F(StageRendererTest, TheBackgroundComesBackWhereTheSlideUnderAllNoLongerCovers) {
    // The stage's background is left undrawn under an opaque slide that covers it all; a frame drawn after
    // one that was covered shows it again wherever the lowest slide has moved, shrunk or faded away.
    const std::string A = Files.Solid("a", 100, 80, Red);
    TSSObject& Slide = Show.Add({A});
    // Moves from x = 0 to x = 50 over the first second, leaving the left 50 columns to the
    // background.
    Slide.AddAction(0, 1, 0, 1000, 0, 0)->AddPosition(0, 0, 50, 0);
    TSSConditionActions* Shrink = Slide.AddAction(0, 1, 1000, 1000, 0, 0);
    // Then back to x = 0 while shrinking to half size each way, so at 2000 ms the corners lie
    // outside it.
    Shrink->AddPosition(50, 0, 0, 0);
    Shrink->AddScale(100, 100, 50, 50);
    // Finally fades from 100 to 50 %: at 3000 ms the half-size slide in the middle is half red
    // over green, 128, 80, 0, and the corner is still bare background.
    Slide.AddAction(0, 1, 2000, 1000, 0, 0)->AddAlpha(100, 50);
    TStageRenderer& R = Render(1000, Green);
    const struct {
        double T;
        int X, Y;
        QColor Colour;
    } Cases[] = {
        {1000, 2, 2, Green}, {2000, 2, 2, Green}, {3000, 2, 2, Green}, {3000, 50, 40, QColor(128, 80, 0)}};
    for (const auto& C : Cases) {
        // Frame 0 comes first each round: the slide covers the whole stage there, so the next
        // frame starts from one drawn without the background and must bring it back.
        EXPECT_TRUE(Near(PixelAt(R.Frame(0), 10, 10), Red));  // covered all over
        const QColor Got = PixelAt(R.Frame(C.T), C.X, C.Y);
        EXPECT_TRUE(Near(Got, C.Colour, 3)) << C.T << " ms: " << Got.name().toStdString();
    }
}

TEST_F(StageRendererTest, FramesThatDoNotChangeAreNotDrawnAgain) {
    const std::string A = Files.Solid("a", 100, 80, Red);
    Show.Add({A}).AddAction(0, 1, 0, 1000, 0, 0)->AddAlpha(0, 100);
    // A 1000 ms fade with 2000 ms after it, so every frame from 1000 ms on shows the same opaque
    // slide.
    TStageRenderer& R = Render(2000);
    bool Changed = false;
    R.Frame(100, &Changed);
    EXPECT_TRUE(Changed);
    R.Frame(200, &Changed);
    EXPECT_TRUE(Changed);
    R.Frame(1000, &Changed);
    EXPECT_TRUE(Changed);
    // 1500 ms shows what 1000 ms showed, so Changed is false and the image from before is handed
    // back.
    const uchar* Before = R.Frame(1500, &Changed).constBits();
    EXPECT_FALSE(Changed);
    // 2900 ms is unchanged too and returns the very same pixel buffer, not one drawn again.
    EXPECT_EQ(R.Frame(2900, &Changed).constBits(), Before);
    EXPECT_FALSE(Changed);
}

TEST_F(StageRendererTest, PicturesThatCannotBeReadAreLeftOutAndNamed) {
    const std::string Broken = (Files.Folder() / "broken.jpg").string();
    { std::ofstream(Broken) << "not a picture"; }
    Show.Add({Broken}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    TStageRenderer& R = Render(1000, Green);
    // The unreadable file leaves the slide empty, so the green background shows through.
    EXPECT_TRUE(Near(PixelAt(R.Frame(500), 50, 40), Green));
    ASSERT_EQ(Artwork->Problems().size(), 1u);
    EXPECT_NE(Artwork->Problems()[0].find("broken.jpg"), std::string::npos);
}

TEST_F(StageRendererTest, DrawingsLieOnWhitePaperOfTheirSizeAsInTheMovie) {
    // A 60 x 40 drawing of one black line across its middle, on a grey stage of 100 x 80.
    const std::string Drawing = (Files.Folder() / "line.emf").string();
    // The drawing's bytes are built in memory by the metafile fixture and saved where the slide's
    // picture list can point to it.
    TMemoryStream(TEMFFile(60, 40).Pen(1, 0, 4, 0x000000).Select(1).Polyline16({{0, 20}, {60, 20}}).Finish())
        .SaveToFile(Drawing);
    // The slide starts with no pictures; the drawing is appended with its drawn size, 60 x 40,
    // which sets the extent of its white paper.
    Show.Add({}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    Show.Pictures.back().push_back({Drawing, QSize(60, 40)});
    TStageRenderer& R = Render(1000, Grey);
    const QImage F = R.Frame(500);
    // 40 of slack allows for smoothing along the line's edges.
    EXPECT_TRUE(Near(PixelAt(F, 30, 20), Qt::black, 40));
    EXPECT_TRUE(Near(PixelAt(F, 30, 5), Qt::white)) << "the paper above the line";
    EXPECT_TRUE(Near(PixelAt(F, 55, 35), Qt::white)) << "the paper's corner";
    EXPECT_TRUE(Near(PixelAt(F, 70, 20), Grey)) << "the stage beside it";
    EXPECT_TRUE(Near(PixelAt(F, 30, 60), Grey)) << "the stage below it";
    EXPECT_TRUE(Artwork->Problems().empty());
}

// The share of the stage a mask covers, counted on a grid of pixel centres.
double Coverage(const QPainterPath& Mask, int W, int H) {
    // Grayscale from black; QPainter fills without antialiasing unless asked, so each pixel ends
    // up either on or off.
    QImage Image(W, H, QImage::Format_Grayscale8);
    Image.fill(0);
    QPainter P(&Image);
    P.fillPath(Mask, Qt::white);
    // Ending the painter before reading pixels makes sure every fill has reached the image.
    P.end();
    int64_t On = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) On += Image.pixelColor(X, Y).value() > 127;
    // On a 200 x 100 stage, 6000 pixels on gives 0.3.
    return static_cast<double>(On) / (W * H);
}

TEST(ColourOffsets, AddedIntoAKeptPictureAsIntoANewOneWhileNoOneElseHoldsIt) {
    // An opaque picture of a moving photo's copy (drawn at half its pixels) and a translucent one.
    QImage Opaque(40, 30, QImage::Format_RGB32), Translucent(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            // Opaque channels stay within 0 to 250 over 40 x 30; the translucent picture's alpha
            // rises with X from 40 to 235 and is stored premultiplied, as its format requires.
            Opaque.setPixel(X, Y, qRgb(X * 6, Y * 8, 250 - X * 3));
            Translucent.setPixel(X, Y, qPremultiply(qRgba(X * 6, Y * 8, 100, 40 + X * 5)));
        }
    Opaque.setDevicePixelRatio(2);
    const struct { int R, G, B; } Offsets[] = {{-200, 30, 255}, {10, -10, 0}, {255, 255, -255}};
    // Kept carries over from call to call, as a caller would keep one between frames; Held takes a
    // second reference to each result.
    for (const QImage& Picture : {Opaque, Translucent}) {
        QImage Kept, Held;
        for (const auto& O : Offsets) {
            // The plain overload gives the expected picture; the one taking Kept must return Kept
            // itself, holding the same pixels.
            const QImage Want = WithColourOffsets(Picture, O.R, O.G, O.B);
            const QImage& Got = WithColourOffsets(Picture, O.R, O.G, O.B, Kept);
            EXPECT_EQ(&Got, &Kept);
            EXPECT_TRUE(Got == Want) << O.R << " " << O.G << " " << O.B;
            EXPECT_EQ(Got.devicePixelRatio(), Picture.devicePixelRatio());
            // Held still shares the previous result's pixels, so putting the next offsets into
            // Kept must leave them as they were.
            if (!Held.isNull()) {
                EXPECT_FALSE(Held == Got) << "a picture held elsewhere keeps its colours";
            }
            Held = Got;
        }
        // After the loop Held is the last result, the one for offsets 255, 255, -255.
        EXPECT_TRUE(Held == WithColourOffsets(Picture, 255, 255, -255));
    }
}

TEST(ColourOffsets, EachChannelGetsItsOwnOffsetKeptWithin0To255AtEveryWidth) {
    // Widths around the 4 pixels handled at a time, opaque and translucent.
    const struct { int R, G, B; } Offsets[] = {{-200, 30, 255}, {40, -90, 0}, {255, -255, 7}};
    // Widths below, at and above a block of 4, and 37, which leaves one pixel over after nine
    // blocks.
    for (const int Width : {1, 3, 4, 5, 37})
        for (const QImage::Format Format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
            QImage Picture(Width, 3, Format);
            for (int Y = 0; Y < 3; ++Y)
                for (int X = 0; X < Width; ++X)
                    Picture.setPixel(X, Y,
                                     qRgba(X * 7 + Y * 60, 255 - X * 6, (X * 40 + Y) & 255, 255 - X * 5));
            for (const auto& O : Offsets) {
                // Converted back to the input format so pixels are compared like with like.
                const QImage Got = WithColourOffsets(Picture, O.R, O.G, O.B).convertToFormat(Format);
                for (int Y = 0; Y < 3; ++Y)
                    for (int X = 0; X < Width; ++X) {
                        const QRgb In = Picture.pixel(X, Y), Out = Got.pixel(X, Y);
                        // Each colour channel moved by its own offset and clamped, alpha
                        // untouched: red 250 with +30 gives 255, with -200 gives 50.
                        const QRgb Want =
                            qRgba(std::clamp(qRed(In) + O.R, 0, 255), std::clamp(qGreen(In) + O.G, 0, 255),
                                  std::clamp(qBlue(In) + O.B, 0, 255), qAlpha(In));
                        if (Format == QImage::Format_RGB32) {
                            ASSERT_EQ(Out, Want) << Width << " wide, pixel " << X << "," << Y;
                        } else {
                            // premultiplied on the way: each channel within a step of its alpha's rounding
                            ASSERT_EQ(qAlpha(Out), qAlpha(Want));
                            ASSERT_NEAR(qRed(Out), qRed(Want), 2)
                                << Width << " wide, pixel " << X << "," << Y;
                            ASSERT_NEAR(qGreen(Out), qGreen(Want), 2)
                                << Width << " wide, pixel " << X << "," << Y;
                            ASSERT_NEAR(qBlue(Out), qBlue(Want), 2)
                                << Width << " wide, pixel " << X << "," << Y;
                        }
                    }
            }
        }
}

TEST(RevealMask, EveryEffectRevealsAsMuchAsItsShareSays) {
    TRevealEffect Mosaic;
    Mosaic.Kind = TEffectKind::Mosaic;
    Mosaic.XCount = 10, Mosaic.YCount = 10;
    // Tiles listed row by row; the band 0.29 to 0.31 expects 30 of the 100 tiles at 0.3.
    for (int J = 0; J < 10; ++J)
        for (int I = 0; I < 10; ++I) Mosaic.Order.emplace_back(I, J);
    TRevealEffect Shutter;
    Shutter.Kind = TEffectKind::Shutter;
    Shutter.Count = 8, Shutter.Angle = 45;
    TRevealEffect Clock;
    Clock.Kind = TEffectKind::Clock;
    Clock.Direction = 1;
    TRevealEffect Liquid;
    Liquid.Kind = TEffectKind::Liquid;
    Liquid.Count = 3;
    TRevealEffect Hole;
    Hole.Kind = TEffectKind::Zoom;
    Hole.Hole = 1;
    struct Case {
        const char* Name;
        const TRevealEffect& Effect;
        double P, Low, High;
    } Cases[] = {
        {"mosaic", Mosaic, 0.3, 0.29, 0.31},   {"shutter", Shutter, 0.5, 0.45, 0.55},
        {"clock", Clock, 0.25, 0.2, 0.3},      {"clock whole", Clock, 1, 0.99, 1},
        {"liquid", Liquid, 0, 0, 0},           {"liquid whole", Liquid, 1, 1, 1},
        {"hole not open", Hole, 0.5, 0, 0.01}, {"hole closing", Hole, 0.75, 0.7, 0.8},
    };
    for (const Case& C : Cases) {
        // Each mask is drawn on a 200 x 100 stage and measured with Coverage; Low and High bound
        // the share, so 0 and 0 means nothing at all is shown.
        const double Share = Coverage(RevealMask(C.Effect, C.P, 200, 100), 200, 100);
        EXPECT_GE(Share, C.Low) << C.Name;
        EXPECT_LE(Share, C.High) << C.Name;
    }
    // A quarter of a clockwise sweep from twelve o'clock uncovers the upper right.
    QImage Image(200, 100, QImage::Format_Grayscale8);
    Image.fill(0);
    QPainter P(&Image);
    P.fillPath(RevealMask(Clock, 0.25, 200, 100), Qt::white);
    P.end();
    // (150, 20) is right of the centre column at 100 and above the middle row at 50.
    EXPECT_GT(Image.pixelColor(150, 20).value(), 127);
    // The upper left is untouched by a quarter turn, so not even a smoothed edge may reach it.
    EXPECT_EQ(Image.pixelColor(50, 20).value(), 0);
}

TEST(RevealMask, ItsPiecesCoverWhatTheWholeMaskCoversWithoutOverlapping) {
    TRevealEffect Slanted, Upright, Zoom;
    // Only the angle differs between the two shutters, yet upright strips come back as one piece
    // and slanted ones as eight.
    Slanted.Kind = Upright.Kind = TEffectKind::Shutter;
    Slanted.Count = Upright.Count = 8;
    Slanted.Angle = 45, Upright.Angle = 90;
    Zoom.Kind = TEffectKind::Zoom;
    Zoom.Hole = 1;
    const struct {
        const char* Name;
        const TRevealEffect& Effect;
        double P;
        size_t Pieces;
    } Cases[] = {{"slanted strips", Slanted, 0.4, 8},
                 {"slanted strips whole", Slanted, 1, 8},
                 {"nothing yet", Slanted, 0, 0},
                 {"upright strips", Upright, 0.4, 1},
                 {"zoom's hole", Zoom, 0.5, 1}};
    for (const auto& C : Cases) {
        // The pieces are checked against the whole mask at every pixel centre of a 200 x 100
        // stage.
        const std::vector<QPainterPath> Pieces = RevealMaskPieces(C.Effect, C.P, 200, 100);
        ASSERT_EQ(Pieces.size(), C.Pieces) << C.Name;
        // Each pixel centre inside the whole mask is inside exactly one piece, and no other is in any.
        const QPainterPath Whole = RevealMask(C.Effect, C.P, 200, 100);
        for (int Y = 0; Y < 100; ++Y)
            for (int X = 0; X < 200; ++X) {
                const QPointF Centre(X + 0.5, Y + 0.5);
                int In = 0;
                for (const QPainterPath& Piece : Pieces) In += Piece.contains(Centre);
                // A centre in two pieces is an overlap; one inside the whole mask but in no piece
                // is a gap.
                ASSERT_EQ(In, Whole.contains(Centre) ? 1 : 0) << C.Name << " at " << X << "," << Y;
            }
    }
}

}  // namespace
