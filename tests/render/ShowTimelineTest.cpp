#include "../CommaLocale.h"
#include "ShowTimeline.h"
#include "StageRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TSSObject& AddSlide(TSSObjectList& Slides) {
    Slides.push_back(std::make_unique<TSSObject>());
    return *Slides.back();
}

const TShowTimeline::TSize Stage{100, 100};
auto StageSized = [](int32_t) { return Stage; };

std::vector<int32_t> Indexes(const std::vector<const TTimelineSlide*>& Seen) {
    std::vector<int32_t> Out;
    for (const auto* S : Seen) Out.push_back(S->Index);
    return Out;
}

TEST(ShowTimeline, PropertiesMoveWithEaseAndLaterActionsWin) {
    TSSObjectList Slides;
    TSSObject& S = AddSlide(Slides);
    TSSConditionActions* Move = S.AddAction(0, 1, 1000, 1000, 0, 0);
    Move->AddPosition(-100, 0, 0, 20);
    Move->AddAlpha(0, 100);
    S.AddAction(0, 1, 1500, 1000, 100, 0)->AddAlpha(50, 0);  // decelerating
    const TShowTimeline T(Slides, {}, 0, {});
    ASSERT_EQ(T.Slides().size(), 1u);
    const TTimelineSlide& Slide = T.Slides()[0];
    EXPECT_EQ(Slide.First, 1000);
    EXPECT_EQ(Slide.Last, 2500);

    struct Case {
        double Time, X, Y, Alpha;
    } Cases[] = {
        {0, 0, 0, 100},       // before any action: resting values
        {1000, -100, 0, 0},   // the start values from the start
        {1250, -75, 5, 25},   // a quarter of the way, linear
        {1500, -50, 10, 50},  // the later action takes alpha over from its start
        // Ease 1 at half time: 0.5 + 0.5 * 0.5 = 0.75 of the way from 50 to 0.
        {2000, 0, 20, 12.5},
        {9000, 0, 20, 0},  // finished actions hold their finish values
    };
    for (const Case& C : Cases) {
        const TSlideProperties P = TShowTimeline::PropertiesAt(Slide, C.Time);
        EXPECT_DOUBLE_EQ(P[spX], C.X) << C.Time;
        EXPECT_DOUBLE_EQ(P[spY], C.Y) << C.Time;
        EXPECT_DOUBLE_EQ(P[spAlpha], C.Alpha) << C.Time;
        EXPECT_DOUBLE_EQ(P[spXScale], 100) << C.Time;
    }
}

TEST(ShowTimeline, RestoredActionsLetGoWhenOverAndCentresPlaceThePoint) {
    TSSObjectList Slides;
    TSSObject& S = AddSlide(Slides);
    S.AddAction(0, 1, 0, 1000, 0, 1)->AddScale(0, 0, 200, 200);
    TSSConditionActions* Centred = S.AddAction(0, 1, 0, 10, 0, 0);
    Centred->AddFixedPosition(50, 50);
    Centred->AddCenter(50, 50);
    const TShowTimeline T(Slides, {}, 0, {});
    const TTimelineSlide& Slide = T.Slides()[0];
    EXPECT_DOUBLE_EQ(TShowTimeline::PropertiesAt(Slide, 500)[spXScale], 100);
    EXPECT_DOUBLE_EQ(TShowTimeline::PropertiesAt(Slide, 1000)[spXScale], 100);  // restored
    const TSlideProperties P = TShowTimeline::PropertiesAt(Slide, 20);
    EXPECT_TRUE(P.Centred);
    const auto O = TShowTimeline::CentreOnStage(Stage, P);
    EXPECT_DOUBLE_EQ(O.X, 50);  // the centre point itself at 50, not the corner
    EXPECT_DOUBLE_EQ(O.PX, 50);
}

