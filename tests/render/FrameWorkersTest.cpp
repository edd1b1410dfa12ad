/*
 * Checks that TFrameWorkers, which draws a show's frames with several workers, hands back exactly
 * the frames a single TStageRenderer draws, in order, whether as pictures or as converted YUV.
 * Each test first renders the expected frames alone over a 25 fps TVideoClock, then takes the same
 * count from the workers with Next(). Next() throws std::logic_error once every frame is taken.
 * Workers destroyed early, or whose artwork fails, must still end, and the failure must reach the
 * caller.
 */
#include "FrameWorkers.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <stdexcept>

#include "RenderFixture.h"

using namespace rendertest;

namespace {

// A picture whose every pixel tells where it is: a gradient with a dark block.
std::string Textured(TTempPictures& Files, const std::string& Name, QColor Colour) {
    // The same 160 x 120 as the stage every test renders to; the gradient makes each pixel differ,
    // so a misplaced or wrong frame changes the compared pixels.
    QImage Image(160, 120, QImage::Format_RGB32);
    QPainter P(&Image);
    QLinearGradient G(0, 0, 160, 120);
    G.setColorAt(0, Colour);
    G.setColorAt(1, Colour.lighter(170));
    P.fillRect(Image.rect(), G);
    // The dark block breaks the gradient's symmetry, so a turn or scale shows in the pixels.
    P.fillRect(QRect(10, 10, 50, 40), QColor(20, 20, 20));
    P.end();
    return Files.Save(Name, Image);
}

// A show of moves, fades, a turn, tints, reveal effects and stills between them, 6 s in all.
class FrameWorkersTest : public ::testing::Test {
  protected:
    TTempPictures Files;
    TTestShow Show;
    std::unique_ptr<TShowTimeline> Timeline;
    std::unique_ptr<TFileArtwork> Artwork;

