#include "TransitionRecipes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string Folder = std::string(PICTAVO_BIN_DIR) + "/Transitions/";

std::string ReadAll(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// Just enough of the INI format to read the catalogue the build writes.
class TCatalogueFile : public TTransitionCatalogue {
  public:
    explicit TCatalogueFile(const std::string& Path) {
        std::string Section;
        const std::string Text = ReadAll(Path);
        for (size_t At = 0; At < Text.size();) {
            size_t End = Text.find('\n', At);
            if (End == std::string::npos) End = Text.size();
            std::string Line = Text.substr(At, End - At);
            At = End + 1;
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            if (Line.starts_with("[") && Line.ends_with("]")) {
                Section = Line.substr(1, Line.size() - 2);
            } else if (const size_t Equals = Line.find('='); Equals != std::string::npos) {
                Values_[Section + "/" + Line.substr(0, Equals)] = Line.substr(Equals + 1);
            }
        }
    }
    std::string Value(const std::string& Key) const {
        const auto It = Values_.find(Key);
        return It == Values_.end() ? "" : It->second;
    }
    int32_t Count() const override { return std::stoi(Value("Transitions/Num")); }
    std::string FileName(int32_t I) const override {
        return Value("Transition" + std::to_string(I) + "/FileName");
    }
    int32_t Index(int32_t I) const override {
        return std::stoi(Value("Transition" + std::to_string(I) + "/Index"));
    }

  private:
    std::map<std::string, std::string> Values_;
};

uint32_t LE(const std::string& Data, size_t At, int Bytes) {
    uint32_t Value = 0;
    for (int I = Bytes - 1; I >= 0; --I) Value = Value << 8 | static_cast<uint8_t>(Data[At + I]);
    return Value;
}

TEST(TransitionCatalogue, EveryRecipeHasAnEntryAndAGlyph) {
    const TCatalogueFile Catalogue(Folder + "transitions.ini");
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

}  // namespace