TEST(ShowTimeline, UnknownAndMalformedAttributesFallBackAsThePlayerDoes) {
    TSSObjectList Slides;
    TSSObject& S = AddSlide(Slides);
    TSSConditionActions* A = S.AddAction(0, 1, 0, 100, 500, 0);  // ease clamped to 1
    A->StartAttributes = R"(x="abc" colour="5" y=" 7 " alpha="" xscale="10" )";
    A->FinishAttributes = R"(y="9" xscale="x" )";
    A->Effects = R"(<Mosaic xcount="1000" ycount="0" mode="1" out="1"/><Clock out="0" direction="1"/>)";
    const TShowTimeline T(Slides, {}, 0, {});
    const TTimelineSlide& Slide = T.Slides()[0];
    const TTimedAction& Action = Slide.Actions[0];
    EXPECT_DOUBLE_EQ(Action.Ease, 1);
    const TSlideProperties P = TShowTimeline::PropertiesAt(Slide, 100);
    EXPECT_DOUBLE_EQ(P[spX], 0);        // not a number: the resting value, kept to the finish
    EXPECT_DOUBLE_EQ(P[spY], 9);        // blanks around a number are allowed
    EXPECT_DOUBLE_EQ(P[spAlpha], 0);    // an empty text is 0
    EXPECT_DOUBLE_EQ(P[spXScale], 10);  // a finish that is no number stays at the start
    ASSERT_TRUE(Action.Effect);
    EXPECT_EQ(Action.Effect->Kind, TEffectKind::Mosaic);  // the first effect only
    EXPECT_TRUE(Action.Effect->Out);
    EXPECT_EQ(Action.Effect->XCount, 100);
    EXPECT_EQ(Action.Effect->YCount, 1);
    EXPECT_EQ(Action.Effect->Order.size(), 100u);
    // An effect going out shows all at its start, nothing at its end.
    EXPECT_FALSE(TShowTimeline::RevealAt(Slide, 0));
    EXPECT_DOUBLE_EQ(TShowTimeline::RevealAt(Slide, 25)->Share, 0.75);
    EXPECT_DOUBLE_EQ(TShowTimeline::RevealAt(Slide, 100)->Share, 0);
}

// The script's numbers read the same in the window, which runs in the user's locale, as anywhere else.
TEST(ShowTimeline, NumbersReadAsThePlayerReadsThemWhateverTheLocale) {
    const std::pair<const char*, double> Cases[] = {
        {"0.5", 0.5}, {"-12.25", -12.25}, {"+3", 3},   {" 7 ", 7},  {"1e3", 1000},
        {"0x10", 16}, {"-0x10", -16},     {"", 0},     {"2,5", -1}, {"abc", -1},
        {"1.5x", -1}, {"--1", -1},        {"+-1", -1}, {"nan", -1},
    };
    const TCommaLocale German;
    if (!German.Problem().empty()) GTEST_SKIP() << German.Problem();
    for (const auto& [Text, Value] : Cases) EXPECT_EQ(ScriptNumber(Text, -1), Value) << '"' << Text << '"';
}

TEST(ShowTimeline, MosaicOrdersAreTheTilesOnceEach) {
    for (int Mode : {0, 1, 2}) {
        TSSObjectList Slides;
        AddSlide(Slides).AddAction(0, 1, 0, 100, 0, 0)->AddMosaic(7, 5, static_cast<uint8_t>(Mode), 0);
        const TShowTimeline T(Slides, {}, 0, {});
        auto Order = T.Slides()[0].Actions[0].Effect->Order;
        ASSERT_EQ(Order.size(), 35u);
        if (Mode == 1) {
            EXPECT_EQ(Order[1], std::make_pair(1, 0)) << "row by row";
        }
        if (Mode == 2) {
            for (size_t K = 1; K < Order.size(); ++K)
                EXPECT_LE(Order[K - 1].first + Order[K - 1].second, Order[K].first + Order[K].second);
        }
        std::sort(Order.begin(), Order.end());
        EXPECT_EQ(std::unique(Order.begin(), Order.end()), Order.end()) << Mode;
    }
}

