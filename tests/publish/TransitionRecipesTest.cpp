#include "../engine/WorkedExample.h"
#include "TransitionRecipes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One action as the script writes it, on a "num" layer with ease and restore 0.
std::string Act(int Start, int Duration, int Layer, const std::string& StartAttributes,
                const std::string& FinishAttributes, const std::string& Effects = "") {
    return "<Action start=\"" + std::to_string(Start) + "\" duration=\"" + std::to_string(Duration) +
           "\" ease=\"0\" restore=\"0\"><Layer type=\"num\" value=\"" + std::to_string(Layer) +
           "\"/><Start " + StartAttributes + "/><Finish " + FinishAttributes + "/>" + Effects + "</Action>";
}

// The base action of the one-action recipes: 640 x 480, layer 3, start 5 s, duration 2 s.
std::string Base(const std::string& StartAttributes, const std::string& FinishAttributes,
                 const std::string& Effects = "") {
    return Act(5000, 2000, 3, StartAttributes, FinishAttributes, Effects);
}

std::string Effect(const std::string& Element) {
    return Base("", "", Element);
}

struct TRecipeText {
    std::string Previous, Slide;
};

TRecipeText Apply(int32_t Recipe, int32_t W, int32_t H, int32_t Start, int32_t Duration, int32_t Layer = 3) {
    TSSObject Previous, Slide;
    ApplyTransitionRecipe(Recipe, W, H, Layer, Previous, Slide, Start, Duration);
    return {Previous.AsText(), Slide.AsText()};
}

std::string Dip(int R, int G, int B) {
    const std::string Colour = "rcolor=\"" + std::to_string(R) + "\" gcolor=\"" + std::to_string(G) +
                               "\" bcolor=\"" + std::to_string(B) + "\" ";
    return Act(5000, 1000, 2, R"(rcolor="0" gcolor="0" bcolor="0" )", Colour) + "|" +
           Act(6000, 1000, 3, Colour + R"(alpha="0" )", R"(rcolor="0" gcolor="0" bcolor="0" alpha="100" )");
}

TEST(TransitionRecipes, EveryRecipeFor640x480From5sFor2s) {
    const std::string Origin = R"(x="0" y="0" )";
    const std::vector<std::pair<int, std::string>> Cases = {
        {0, Base(R"(x="-640" y="0" )", Origin)},
        {1, Base(R"(x="640" y="0" )", Origin)},
        {2, Base(R"(x="0" y="-480" )", Origin)},
        {3, Base(R"(x="0" y="480" )", Origin)},
        {4, Base(R"(x="-640" y="-480" )", Origin)},
        {5, Base(R"(x="640" y="-480" )", Origin)},
        {6, Base(R"(x="-640" y="480" )", Origin)},
        {7, Base(R"(x="640" y="480" )", Origin)},
        {8, Base(R"(rotation="-180" )", R"(rotation="0" )")},
        {9, Base(R"(rotation="180" )", R"(rotation="0" )")},
        {10, Base(R"(alpha="0" )", R"(alpha="100" )")},
        {11, Effect(R"(<Mosaic xcount="10" ycount="10" mode="0" out="0"/>)")},
        {12, Effect(R"(<Mosaic xcount="5" ycount="10" mode="1" out="0"/>)")},
        {13, Effect(R"(<Mosaic xcount="5" ycount="5" mode="2" out="0"/>)")},
        {14, Effect(R"(<Shutter count="10" angle="90" out="0"/>)")},
        {15, Effect(R"(<Shutter count="10" angle="270" out="0"/>)")},
        {16, Effect(R"(<Shutter count="10" angle="0" out="0"/>)")},
        {17, Effect(R"(<Shutter count="10" angle="180" out="0"/>)")},
        {18, Effect(R"(<Shutter count="10" angle="45" out="0"/>)")},
        {19, Effect(R"(<Shutter count="10" angle="135" out="0"/>)")},
        {20, Effect(R"(<Shutter count="10" angle="225" out="0"/>)")},
        {21, Effect(R"(<Shutter count="10" angle="315" out="0"/>)")},
        {22, Effect(R"(<Zoom shape="2" hole="0" out="0"/>)")},
        {23, Effect(R"(<Zoom shape="3" hole="0" out="0"/>)")},
        {24, Effect(R"(<Zoom shape="1" hole="0" out="0"/>)")},
        {25, Effect(R"(<Zoom shape="0" hole="0" out="0"/>)")},
        {26, Effect(R"(<Zoom shape="2" hole="1" out="0"/>)")},
        {27, Effect(R"(<Zoom shape="3" hole="1" out="0"/>)")},
        {28, Effect(R"(<Zoom shape="1" hole="1" out="0"/>)")},
        {29, Effect(R"(<Zoom shape="0" hole="1" out="0"/>)")},
        {30, Effect(R"(<Liquid count="22" out="0"/>)")},
        {31, Base(R"(xcenter="0" ycenter="0" x="0" y="0" xscale="0" yscale="100" )",
                  R"(xcenter="0" ycenter="0" x="0" y="0" xscale="100" yscale="100" )")},
        {32, Base(R"(xcenter="0" ycenter="0" x="0" y="0" xscale="100" yscale="0" )",
                  R"(xcenter="0" ycenter="0" x="0" y="0" xscale="100" yscale="100" )")},
        {33, Base(R"(xcenter="50" ycenter="50" x="320" y="240" xscale="0" yscale="0" rotation="0" )",
                  R"(xcenter="50" ycenter="50" x="320" y="240" xscale="100" yscale="100" rotation="360" )")},
        {34, Act(5000, 1600, 3, R"(x="1280" y="0" xskew="480" yskew="0" )",
                 R"(x="0" y="0" xskew="-20" yskew="0" )") +
                 Act(6600, 400, 3, R"(xskew="-20" yskew="0" )", R"(xskew="0" yskew="0" )")},
        {35, Act(5000, 1600, 3, R"(x="0" y="960" xskew="0" yskew="640" )",
                 R"(x="0" y="0" xskew="0" yskew="-20" )") +
                 Act(6600, 400, 3, R"(xskew="0" yskew="-20" )", R"(xskew="0" yskew="0" )")},
        {36, Effect(R"(<Clock out="0" direction="1"/>)")},
        {37, Effect(R"(<Clock out="0" direction="0"/>)")},
        {38, Dip(-255, -255, -255)},
        {39, Dip(255, 255, -255)},
        {40, Dip(255, -255, -255)},
        {41, Dip(-255, -255, 255)},
        {42, Dip(-255, 255, -255)},
        {43, Dip(-255, 255, 255)},
        {44, Dip(-100, -255, 255)},
        {45, Dip(255, 255, 255)},
    };
    ASSERT_EQ(Cases.size(), size_t{TransitionRecipeCount});
    for (const auto& [Recipe, Expected] : Cases) {
        const TRecipeText Text = Apply(Recipe, 640, 480, 5, 2);
        // Only the dips touch the previous slide.
        const std::string Written =
            Recipe >= 38 ? Text.Previous + "|" + Text.Slide : Text.Previous + Text.Slide;
        EXPECT_EQ(Written, Expected) << "recipe " << Recipe;
        if (Recipe < 38) {
            EXPECT_EQ(Text.Previous, "") << "recipe " << Recipe;
        }
    }
}

