/*
 * Checks, character for character, the script text that slide-show objects write. It covers each
 * attribute and effect writer of an action group, angle formatting under any locale, ease
 * clamping, and the texts of actions, motions and sounds. It also covers end actions and a whole
 * script. Group turns the three strings an action group builds up into one line, so a single
 * expected string shows which string each writer touched. TSSObject appends actions that AsText
 * writes in order, and ScriptText writes the end action before the sounds.
 */
#include "../CommaLocale.h"
#include "SSObjects.h"
#include "WorkedExample.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Runs one writer on a fresh group and joins its start, finish and effects strings into one line
// to compare.
std::string Group(const std::function<void(TSSConditionActions&)>& Write) {
    TSSConditionActions A;
    Write(A);
    return "Start[" + A.StartAttributes + "] Finish[" + A.FinishAttributes + "] Effects[" + A.Effects + "]";
}

TEST(SSConditionActions, EveryWriterFormatsItsGroup) {
    using W = std::function<void(TSSConditionActions&)>;
    // Each case pairs a writer with the exact text it must leave. Every attribute ends in a space,
    // and every effect is a whole element.
    struct Case {
        W Write;
        std::string Expected;
    } Cases[] = {
        {[](auto& A) { A.AddPosition(-640, 1, 2, -3); },
         R"(Start[x="-640" y="1" ] Finish[x="2" y="-3" ] Effects[])"},
        {[](auto& A) { A.AddFixedPosition(320, 240); },
         R"(Start[x="320" y="240" ] Finish[x="320" y="240" ] Effects[])"},
        {[](auto& A) { A.AddCenter(50, 0); },
         R"(Start[xcenter="50" ycenter="0" ] Finish[xcenter="50" ycenter="0" ] Effects[])"},
        {[](auto& A) { A.AddScale(0, 100, 150, 100); },
         R"(Start[xscale="0" yscale="100" ] Finish[xscale="150" yscale="100" ] Effects[])"},
        {[](auto& A) { A.AddRotation(-180, 0); },
         R"(Start[rotation="-180" ] Finish[rotation="0" ] Effects[])"},
        {[](auto& A) { A.AddRotation(22.5, 1.0 / 3); },
         R"(Start[rotation="22.5" ] Finish[rotation="0.333333333333333" ] Effects[])"},
        {[](auto& A) { A.AddSkew(480, 0, -20, 0); },
         R"(Start[xskew="480" yskew="0" ] Finish[xskew="-20" yskew="0" ] Effects[])"},
        {[](auto& A) { A.AddAlpha(0, 100); }, R"(Start[alpha="0" ] Finish[alpha="100" ] Effects[])"},
        {[](auto& A) { A.AddRedOffset(1, -1); }, R"(Start[rcolor="1" ] Finish[rcolor="-1" ] Effects[])"},
        {[](auto& A) { A.AddGreenOffset(2, -2); }, R"(Start[gcolor="2" ] Finish[gcolor="-2" ] Effects[])"},
        {[](auto& A) { A.AddBlueOffset(3, -3); }, R"(Start[bcolor="3" ] Finish[bcolor="-3" ] Effects[])"},
        {[](auto& A) { A.AddColorOffset(1, 2, 3, 4, 5, 6); },
         R"(Start[rcolor="1" gcolor="2" bcolor="3" ] Finish[rcolor="4" gcolor="5" bcolor="6" ] Effects[])"},
        {[](auto& A) { A.AddMosaic(5, 10, 1, 0); },
         R"(Start[] Finish[] Effects[<Mosaic xcount="5" ycount="10" mode="1" out="0"/>])"},
        {[](auto& A) { A.AddShutter(10, 315, 1); },
         R"(Start[] Finish[] Effects[<Shutter count="10" angle="315" out="1"/>])"},
        {[](auto& A) { A.AddZoom(3, 1, 0); },
         R"(Start[] Finish[] Effects[<Zoom shape="3" hole="1" out="0"/>])"},
        {[](auto& A) { A.AddLiquid(20, 0); }, R"(Start[] Finish[] Effects[<Liquid count="22" out="0"/>])"},
        {[](auto& A) { A.AddLiquid(255, 1); }, R"(Start[] Finish[] Effects[<Liquid count="257" out="1"/>])"},
        {[](auto& A) { A.AddClock(1, 0); }, R"(Start[] Finish[] Effects[<Clock out="0" direction="1"/>])"},
        // A writer called twice appends twice; effects follow one another.
        {[](auto& A) {
             // Calling AddAlpha twice appends a second alpha attribute to each side instead of
             // replacing the first.
             A.AddAlpha(0, 100);
             A.AddAlpha(10, 90);
             // Effects are appended in call order, so Clock comes before Zoom.
             A.AddClock(0, 0);
             A.AddZoom(0, 0, 0);
         },
         R"(Start[alpha="0" alpha="10" ] Finish[alpha="100" alpha="90" ] )"
         R"(Effects[<Clock out="0" direction="0"/><Zoom shape="0" hole="0" out="0"/>])"},
    };
    // Worked numbers from the cases: AddLiquid writes its count plus two (20 becomes 22, 255
    // becomes 257). AddFixedPosition writes the same point as start and finish. AddClock takes the
    // direction first but writes out before direction.
    for (const auto& C : Cases) EXPECT_EQ(Group(C.Write), C.Expected);
}