TEST(ShowTimeline, LayersAreTakenOverAndFinishedCoversHideWhatIsBelow) {
    TSSObjectList Slides;
    AddSlide(Slides);  // no actions: never shown
    AddSlide(Slides).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
    // Slide 2 fades in over slide 1 from 1000 to 2000 and then covers it.
    AddSlide(Slides).AddAction(0, 2, 1000, 1000, 0, 0)->AddAlpha(0, 100);
    // Slide 3 slides in on layer 3 from 3000 but ends half off the stage: it covers nothing.
    AddSlide(Slides).AddAction(0, 3, 3000, 1000, 0, 0)->AddPosition(100, 0, 50, 0);
    // Slide 4 takes layer 2 over at 5000.
    AddSlide(Slides).AddAction(0, 2, 5000, 10, 0, 0)->AddFixedPosition(0, 0);
    const TShowTimeline T(Slides, {}, 500, {});
    EXPECT_EQ(T.Slides().size(), 4u);
    EXPECT_DOUBLE_EQ(T.Total(), 5510);
    struct Case {
        double Time;
        std::vector<int32_t> Seen;  // latest begun first
    } Cases[] = {
        {0, {1}}, {999, {1}}, {1500, {2, 1}}, {2000, {2}}, {3500, {3, 2}}, {5000, {4, 3}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Indexes(T.VisibleAt(C.Time, 100, 100, StageSized)), C.Seen) << C.Time;
}

TEST(ShowTimeline, SoundPlaysAreInTheOrderTheyStart) {
    TSSSoundList Sounds;
    for (int I = 0; I < 2; ++I) {
        Sounds.push_back(std::make_unique<TSSSound>());
        Sounds.back()->Index = I;
    }
    Sounds[0]->AddAction(5000, 1000);
    Sounds[1]->AddAction(0, 5000);
    const TShowTimeline T({}, Sounds, 0, {});
    ASSERT_EQ(T.SoundPlays().size(), 2u);
    EXPECT_EQ(T.SoundPlays()[0].Sound, 1);
    EXPECT_EQ(T.SoundPlays()[1].Start, 5000);
    EXPECT_EQ(T.SoundPlays()[1].Duration, 1000);
}

TEST(VideoClock, RoundsLastTheFramesThePlayerTakesAndTheVideoLastsItsRounds) {
    struct Case {
        double Total;
        TShowEnding Ending;
        double Fps;
        int64_t PerRound, Frames;
    } Cases[] = {
        {1000, {}, 25, 25, 25},          // stop: one round, as long as the show
        {1000, {true, 0}, 25, 25, 25},   // endless: one round
        {1000, {false, 2}, 25, 25, 75},  // two replays: three rounds
        {1010, {}, 25, 26, 26},          // a round ends on the first frame not before the end
        {18000, {}, 1, 18, 18},          // 18 s at 1 frame a second
        {0, {}, 30, 1, 1},
    };
    for (const Case& C : Cases) {
        const TVideoClock Clock(C.Total, C.Ending, C.Fps);
        EXPECT_EQ(Clock.FramesPerRound(), C.PerRound) << C.Total;
        EXPECT_EQ(Clock.FrameCount(), C.Frames) << C.Total;
        // the last frame is the last one the player shows before the end
        EXPECT_DOUBLE_EQ(Clock.ShowTime(Clock.FrameCount() - 1), (C.PerRound - 1) * 1000 / C.Fps) << C.Total;
    }
    const TVideoClock Replayed(1000, {false, 1}, 25);
    EXPECT_DOUBLE_EQ(Replayed.ShowTime(24), 960);
    EXPECT_DOUBLE_EQ(Replayed.ShowTime(25), 0);  // the second round starts over
    EXPECT_DOUBLE_EQ(Replayed.ShowTime(26), 40);
}

// The part shown at each moment lands exactly on the area, inside the slide's placement: the corners of
// the eased part go to the area's corners moved by the placement, whose offset is kept to twips.
TEST(ShowTimeline, MotionPutsTheEasedPartOnTheAreaWithinThePlacement) {
    TSSObjectList Slides;
    TSSObject& S = AddSlide(Slides);
    S.AddAction(0, 1, 1000, 1000, 0, 0)->AddPosition(100, 0, 0, 0);  // a slide coming in from the right
    S.Motion = TSSMotion{1000, 4000, {0, 20, 160, 120}, {0, 0, 1000, 1000}, {100, 100, 800, 800}, 1};
    TSSObject& Linear = AddSlide(Slides);
    Linear.AddAction(0, 2, 0, 0, 0, 0);
    Linear.Motion = TSSMotion{0, 1000, {10, 0, 100, 100}, {167, 83, 833, 833}, {0, 83, 833, 833}, 0};
    TSSObject& Broken = AddSlide(Slides);
    Broken.AddAction(0, 3, 0, 0, 0, 0);
    Broken.Motion = TSSMotion{0, 1000, {0, 0, 100, 100}, {0, 0, 0, 0}, {0, 0, 1000, 1000}, 1};
    const TShowTimeline T(Slides, {}, 0, {});

    struct Case {
        size_t Slide;
        double Time;
        double Left, Top, Width;  // the part expected, in thousandths of the area
        double X;                 // the placement's offset
    } Cases[] = {
        {0, 0, 0, 0, 1000, 0},       // before the motion and its action: the whole area, unplaced
        {0, 1000, 0, 0, 1000, 100},  // its first moment
        {0, 1500, 4.296875, 4.296875, 991.40625, 50},  // smoothstep(1/8) = 11/256 of the way, mid transition
        {0, 3000, 50, 50, 900, 0},                     // half time, half way
        {0, 5000, 100, 100, 800, 0},                   // its last moment
        {0, 9000, 100, 100, 800, 0},                   // and after
        {1, 250, 125.25, 83, 833, 0},                  // evenly: a quarter of the way
        {1, 1000, 0, 83, 833, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Slide) + " at " + std::to_string(C.Time));
        const TTimelineSlide& Slide = *std::find_if(
            T.Slides().begin(), T.Slides().end(), [&](const auto& S) { return S.Index == int32_t(C.Slide); });
        const std::optional<TMotionPlace> M = TShowTimeline::MotionAt(Slide, C.Time);
        ASSERT_TRUE(M.has_value());
        const TSSMotion& Record = *Slide.Motion;
        const QRectF Area(Record.Area[0], Record.Area[1], Record.Area[2], Record.Area[3]);
        const QRectF Part(Area.x() + C.Left * Area.width() / 1000, Area.y() + C.Top * Area.height() / 1000,
                          C.Width * Area.width() / 1000, C.Width * Area.height() / 1000);
        const QTransform Matrix =
            TStageRenderer::SlideMatrix(Stage, TShowTimeline::PropertiesAt(Slide, C.Time), M);
        const QRectF Landed = Matrix.mapRect(Part);
        EXPECT_NEAR(Landed.left(), Area.left() + C.X, 0.025);
        EXPECT_NEAR(Landed.top(), Area.top(), 0.025);
        EXPECT_NEAR(Landed.width(), Area.width(), 1e-9);
        EXPECT_NEAR(Landed.height(), Area.height(), 1e-9);
        EXPECT_EQ(std::round(Matrix.dx() * 20), Matrix.dx() * 20) << "an offset of whole twips";
    }
    // A part without a width is no part: the player leaves such a slide still, and so does the renderer.
    for (const TTimelineSlide& Slide : T.Slides())
        EXPECT_EQ(TShowTimeline::MotionAt(Slide, 500).has_value(), Slide.Index != 2);
    EXPECT_EQ(TStageRenderer::SlideMatrix(Stage, TSlideProperties(), std::nullopt), QTransform());
}

}  // namespace