    void SetUp() override {
        const std::string Red = Textured(Files, "red", QColor(200, 30, 30)),
                          Blue = Textured(Files, "blue", QColor(30, 30, 200)),
                          Green = Textured(Files, "green", QColor(30, 160, 30));
        // Slide 0 holds from 0 to 1000 ms; the next slides move, fade, turn, mosaic, tint and
        // clock-reveal in turn, with gaps (1800–2500, 3200–3500 ms) that give still frames.
        Show.Add({Red}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
        TSSConditionActions* In = Show.Add({Red, Blue}).AddAction(0, 2, 1000, 800, 0, 0);
        In->AddAlpha(0, 100);
        In->AddPosition(80, 0, 0, 0);
        TSSConditionActions* Turn = Show.Add({Green}).AddAction(0, 3, 2500, 700, 0, 0);
        Turn->AddRotation(0, 180);
        Turn->AddScale(20, 20, 100, 100);
        Show.Add({Blue}).AddAction(0, 4, 3500, 600, 0, 0)->AddMosaic(4, 3, 1, 0);
        Show.Add({Red}).AddAction(0, 5, 4300, 500, 0, 0)->AddColorOffset(0, 0, 0, -200, 100, 0);
        Show.Add({Green}).AddAction(0, 6, 4800, 400, 0, 0)->AddClock(1, 0);
        // The 800 ms is added after the last action ends: 4800 + 400 + 800 = 6000 ms.
        Timeline = std::make_unique<TShowTimeline>(Show.Slides, TSSSoundList{}, 800, TShowEnding{});
        Artwork = std::make_unique<TFileArtwork>(Show.Pictures);
    }
};

TEST_F(FrameWorkersTest, EveryNumberOfWorkersGivesTheSingleRenderersFramesInTheirOrder) {
    // 6000 ms at 25 fps: 150 frames.
    const TVideoClock Clock(Timeline->Total(), Timeline->Ending(), 25);
    ASSERT_GT(Clock.FrameCount(), 100);
    struct TExpected {
        QImage Picture;
        bool Changed;
    };
    std::vector<TExpected> Expected;
    TStageRenderer Alone(*Timeline, *Artwork, 160, 120, QColor(0, 0, 0));
    int Still = 0;
    for (int64_t F = 0; F < Clock.FrameCount(); ++F) {
        bool Changed = true;
        // Changed starts true and comes back false for a still, a frame that repeats the one
        // before.
        Expected.push_back({Alone.Frame(Clock.ShowTime(F), &Changed).copy(), Changed});
        Still += !Changed;
    }
    // Requiring both stills and motion makes the comparison cover both kinds of frame.
    ASSERT_GT(Still, 10) << "the show has stills";
    ASSERT_LT(Still, Clock.FrameCount() - 50) << "and motion";

    for (const int Workers : {1, 2, 3, 5}) {
        TFrameWorkers Frames(*Timeline, *Artwork, 160, 120, QColor(0, 0, 0), Clock, Workers);
        EXPECT_EQ(Frames.Workers(), Workers);
        for (int64_t F = 0; F < Clock.FrameCount(); ++F) {
            const TFrameWorkers::TFrame Got = Frames.Next();
            const TExpected& Want = Expected[static_cast<size_t>(F)];
            ASSERT_EQ(Got.Changed, Want.Changed) << Workers << " workers, frame " << F;
            ASSERT_TRUE(Got.Picture == Want.Picture) << Workers << " workers, frame " << F;
        }
        // Past the last frame, Next refuses rather than returning anything.
        EXPECT_THROW(Frames.Next(), std::logic_error);
    }
}

TEST_F(FrameWorkersTest, WorkersStoppedEarlyOrFailingEndWithoutHanging) {
    const TVideoClock Clock(Timeline->Total(), Timeline->Ending(), 25);
    {
        // Only two frames are taken, so the second worker has drawn ahead; the block passes only
        // if destruction returns.
        TFrameWorkers Frames(*Timeline, *Artwork, 160, 120, QColor(0, 0, 0), Clock, 2);
        Frames.Next();
        Frames.Next();
    }  // stopped with frames drawn ahead and workers waiting for room

    // An artwork that fails for the fourth slide: the failure reaches the one taking the frames.
    struct TFailing : TSlideArtwork {
        TFileArtwork& Real;
        explicit TFailing(TFileArtwork& R) : Real(R) {}
        QSize Size(int32_t Slide) override { return Real.Size(Slide); }
        std::vector<QImage> Pictures(int32_t Slide) override {
            if (Slide == 3) throw std::runtime_error("out of pictures");
            return Real.Pictures(Slide);
        }
    } Failing(*Artwork);
    for (const int Workers : {1, 2}) {
        TFrameWorkers Frames(*Timeline, Failing, 160, 120, QColor(0, 0, 0), Clock, Workers);
        try {
            for (int64_t F = 0; F < Clock.FrameCount(); ++F) Frames.Next();
            // Reached only if every frame came back without the failure surfacing.
            ADD_FAILURE() << Workers << " workers: no failure";
        } catch (const std::runtime_error& E) {
            EXPECT_STREQ(E.what(), "out of pictures");
        }
    }
}

}  // namespace

TEST_F(FrameWorkersTest, ConvertedFramesAreTheSingleRenderersFramesConvertedWhateverTheWorkers) {
    const TVideoClock Clock(Timeline->Total(), Timeline->Ending(), 25);
    std::vector<TYuvPicture> Expected;
    std::vector<bool> Changes;
    TStageRenderer Alone(*Timeline, *Artwork, 160, 120, QColor(0, 0, 0));
    TYuvConverter Convert(160, 120);
    for (int64_t F = 0; F < Clock.FrameCount(); ++F) {
        bool Changed = true;
        Expected.emplace_back();
        Convert.Convert(Alone.Frame(Clock.ShowTime(F), &Changed), Expected.back());
        Changes.push_back(Changed);
    }
    // 4:2:0 YUV: a full 19200-byte luma plane plus two 4800-byte chroma planes, 28800 bytes.
    ASSERT_EQ(Expected.front().Bytes.size(), 160u * 120 * 3 / 2);

    for (const int Workers : {1, 2, 3}) {
        TFrameWorkers Frames(*Timeline, *Artwork, 160, 120, QColor(0, 0, 0), Clock, Workers,
                             TFrameWorkers::TKind::Yuv);
        const TYuvPicture* Before = nullptr;
        // A frame someone still holds is not converted into again, while the others are.
        std::shared_ptr<const TYuvPicture> Held;
        size_t HeldAt = 0;
        for (int64_t F = 0; F < Clock.FrameCount(); ++F) {
            const auto At = static_cast<size_t>(F);
            const TFrameWorkers::TFrame Got = Frames.Next();
            ASSERT_TRUE(Got.Yuv) << Workers << " workers, frame " << F;
            EXPECT_TRUE(Got.Picture.isNull());
            ASSERT_EQ(Got.Changed, Changes[At]) << Workers << " workers, frame " << F;
            ASSERT_TRUE(*Got.Yuv == Expected[At]) << Workers << " workers, frame " << F;
            if (!Got.Changed) {
                // A still is handed out as the very same shared picture as the frame before, not a
                // new conversion.
                EXPECT_EQ(Got.Yuv.get(), Before) << "a still is the frame before";
            }
            if (!Held && Got.Changed && F > 10) Held = Got.Yuv, HeldAt = At;
            Before = Got.Yuv.get();
        }
        ASSERT_TRUE(Held);
        EXPECT_TRUE(*Held == Expected[HeldAt]) << Workers << " workers";
    }
}
