#include "TransitionCatalogueFile.h"
#include "TransitionRecipes.h"

#include <gtest/gtest.h>

#include "../template/ScriptListing.h"
#include "SWFReader.h"
#include "SWFTags.h"
#include "Settings.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The test programs live beside the application's folder "bin".
const std::string Folder = ProgramFolder() + "../bin/Transitions/";

std::string ReadAll(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

uint32_t LE(const std::string& Data, size_t At, int Bytes) {
    uint32_t Value = 0;
    for (int I = Bytes - 1; I >= 0; --I) Value = Value << 8 | static_cast<uint8_t>(Data[At + I]);
    return Value;
}

TEST(TransitionCatalogue, EveryRecipeHasAnEntryAndAGlyph) {
    const TIniTransitionCatalogue Catalogue(Folder + "transitions.ini");
    ASSERT_EQ(Catalogue.Count(), TransitionRecipeCount + 1);

    std::set<int32_t> Recipes;
    int NoTransitions = 0;
    for (int32_t I = 0; I < Catalogue.Count(); ++I) {
        const std::string Name = Catalogue.FileName(I);
        SCOPED_TRACE(Name);
        ASSERT_TRUE(Name.ends_with(".bmp"));
        EXPECT_EQ(Name.find_first_of("/\\"), std::string::npos);
        // What the slide strip stores is the full path of the glyph, in whatever case.
        const std::string Path = Folder + Name;
        EXPECT_EQ(TransitionIndex(Path, Catalogue), Catalogue.Index(I));
        if (IsNoTransition(Path)) {
            ++NoTransitions;
            EXPECT_EQ(Catalogue.Index(I), -1);  // shown at once, like a transition the catalogue lacks
        } else {
            EXPECT_TRUE(Recipes.insert(Catalogue.Index(I)).second) << "recipe listed twice";
        }

        const std::string Bitmap = ReadAll(Path);
        ASSERT_GE(Bitmap.size(), 54u);
        EXPECT_EQ(Bitmap.substr(0, 2), "BM");
        EXPECT_EQ(LE(Bitmap, 2, 4), Bitmap.size());
        EXPECT_EQ(LE(Bitmap, 18, 4), 73u);  // width
        EXPECT_EQ(LE(Bitmap, 22, 4), 54u);  // height
        EXPECT_EQ(LE(Bitmap, 28, 2), 24u);  // bits per pixel
        EXPECT_EQ(Bitmap.size(), 54u + 220u * 54u);
    }
    EXPECT_EQ(NoTransitions, 1);
    ASSERT_EQ(Recipes.size(), size_t{TransitionRecipeCount});
    EXPECT_EQ(*Recipes.begin(), 0);
    EXPECT_EQ(*Recipes.rbegin(), TransitionRecipeCount - 1);
}

// The preview beside each glyph: a movie of the effect's recipe between two pictures, the first standing a
// second before the effect, which runs two seconds (none for the cut).
TEST(TransitionCatalogue, EveryEntryHasAPreviewOfItsRecipe) {
    const TIniTransitionCatalogue Catalogue(Folder + "transitions.ini");
    ASSERT_EQ(Catalogue.Count(), TransitionRecipeCount + 1);
    for (int32_t I = 0; I < Catalogue.Count(); ++I) {
        std::string Name = Catalogue.FileName(I);
        SCOPED_TRACE(Name);
        Name.replace(Name.size() - 4, 4, ".swf");
        TSWFStreamReader Reader(Folder + Name);
        Reader.ReadTags(true, true);
        ASSERT_TRUE(Reader.IsValid);
        EXPECT_EQ(Reader.FrameSize.Right, 160 * 20);
        std::string Script;
        for (const auto& Tag : Reader.TagList)
            if (auto* Sprite = dynamic_cast<TSWFDefineSprite*>(Tag->SWFObject);
                Sprite && Sprite->SpriteID == 1000)
                for (const auto& Inner : Sprite->ControlTags)
                    if (auto* Frame = dynamic_cast<TSWFDoAction*>(Inner.get()))
                        Script = Listing(Frame->Actions());

        const int32_t Recipe = Catalogue.Index(I);
        const bool Cut = Recipe < 0 || Recipe >= TransitionRecipeCount;
        TSSObject First, Second;
        First.AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
        ApplyTransitionRecipe(Recipe, 160, 120, 2, First, Second, 1, Cut ? 0 : 2);
        const std::string Expected = "<Slide0>" + First.AsText() + "</Slide0><Slide1>" + Second.AsText() +
                                     "</Slide1><EndAction></EndAction>";
        EXPECT_NE(Script.find("Push[\"script\" \"" + Expected + "\"]"), std::string::npos) << Script;
        EXPECT_NE(Script.find("Push[\"endDuration\" 1000]"), std::string::npos);
    }
}

}  // namespace

TEST(TransitionCatalogue, ReadsTheIniFormatAndItsDefaults) {
    const TIniTransitionCatalogue Catalogue(TIniFile::FromText(
        "[transitions]\r\nnum=3\r\n[Transition0]\r\nFileName=Wipe.bmp\r\nIndex=$0C\r\n[TRANSITION1]\r\n"
        "filename=fade.bmp\r\n"));
    EXPECT_EQ(Catalogue.Count(), 3);
    EXPECT_EQ(TransitionIndex("/somewhere/WIPE.BMP", Catalogue), 12);
    EXPECT_EQ(TransitionIndex("fade.bmp", Catalogue), 0);  // an entry without Index selects recipe 0
    EXPECT_EQ(TransitionIndex("other.bmp", Catalogue), -1);
    EXPECT_EQ(TIniTransitionCatalogue("/nonexistent/transitions.ini").Count(), 0);
}