TEST(SSConditionActions, AnglesInGeneralFormWithFifteenDigits) {
    struct Case {
        double Angle;
        const char* Expected;
    } Cases[] = {{180, "180"},       {-180, "-180"},
                 {360, "360"},       {0, "0"},
                 {-0.0, "0"},        {22.5, "22.5"},
                 {-0.125, "-0.125"}, {123456789012345.0, "123456789012345"},
                 {0.1 + 0.2, "0.3"}, {2.0 / 3, "0.666666666666667"}};
    // Fifteen significant digits in general form. -0.0 prints "0", 0.1 + 0.2 rounds to "0.3", 2/3
    // gives 0.666666666666667, and a fifteen-digit integer prints whole, with no exponent.
    for (const auto& C : Cases) EXPECT_EQ(FormatAngle(C.Angle), C.Expected) << C.Angle;
}

// The rotation keeps its point under a locale whose decimal separator is a comma.
TEST(SSConditionActions, RotationIgnoresTheProcessLocale) {
    // The group is made before the locale block and read after it, so only the writing happens
    // under the comma locale.
    TSSConditionActions A;
    {
        const TCommaLocale German;
        // Where the comma locale cannot be had, Problem says why and the test is skipped rather
        // than failed.
        if (!German.Problem().empty()) GTEST_SKIP() << German.Problem();
        A.AddRotation(22.5, -180);
    }
    EXPECT_EQ(A.StartAttributes, R"(rotation="22.5" )");
    EXPECT_EQ(A.FinishAttributes, R"(rotation="-180" )");
}

TEST(SSObject, AddActionClampsEaseAndStartsEmpty) {
    TSSObject Slide;
    struct Case {
        int32_t Ease, Stored;
    } Cases[] = {{250, 100}, {-300, -100}, {100, 100}, {-100, -100}, {0, 0}, {37, 37}};
    // Ease is kept within -100..100: 250 is stored as 100, -300 as -100, and values inside the
    // range are unchanged. Every call appends another action to the same slide.
    for (const auto& C : Cases) EXPECT_EQ(Slide.AddAction(0, 1, 0, 0, C.Ease, 0)->Ease, C.Stored) << C.Ease;

    // The arguments are layer type, layer value, start, duration, ease and restore. The pointer
    // returned is the action just appended.
    TSSConditionActions* A = Slide.AddAction(2, -7, 1500, 2500, 0, 1);
    EXPECT_EQ(A, Slide.Actions.back().get());
    EXPECT_EQ(A->LayerType, 2);
    EXPECT_EQ(A->LayerValue, -7);
    EXPECT_EQ(A->Start, 1500);
    EXPECT_EQ(A->Duration, 2500);
    EXPECT_EQ(A->Restore, 1);
    EXPECT_TRUE(A->StartAttributes.empty() && A->FinishAttributes.empty() && A->Effects.empty());
}

