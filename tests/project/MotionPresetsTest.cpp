// The named motions and the rule that brings any frame into the area in the stage's shape.
#include <gtest/gtest.h>

#include <climits>

#include "MotionPresets.h"

namespace {

// Formats a frame as "Left,Top,Width,Height", so the case tables can state a whole frame as one
// string and a failure prints it readably.
std::string Text(const TMotionFrame& F) {
    return std::to_string(F.Left) + "," + std::to_string(F.Top) + "," + std::to_string(F.Width) + "," +
           std::to_string(F.Height);
}

// Each row must match the preset at the same position in MotionPresets(), so the table order is
// the menu order, and the size check below stops a preset from being added without a row.
TEST(MotionPresets, MenuOrderNamesAndFrames) {
    const struct {
        TMotionPreset Preset;
        const char* Name;
        // A null Start, as for Automatic, marks a preset with no fixed frames. An empty one marks
        // a preset that must not move.
        const char* Start;  // empty: the slide stands still
        const char* End;
    } Cases[] = {
        {TMotionPreset::None, "None", "", ""},
        {TMotionPreset::ZoomIn, "Zoom in", "0,0,1000,1000", "100,100,800,800"},
        {TMotionPreset::ZoomOut, "Zoom out", "100,100,800,800", "0,0,1000,1000"},
        {TMotionPreset::PanLeft, "Pan left", "167,83,833,833", "0,83,833,833"},
        {TMotionPreset::PanRight, "Pan right", "0,83,833,833", "167,83,833,833"},
        {TMotionPreset::PanUp, "Pan up", "83,167,833,833", "83,0,833,833"},
        {TMotionPreset::PanDown, "Pan down", "83,0,833,833", "83,167,833,833"},
        {TMotionPreset::Automatic, "Automatic", nullptr, nullptr},
    };
    ASSERT_EQ(MotionPresets().size(), std::size(Cases));
    for (size_t i = 0; i < std::size(Cases); ++i) {
        const auto& C = Cases[i];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(MotionPresets()[i], C.Preset);
        EXPECT_EQ(MotionPresetName(C.Preset), C.Name);
        const TMotion M = PresetMotion(C.Preset);
        EXPECT_TRUE(IsValidFrame(M.Start));
        EXPECT_TRUE(IsValidFrame(M.End));
        if (!C.Start) {  // automatic without a photo: a gentle zoom that moves
            EXPECT_TRUE(M.Moves);
            EXPECT_NE(M.Start, M.End);
            continue;
        }
        // Moves must hold exactly when the row gives start text, so None is checked to stand still
        // and every named motion to move.
        EXPECT_EQ(M.Moves, *C.Start != 0);
        if (M.Moves) {
            EXPECT_EQ(Text(M.Start), C.Start);
            EXPECT_EQ(Text(M.End), C.End);
            EXPECT_EQ(M.Easing, TMotionEasing::EaseInOut);
        }
        // Round trip: the motion built from a preset must be recognised as that same preset again.
        // This includes None; Automatic has already left the loop.
        EXPECT_EQ(MatchingPreset(M), C.Preset);
    }
    // Changing only the easing of Zoom in must stop it matching any preset, so the matching
    // compares the easing as well as both frames.
    TMotion Linear = PresetMotion(TMotionPreset::ZoomIn);
    Linear.Easing = TMotionEasing::Linear;
    EXPECT_EQ(MatchingPreset(Linear), std::nullopt) << "a preset is eased in and out";
}

// Worked example: 450,450,10,10 is below the 100 minimum, so it grows to 100 about its centre 455
// and becomes 405,405. Another: 500,0,-200,300 spans x 300..500, the mean size 250 is centred at
// 400,150, and it becomes 275,25.
TEST(MotionPresets, NearestValidFrame) {
    const struct {
        TMotionFrame In;
        const char* Out;
        const char* Why;
    } Cases[] = {
        {{0, 0, 1000, 1000}, "0,0,1000,1000", "the whole area"},
        {{100, 100, 800, 800}, "100,100,800,800", "valid as it is"},
        {{900, 0, 100, 100}, "900,0,100,100", "the smallest frame in a corner"},
        {{300, 300, 600, 600}, "300,300,600,600", "valid"},
        {{500, 500, 600, 600}, "400,400,600,600", "beyond the right and bottom edges: moved in"},
        {{-50, -20, 500, 500}, "0,0,500,500", "beyond the left and top edges: moved in"},
        {{0, 0, 1200, 1200}, "0,0,1000,1000", "larger than the area"},
        {{450, 450, 10, 10}, "405,405,100,100", "smaller than a tenth: grows about its centre"},
        {{0, 0, 0, 0}, "0,0,100,100", "no size"},
        {{100, 200, 800, 600}, "150,150,700,700", "not square: the mean size about the centre"},
        {{900, 900, -800, -800}, "100,100,800,800", "reversed: turned the right way round"},
        {{500, 0, -200, 300}, "275,25,250,250", "negative width: the rectangle to its left"},
        {{INT_MAX, INT_MIN, 100, 100}, "900,0,100,100", "places at the extremes of 32 bits"},
        {{INT_MIN, INT_MAX, 100, 100}, "0,900,100,100", "the other extremes"},
        {{0, 0, INT_MAX, INT_MIN}, "0,0,1000,1000", "sizes at the extremes"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Why) + ": " + Text(C.In));
        const TMotionFrame Out = NearestValidFrame(C.In);
        EXPECT_EQ(Text(Out), C.Out);
        EXPECT_TRUE(IsValidFrame(Out));
        // An input counts as valid exactly when NearestValidFrame leaves it unchanged, which ties
        // IsValidFrame to the normalising rule.
        EXPECT_EQ(IsValidFrame(C.In), Text(C.In) == C.Out);
    }
}

}  // namespace
