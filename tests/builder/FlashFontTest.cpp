// Fonts and texts: characters kept in code order, wide codes, static texts and text fields as written.
#include <gtest/gtest.h>

#include "FlashFont.h"
#include "FlashShape.h"
#include "MovieTestUtil.h"

// Fontconfig, which finds the fonts, keeps a little of its configuration unreachable for good; the leak
// checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this text as one suppression per line, and the pattern matches any leak
    // whose stack passes through the fontconfig shared library.
    return "leak:libfontconfig.so\n";
}

namespace {

// Builds a description with only the face and height set. The font's size comes out as |Height| ×
// 20, so the default -20 gives 400.
TLogFont Arial(int32_t Height = -20) {
    TLogFont F;
    F.FaceName = "Arial";
    F.Height = Height;
    return F;
}

// Lists the font's character codes in the order Chars() holds them, so each comparison checks the
// order as well as the content.
std::u16string CodesOf(const TFlashFont& F) {
    std::u16string Out;
    for (const TFlashChar& C : F.Chars()) Out.push_back(C.Code);
    return Out;
}

// Returns the first read-back tag whose object converts to T, or null if there is none. Because
// dynamic_cast also matches subclasses, the static-text test finds its record through one type for
// both text tag codes.
template <class T>
T* FirstTag(TSWFStreamReader& R) {
    for (const auto& Tag : R.TagList)
        if (auto* P = dynamic_cast<T*>(Tag->SWFObject)) return P;
    return nullptr;
}

// Repeated characters are dropped, and codes sort by value rather than by when they were added:
// "1" (0x31) lands before "A" (0x41), and the single string "BAB" gives "AB".
TEST(FlashFontTest, CharactersAreKeptOnceInCodeOrder) {
    struct Case {
        std::vector<std::string> Added;
        std::u16string Codes;
    } Cases[] = {
        {{"A", "B", "A"}, u"AB"},
        {{"A", "B", "A", "C"}, u"ABC"},
        {{"A", "B", "A", "C", "1"}, u"1ABC"},
        {{"BAB"}, u"AB"},
    };
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        TFlashFont* F = M.AddFont(Arial(), false);
        for (const std::string& S : C.Added) F->AddChars(S);
        EXPECT_EQ(CodesOf(*F), C.Codes);
        // Plain ASCII never makes the font wide.
        EXPECT_FALSE(F->Wide());
    }
}

// Only weight 700 makes the font bold. Each row pairs a character set with the encoding and
// language code AddFont derives from it, and the charset is streamed so a failing row can be
// identified.
TEST(FlashFontTest, DescriptionSetsFlagsSizeAndEncoding) {
    struct Case {
        int32_t Height, Weight;
        uint8_t CharSet, Encoding, Language;
        bool Bold;
    } Cases[] = {{-20, 700, 0, 0, 0, true},    {30, 400, 1, 2, 0, false},    {-12, 400, 128, 1, 2, false},
                 {-12, 400, 129, 2, 3, false}, {-12, 400, 134, 2, 4, false}, {-12, 400, 136, 2, 5, false},
                 {-12, 400, 77, 2, 64, false}, {-12, 400, 2, 0, 0, false}};
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        TLogFont D = Arial(C.Height);
        // The escapement is set only to show that AddFont clears it.
        D.Weight = C.Weight, D.CharSet = C.CharSet, D.Escapement = 900;
        TFlashFont* F = M.AddFont(D, true);
        EXPECT_EQ(F->Bold(), C.Bold);
        EXPECT_EQ(F->Size(), std::abs(C.Height) * 20);
        EXPECT_EQ(F->Encoding(), C.Encoding) << int(C.CharSet);
        EXPECT_EQ(F->LanguageCode, C.Language) << int(C.CharSet);
        // Whatever height was passed in, the kept description is normalised to -1024, the em that
        // the outlines are measured in, and loses its rotation.
        EXPECT_EQ(F->LogFont().Height, -1024);
        EXPECT_EQ(F->LogFont().Escapement, 0);
    }
}

// One code above 0xFF (U+0416) makes the whole font wide. The code table then lists all three
// codes in numeric order, with one glyph each.
TEST(FlashFontTest, WideStringGivesWideCodesAndVersion6) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    M.SetVersion(5);
    TFlashFont* F = M.AddFont(Arial(), false);
    M.AddText(u"A\u00e9\u0416", TSWFRGBA(true), TRect{}, F);
    EXPECT_TRUE(F->Wide());
    const TBytes File = BuiltFile(M);
    // The movie was asked for version 5, but it reports 6 once the wide font has been built.
    EXPECT_EQ(M.Version(), 6);
    auto R = ReadBack(File);
    auto* D = FirstTag<TSWFDefineFont2>(*R);
    ASSERT_NE(D, nullptr);
    EXPECT_TRUE(D->WideCodes);
    EXPECT_EQ(D->CodeTable, (std::vector<uint16_t>{0x41, 0xE9, 0x416}));
    EXPECT_EQ(D->GlyphShapeTable.size(), 3u);
}