TEST(TransitionRecipes, MovieSizeShapesTheMovingRecipes) {
    // The middle rounds toward zero.
    EXPECT_EQ(
        Apply(33, 641, 481, 0, 1).Slide,
        Act(0, 1000, 3, R"(xcenter="50" ycenter="50" x="320" y="240" xscale="0" yscale="0" rotation="0" )",
            R"(xcenter="50" ycenter="50" x="320" y="240" xscale="100" yscale="100" rotation="360" )"));
    // A portrait movie starts recipe 3 one movie height below.
    EXPECT_EQ(Apply(3, 480, 640, 0, 1).Slide, Act(0, 1000, 3, R"(x="0" y="640" )", R"(x="0" y="0" )"));
}

TEST(TransitionRecipes, SplitsOfTheTwoPartRecipes) {
    TSSObject Previous, Slide;
    ApplyTransitionRecipe(34, 640, 480, 2, Previous, Slide, 0, 1);
    ApplyTransitionRecipe(35, 640, 480, 2, Previous, Slide, 10, 3);
    ApplyTransitionRecipe(38, 640, 480, 2, Previous, Slide, 20, 3);
    std::vector<std::pair<int32_t, int32_t>> Times;
    for (const auto& A : Slide.Actions) Times.emplace_back(A->Start, A->Duration);
    EXPECT_EQ(Times, (std::vector<std::pair<int32_t, int32_t>>{
                         {0, 800}, {800, 200}, {10000, 2400}, {12400, 600}, {21500, 1500}}));
    ASSERT_EQ(Previous.Actions.size(), 1u);
    EXPECT_EQ(Previous.Actions[0]->Start, 20000);
    EXPECT_EQ(Previous.Actions[0]->Duration, 1500);
    EXPECT_EQ(Previous.Actions[0]->LayerValue, 1);
}

TEST(TransitionRecipes, OtherNumbersShowTheSlideAtTheStart) {
    const std::string Shown = Act(5000, 0, 3, R"(x="0" y="0" )", R"(x="0" y="0" )");
    for (int32_t Recipe : {-1, 46, 1000, -46}) {
        const TRecipeText Text = Apply(Recipe, 640, 480, 5, 2);
        EXPECT_EQ(Text.Slide, Shown) << Recipe;
        EXPECT_EQ(Text.Previous, "") << Recipe;
    }
}