TEST(SSObject, ActionTexts) {
    TSSObject Slide;
    // A slide without actions writes an empty text.
    EXPECT_EQ(Slide.AsText(), "");
    Slide.AddAction(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(Slide.AsText(),
              R"(<Action start="0" duration="0" ease="0" restore="0"><Layer type="num" value="1"/>)"
              R"(<Start /><Finish /></Action>)");

    TSSObject Other;
    // Layer type 1 is written "up", 2 "down", and 0 or an unknown 9 "num". Ease -250 comes out as
    // -100 and the negative start stays. Start and Finish are written even when empty, and effects
    // follow Finish inside the action.
    TSSConditionActions* A = Other.AddAction(1, 3, -5, 7, -250, 1);
    A->AddAlpha(0, 100);
    A->AddMosaic(2, 3, 0, 0);
    Other.AddAction(2, 4, 1, 2, 3, 0);
    Other.AddAction(9, 5, 0, 0, 0, 0);  // an unknown layer kind is written as a numbered layer
    EXPECT_EQ(Other.AsText(),
              R"(<Action start="-5" duration="7" ease="-100" restore="1"><Layer type="up" value="3"/>)"
              R"(<Start alpha="0" /><Finish alpha="100" /><Mosaic xcount="2" ycount="3" mode="0" out="0"/>)"
              R"(</Action>)"
              R"(<Action start="1" duration="2" ease="3" restore="0"><Layer type="down" value="4"/>)"
              R"(<Start /><Finish /></Action>)"
              R"(<Action start="0" duration="0" ease="0" restore="0"><Layer type="num" value="5"/>)"
              R"(<Start /><Finish /></Action>)");
}

// A moving slide's motion follows its actions, where players that know no motion skip it; a slide
// without one writes its actions alone.
TEST(SSObject, MotionFollowsTheActionsOnlyWhenTheSlideMoves) {
    // The action every case shares; a motion, when present, is written after it.
    const std::string Actions = R"(<Action start="2000" duration="1000" ease="0" restore="0">)"
                                R"(<Layer type="num" value="3"/><Start /><Finish /></Action>)";
    struct Case {
        std::optional<TSSMotion> Motion;
        std::string Expected;
    } Cases[] = {
        {std::nullopt, Actions},
        {TSSMotion{2000, 4000, {0, 20, 160, 120}, {0, 0, 1000, 1000}, {100, 100, 800, 800}, 1},
         Actions + R"(<Motion start="2000" duration="4000" area="0,20,160,120" from="0,0,1000,1000" )"
                   R"(to="100,100,800,800" ease="1"/>)"},
        {TSSMotion{0, 0, {-5, 0, 1, 1}, {167, 83, 833, 833}, {0, 83, 833, 833}, 0},
         Actions + R"(<Motion start="0" duration="0" area="-5,0,1,1" from="167,83,833,833" )"
                   R"(to="0,83,833,833" ease="0"/>)"},
    };
    // A motion writes start, duration, then the area, from and to rectangles as four comma-joined
    // numbers, then ease. Negative numbers are kept.
    for (const Case& C : Cases) {
        TSSObject Slide;
        Slide.AddAction(0, 3, 2000, 1000, 0, 0);
        Slide.Motion = C.Motion;
        EXPECT_EQ(Slide.AsText(), C.Expected);
    }
}

TEST(SSObject, FirstStartAndLastEndSpanEveryAction) {
    TSSObject Slide;
    // With no actions, both FirstStart and LastEnd read 0.
    EXPECT_EQ(Slide.FirstStart(), 0);
    EXPECT_EQ(Slide.LastEnd(), 0);
    Slide.AddAction(0, 1, 3000, 500, 0, 0);
    Slide.AddAction(0, 1, 2000, 4000, 0, 0);
    Slide.AddAction(0, 1, 2500, -100, 0, 0);  // a negative duration counts as none
    // FirstStart is the least start, 2000. LastEnd is the greatest start plus duration, 2000 +
    // 4000 = 6000. The action at 2500 with duration -100 ends at 2500.
    EXPECT_EQ(Slide.FirstStart(), 2000);
    EXPECT_EQ(Slide.LastEnd(), 6000);
    // 2147483000 + 2000 would pass the largest 32-bit int, so LastEnd stops at 2147483647.
    Slide.AddAction(0, 1, 2147483000, 2000, 0, 0);
    EXPECT_EQ(Slide.LastEnd(), 2147483647) << "kept to the script's 32-bit times";
}

TEST(SSSound, ActionsAndTexts) {
    TSSSound Sound;
    // A sound with no actions still writes its opening and closing elements, named by its index,
    // which is 0 on a new sound.
    EXPECT_EQ(Sound.AsText(), "<Sound0></Sound0>");

    TSSSoundAction* A = Sound.AddAction(0, 10);
    // An action with no content is self-closing; with content, it wraps the content.
    EXPECT_EQ(A->AsText(), R"(<Action start="0" duration="10"/>)");
    A->Content = "x";
    EXPECT_EQ(A->AsText(), R"(<Action start="0" duration="10">x</Action>)");

    // Index alone renames the element. A negative start and a long duration are written unchanged.
    Sound.Index = 12;
    Sound.AddAction(-1, 200000);
    EXPECT_EQ(Sound.AsText(),
              R"(<Sound12><Action start="0" duration="10">x</Action><Action start="-1" duration="200000"/>)"
              R"(</Sound12>)");
}

TEST(ScriptText, EndActions) {
    struct Case {
        bool Loop;
        uint16_t ReplayCount;
        const char *LoadMovie, *URL, *Target, *Expected;
    } Cases[] = {
        {true, 0, "", "", "", "<EndAction></EndAction>"},
        {true, 3, "", "", "", R"(<EndAction><Replay repeat="3"/></EndAction>)"},
        {true, 65535, "", "", "", R"(<EndAction><Replay repeat="65535"/></EndAction>)"},
        {false, 0, "", "", "", "<EndAction><Stop /></EndAction>"},
        {false, 3, "", "", "", "<EndAction><Stop /></EndAction>"},
        {false, 0, "next.swf", "", "", R"(<EndAction><Stop /><LoadMovie url="next.swf"/></EndAction>)"},
        {false, 0, "next.swf", "http://a.b/c?d=1&e", "_blank",
         R"(<EndAction><Stop /><LoadMovie url="next.swf"/><GetURL url="http://a.b/c?d=1&e" target="_blank"/>)"
         R"(</EndAction>)"},
        {true, 2, "", "page.htm", "",
         R"(<EndAction><Replay repeat="2"/><GetURL url="page.htm" target=""/></EndAction>)"},
        {false, 0, "", "", "_self", "<EndAction><Stop /></EndAction>"},
    };
    // Looping writes Replay only for a non-zero count. Not looping writes Stop and ignores the
    // count. LoadMovie follows when a movie is named. GetURL follows when a URL is given, with its
    // target even if empty. A target with no URL writes nothing. The URL's "&" is written as it
    // is.
    for (const auto& C : Cases)
        EXPECT_EQ(EndActionText(C.Loop, C.ReplayCount, C.LoadMovie, C.URL, C.Target), C.Expected);
}

TEST(ScriptText, EmptyShowHoldsOnlyTheEndAction) {
    // With no slides and no sounds, the script is the end action alone.
    EXPECT_EQ(ScriptText({}, EndActionText(false, 0, "", "", ""), {}), "<EndAction><Stop /></EndAction>");
}

// Photo A for 5 s, a 2 s dip through black, photo B for 4 s, and 3:20 of music, in the order the publishing
// pipeline adds them.
TEST(ScriptText, WorkedExampleCharacterForCharacter) {
    TSSObjectList Slides;
    // Slide 0 has no actions. Slide 1 is fixed at 0,0 from time 0, then darkened by 255 on every
    // channel over 5000..6000. Slide 2, on layer 2, goes from -255 offsets to none while its alpha
    // rises from 0 to 100, over 6000..7000.
    for (int I = 0; I < 3; ++I) Slides.push_back(std::make_unique<TSSObject>());
    Slides[1]->AddAction(0, 1, 0, 5, 0, 0)->AddFixedPosition(0, 0);
    Slides[1]->AddAction(0, 1, 5000, 1000, 0, 0)->AddColorOffset(0, 0, 0, -255, -255, -255);
    TSSConditionActions* In = Slides[2]->AddAction(0, 2, 6000, 1000, 0, 0);
    In->AddColorOffset(-255, -255, -255, 0, 0, 0);
    In->AddAlpha(0, 100);

    TSSSoundList Sounds;
    Sounds.push_back(std::make_unique<TSSSound>());
    // 200000 ms is 200 s, the 3:20 of music.
    Sounds[0]->AddAction(0, 200000);

    // The expected text is shared with the engine tests, so both check against the same script.
    EXPECT_EQ(ScriptText(Slides, EndActionText(false, 0, "", "", ""), Sounds), WorkedExampleScript);
}

TEST(ScriptText, SoundsFollowInListOrderWithTheirOwnIndex) {
    TSSSoundList Sounds;
    for (int I = 0; I < 2; ++I) {
        Sounds.push_back(std::make_unique<TSSSound>());
        // Each sound writes its own Index, not its list position (here the two agree), and the
        // sounds follow the end action in list order.
        Sounds.back()->Index = I;
    }
    Sounds[1]->AddAction(7, 8);
    EXPECT_EQ(ScriptText({}, "<EndAction></EndAction>", Sounds),
              R"(<EndAction></EndAction><Sound0></Sound0><Sound1><Action start="7" duration="8"/></Sound1>)");
}

}  // namespace