TEST(FlashFontTest, OutlinesAreClosedContoursAtTheEmOf1024) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    TFlashFont* F = M.AddFont(Arial(), false);
    F->AddChars(std::string("I"));
    F->LoadOutlines();
    // Outline units are halved from the font's 2048-unit em to 1024. With integer division the
    // advance becomes 569 × 1024 / 2048 = 284, and the cap height becomes -1409 / 2 = -704.
    const TFlashChar& I = F->Chars().front();
    // Liberation Sans' I: a bar from the baseline up to the cap height, its advance about 0.28 em.
    EXPECT_NEAR(I.Advance, 569 * 1024 / 2048, 2);
    // A bare shape is used only to compute the bounds of the glyph's records.
    TFlashShape Probe;
    Probe.Records() = I.GlyphShape;
    Probe.CalcBounds();
    EXPECT_NEAR(Probe.Bounds().YMax(), 0, 1);          // the baseline (y grows downwards)
    EXPECT_NEAR(Probe.Bounds().YMin(), -1409 / 2, 2);  // the cap height
    EXPECT_GT(F->Ascent(), 900);
    EXPECT_GT(F->Descent(), 200);
}

// Fully opaque text is written as tag 11 and alpha 128 as tag 33, never both, and the record keeps
// the alpha either way. 'H' (0x48) sorts before 'i' (0x69), so their glyph indexes are 0 and 1.
// For the offset, a 400-twip size and a 100-twip top with an ascent of 1024 would give 500.
TEST(FlashFontTest, StaticTextIsDefineTextOrAtAlphaBelow255DefineText2) {
    for (const uint8_t Alpha : {255, 128}) {
        TFlashMovie M(0, 0, 100, 100, 12, true);
        TFlashFont* F = M.AddFont(Arial(), false);
        TSWFRGBA Color(true);
        Color.R = 10;
        Color.SetA(Alpha);
        M.AddText(std::string("Hi"), Color, TRect{5, 5, 5, 5}, F);
        const TBytes File = BuiltFile(M);
        const auto Codes = ParsedCodes(File);
        EXPECT_EQ(CountOf(Codes, 11), Alpha == 255 ? 1 : 0);
        EXPECT_EQ(CountOf(Codes, 33), Alpha == 255 ? 0 : 1);
        auto R = ReadBack(File);
        auto* T = FirstTag<TSWFDefineText>(*R);
        ASSERT_NE(T, nullptr);
        ASSERT_EQ(T->TextRecords.size(), 1u);
        const TSWFTextRecord& Record = T->TextRecords.front();
        EXPECT_EQ(Record.TextColor.A(), Alpha);
        ASSERT_EQ(Record.GlyphEntries.size(), 2u);
        EXPECT_EQ(Record.GlyphEntries[0].GlyphIndex, 0u);  // H
        EXPECT_EQ(Record.GlyphEntries[1].GlyphIndex, 1u);  // i
        // The baseline lies the font's ascent below the top of the text.
        EXPECT_EQ(Record.YOffset, static_cast<int>(std::nearbyint(F->Ascent() / 1024.0 * 400)) + 100);
    }
}

// The rows give the shift in half text widths, because XMin is expected at 2000 - Shift × W / 2,
// where 2000 twips is the 100-pixel x. With W = 1000, align 0 runs 2000 to 3000, align 1 ends at
// the point (1000 to 2000) and align 2 is centred (1500 to 2500).
TEST(FlashFontTest, TextBoundsFollowTheAlignment) {
    struct Case {
        uint8_t Align;
        int32_t Shift;  // in units of the text's width
    } Cases[] = {{0, 0}, {1, 2}, {2, 1}};
    for (const Case& C : Cases) {
        TFlashMovie M(0, 0, 400, 100, 12, true);
        TFlashFont* F = M.AddFont(Arial(), false);
        TFlashText* T = M.AddText(std::string("Width"), TSWFRGBA(true), TRect{100, 10, 100, 10}, F);
        T->Align = C.Align;
        const int32_t W = F->TextExtent(std::string("Width"));
        ASSERT_GT(W, 0);
        const TSWFRect B = T->TextBounds();
        // The integer division truncates, so an odd width is centred half a twip to the right.
        EXPECT_EQ(B.XMin(), 2000 - C.Shift * W / 2) << int(C.Align);
        EXPECT_EQ(B.XMax() - B.XMin(), W);
        EXPECT_EQ(B.YMin(), 200);
    }
}

// Bold and italic become b and i tags, nested in that order inside a font tag that names the face.
TEST(FlashFontTest, TextFieldWrapsHTMLInTheFontsTags) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    TLogFont D = Arial();
    D.Weight = 700;
    D.Italic = true;
    TFlashFont* F = M.AddFont(D, true);
    TFlashText* T = M.AddDynamicText("name", u"Hello", TRect{0, 0, 80, 20}, F, TSWFRGBA(true));
    T->HTML = true;
    auto R = ReadBack(BuiltFile(M));
    auto* E = FirstTag<TSWFDefineEditText>(*R);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->VariableName, "name");
    EXPECT_TRUE(E->HTML);
    EXPECT_EQ(E->InitialText, "<font face=\"Arial\"><b><i>Hello</i></b></font>");
    // With UseOutlines off, the field's text is drawn from the font named in the HTML rather than
    // from glyph shapes.
    EXPECT_FALSE(E->UseOutlines);
    // A device font used only by a text field is written without outlines, with its layout.
    auto* Font = FirstTag<TSWFDefineFont2>(*R);
    ASSERT_NE(Font, nullptr);
    EXPECT_TRUE(Font->GlyphShapeTable.empty());
}

}  // namespace