TEST(TransitionRecipes, HugeTimesStopAtTheEndOfTheRange) {
    const TRecipeText Text = Apply(10, 640, 480, 3000000, 3000000);
    EXPECT_EQ(Text.Slide, Act(2147483647, 2147483647, 3, R"(alpha="0" )", R"(alpha="100" )"));
}

class TFakeCatalogue : public TTransitionCatalogue {
  public:
    std::vector<std::pair<std::string, int32_t>> Entries;
    int32_t Count() const override { return static_cast<int32_t>(Entries.size()); }
    std::string FileName(int32_t I) const override { return Entries.at(I).first; }
    int32_t Index(int32_t I) const override { return Entries.at(I).second; }
};

TEST(TransitionIndex, MatchesTheFileNameWithoutRegardToCase) {
    TFakeCatalogue Catalogue;
    Catalogue.Entries = {
        {"", 7},        {"fade.bmp", 10}, {"wipe.bmp", 0}, {"Clock Sweep.BMP", 36}, {"no transition.bmp", 46},
        {"wipe.bmp", 5}};
    struct Case {
        const char* Path;
        int32_t Expected;
    } Cases[] = {
        {"C:\\Program Files\\Pictavo\\Transitions\\Wipe.BMP", 0},  // the first entry of a name wins
        {"/opt/pictavo/Transitions/FADE.bmp", 10},
        {"clock sweep.bmp", 36},
        {"/x/Transitions/No Transition.bmp", 46},
        {"", -1},  // an empty path, even though an entry has no name
        {"/x/Transitions/", -1},
        {"/x/Transitions/wipe", -1},
        {"/x/Transitions/unknown.bmp", -1},
    };
    for (const auto& C : Cases) EXPECT_EQ(TransitionIndex(C.Path, Catalogue), C.Expected) << C.Path;
    EXPECT_EQ(TransitionIndex("wipe.bmp", TFakeCatalogue()), -1);
}

TEST(TransitionIndex, ApplyTransitionRunsTheCataloguedRecipe) {
    TFakeCatalogue Catalogue;
    Catalogue.Entries = {{"fade.bmp", 10}, {"no transition.bmp", 10}, {"odd.bmp", 99}};
    struct Case {
        const char* Path;
        int32_t Duration;
        std::string Expected;
    } Cases[] = {
        {"/t/Fade.bmp", 2, Act(5000, 2000, 3, R"(alpha="0" )", R"(alpha="100" )")},
        // The empty transition keeps its recipe, run in no time, as its tile's duration is 0.
        {"/t/no transition.bmp", 0, Act(5000, 0, 3, R"(alpha="0" )", R"(alpha="100" )")},
        {"/t/odd.bmp", 2, Act(5000, 0, 3, R"(x="0" y="0" )", R"(x="0" y="0" )")},
        {"/t/missing.bmp", 2, Act(5000, 0, 3, R"(x="0" y="0" )", R"(x="0" y="0" )")},
        {"", 2, Act(5000, 0, 3, R"(x="0" y="0" )", R"(x="0" y="0" )")},
    };
    for (const auto& C : Cases) {
        TSSObject Previous, Slide;
        ApplyTransition(C.Path, Catalogue, 640, 480, 3, Previous, Slide, 5, C.Duration);
        EXPECT_EQ(Slide.AsText(), C.Expected) << C.Path;
    }
}

TEST(TransitionIndex, EmptyTransitionAndFileKeys) {
    EXPECT_TRUE(IsNoTransition("C:\\Pictavo\\Transitions\\No Transition.BMP"));
    EXPECT_TRUE(IsNoTransition("/p/Transitions/no transition.bmp"));
    EXPECT_FALSE(IsNoTransition("/p/no transition.bmp/fade.bmp"));  // only the file name counts
    EXPECT_FALSE(IsNoTransition(""));
    EXPECT_EQ(TransitionFileKey("C:\\A\\B/Wipe.BMP"), "wipe.bmp");
    const std::string Folder = TransitionsFolder();
    EXPECT_TRUE(Folder.starts_with("/")) << Folder;
    EXPECT_TRUE(Folder.ends_with("/Transitions/"));
    EXPECT_EQ(TransitionCatalogueFile(), Folder + "transitions.ini");
}

}  // namespace

namespace {

// Photo A for 5 s, then a 2 s dip through black into photo B: the slides' script as the player reads it.
TEST(TransitionRecipes, DipThroughBlackBetweenTwoPhotos) {
    TSSObjectList Slides;
    for (int I = 0; I < 3; ++I) Slides.push_back(std::make_unique<TSSObject>());
    Slides[1]->AddAction(0, 1, 0, 5, 0, 0)->AddFixedPosition(0, 0);
    ApplyTransitionRecipe(38, 640, 480, 2, *Slides[1], *Slides[2], 5, 2);
    EXPECT_EQ(ScriptText(Slides, "", {}), WorkedExampleSlides);
}

}  // namespace
