// Kinds of real files that other programs draw and that we once drew wrong: each drawing of
// MetafileClassDrawings.h drawn into a picture shows what it must where it must; and the texts of symbol
// fonts become the characters they stand for.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <random>

#include "MetafileClassDrawings.h"
#include "MetafilePainter.h"
#include "MetafilePlayer.h"
#include "SymbolFonts.h"

namespace {

// Renders a drawing at its frame size. The image is filled white first, so any place the metafile
// does not paint reads as pure white, which is what checks such as "beside the box" expect.
QImage Picture(const TClassDrawing& D) {
    const TMetafile M = MetafileOf(D.Bytes, D.File);
    QImage Image(D.Width, D.Height, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    PaintMetafile(M, Image, QRectF(0, 0, D.Width, D.Height));
    return Image;
}

// The dark pixels of a box of the picture (fractions of its size), row by row.
std::vector<bool> InkOf(const QImage& I, double X, double Y, double W, double H) {
    // Box corners are truncated to whole pixels. For example, X 0.8 and W 0.2 in a 330-pixel width
    // give columns 264 to 329. The loops also stop at the image's edges.
    const int X0 = static_cast<int>(X * I.width()), Y0 = static_cast<int>(Y * I.height());
    const int X1 = static_cast<int>((X + W) * I.width()), Y1 = static_cast<int>((Y + H) * I.height());
    std::vector<bool> Ink;
    // Pixels go in row by row, so two boxes of the same size can be compared pixel against pixel.
    // A pixel counts as ink when its gray value is below 128.
    for (int PY = Y0; PY < std::min(Y1, I.height()); ++PY)
        for (int PX = X0; PX < std::min(X1, I.width()); ++PX) Ink.push_back(qGray(I.pixel(PX, PY)) < 128);
    return Ink;
}

// What is wrong with the picture by the check; empty when right.
std::string Wrong(const QImage& I, const TClassCheck& C) {
    if (C.Kind == TClassCheck::Colour) {
        // The place is clamped to the last column and row, so a fraction of 1.0 still reads a
        // pixel inside the image.
        const QRgb P = I.pixel(std::min(static_cast<int>(C.X * I.width()), I.width() - 1),
                               std::min(static_cast<int>(C.Y * I.height()), I.height() - 1));
        const int R = C.RGB >> 16 & 255, G = C.RGB >> 8 & 255, B = C.RGB & 255;
        // The largest difference over the three channels must be within Tolerance. With 0x800080
        // and 50, a pixel of 150,20,110 passes (largest difference 22), while 200,0,128 fails
        // (72).
        if (std::max({std::abs(qRed(P) - R), std::abs(qGreen(P) - G), std::abs(qBlue(P) - B)}) <= C.Tolerance)
            return {};
        return C.What + ": " + std::to_string(qRed(P)) + "," + std::to_string(qGreen(P)) + "," +
               std::to_string(qBlue(P));
    }
    const std::vector<bool> A = InkOf(I, C.X, C.Y, C.W, C.H);
    const size_t Dark = static_cast<size_t>(std::count(A.begin(), A.end(), true));
    // An Ink check passes on a single dark pixel anywhere in the box.
    if (C.Kind == TClassCheck::Ink) return Dark ? std::string{} : C.What + ": no ink";
    // The second box has the same size and starts at X2, Y2.
    const std::vector<bool> B = InkOf(I, C.X2, C.Y2, C.W, C.H);
    size_t Both = 0, Either = 0;
    // Pixels are paired by position only up to the shorter list, which matters when one box is cut
    // off by the image's edge.
    for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) Both += A[i] && B[i], Either += A[i] || B[i];
    // Overlap is the share of pixels dark in both boxes among those dark in either. With no ink in
    // either box it is 0, so the check fails. Example: 30 dark in both and 40 in either gives
    // 0.75, which just passes.
    const double Overlap = Either ? static_cast<double>(Both) / static_cast<double>(Either) : 0;
    return Overlap >= 0.75 ? std::string{} : C.What + ": the ink overlaps by " + std::to_string(Overlap);
}

TEST(MetafileClasses, EachDrawingShowsWhatItMustWhereItMust) {
    for (const TClassDrawing& D : MetafileClassDrawings()) {
        const QImage I = Picture(D);
        // A folder to keep the pictures in, for a person to look at.
        if (const char* Keep = std::getenv("PICTAVO_KEEP_PICTURES"))
            I.save(QString(Keep) + "/" + D.File.c_str() + ".png");
        // Wrong gives an empty string when the check holds, so a failure prints what is wrong,
        // followed by the file's name.
        for (const TClassCheck& C : D.Checks) EXPECT_EQ(Wrong(I, C), "") << D.File;
    }
}

// dual_chart.emf is built with room for 48 handles and padded to 65536 + 16 bytes, so the low half
// of its size is small. The handle count must still read as 48, and the EMF+ header's flag must
// mark the file as dual.
TEST(MetafileClasses, TheHandleCountIsReadFromItsPlaceInTheHeader) {
    for (const TClassDrawing& D : MetafileClassDrawings()) {
        if (D.File != "dual_chart.emf") continue;
        const TMetafile M = MetafileOf(D.Bytes, D.File);
        EXPECT_EQ(M.Header().Handles, 48);
        EXPECT_EQ(D.Bytes.size() % 65536, 16u);
        EXPECT_TRUE(M.DualEMFPlus());
    }
}

TEST(MetafileClasses, TheDrawingsCutAndMutatedNeverCrash) {
    // Bytes that are no metafile any more are refused with an error; any other are drawn.
    auto Draw = [](const std::vector<uint8_t>& Bytes) {
        // Loading errors thrown as ESWFError end the case quietly. Anything that loads is drawn
        // through both outputs, where a crash fails the whole test.
        TMetafile M;
        try {
            M.LoadFromBytes(Bytes, "mutated.emf");
        } catch (const ESWFError&) {
            return;
        }
        DrawWithBothOutputs(M);
    };
    // A fixed seed makes every run mutate the same bytes.
    std::mt19937 Random(20261214);
    for (const TClassDrawing& D : MetafileClassDrawings()) {
        // Skips drawings larger than 20000 bytes, which leaves out the 64 KiB chart.
        if (D.Bytes.size() > 20000) continue;
        // The step grows with the length, 1 + Length / 16: 0, 1, …, 16, 18, 20, …, 32, 35. Cuts
        // are dense near the headers and sparser further on.
        for (size_t Length = 0; Length < D.Bytes.size(); Length += 1 + Length / 16)
            Draw({D.Bytes.begin(), D.Bytes.begin() + static_cast<std::ptrdiff_t>(Length)});
        // Bytes past the EMF header changed at random: records' sizes, counts, object numbers and values.
        for (int Round = 0; Round < 100; ++Round) {
            std::vector<uint8_t> Bytes = D.Bytes;
            // Each round changes one to six bytes, and every third round writes 0xFF.
            for (int i = 0, Changes = 1 + Round % 6; i < Changes; ++i) {
                // The first 88 bytes, the size of the header TEMFFile writes, are never changed.
                const size_t At = 88 + Random() % (Bytes.size() - 88);
                Bytes[At] = Round % 3 == 0 ? 0xFF : static_cast<uint8_t>(Random());
            }
            Draw(Bytes);
        }
    }
}

// Keeps the texts the walker hands out.
class TTextRecorder : public TMetafileOutput {
  public:
    // Every output call except DrawText is ignored.
    void DrawPath(const TMFPath&, const TMFFill&, const TMFStroke&, bool) override {}
    void DrawImage(const TMFBitmap&, const TMFPlace&, TMFBlend, double) override {}
    void DrawText(const TMFText& Text) override { Texts.push_back(Text); }
    void SetClip(const TMFClip&) override {}
    void DrawRasterOp(const TMFBitmap*, const TMFPlace&, uint32_t, const TMFFill&) override {}
    std::vector<TMFText> Texts;
};

TEST(MetafileClasses, SymbolFontCodesBecomeTheCharactersTheyShowInAFontThatHasThem) {
    struct Case {
        std::string Name;
        std::vector<uint8_t> Bytes;
        std::u16string Shown;
    } Cases[] = {
        {"Symbol in the ANSI set, wide",
         TEMFFile().Font(1, 20, 400, u"Symbol", 0).Select(1).Text(0, 0, u"Dr").Finish(), u"\u0394\u03C1"},
        {"Symbol, codes of the symbol page",
         TEMFFile().Font(1, 20, 400, u"Symbol", 2).Select(1).Text(0, 0, u"\uF061\uF0B3").Finish(),
         u"\u03B1\u2265"},
        {"Symbol, bytes of a WMF",
         TWMFFile(100, 100, 96).Font(20, "Symbol", 2).Record(0x012D, {0}).Text(0, 0, "pS").Finish(),
         u"\u03C0\u03A3"},
        {"Wingdings",
         TEMFFile().Font(1, 20, 400, u"Wingdings", 2).Select(1).Text(0, 0, u"\uF0FC\uF0A8").Finish(),
         u"\u2714\u25FB"},
        {"Zapf Dingbats",
         TEMFFile().Font(1, 20, 400, u"ZapfDingbats", 2).Select(1).Text(0, 0, u"H4").Finish(),
         u"\u2605\u2714"},
        {"Arial keeps its letters",
         TEMFFile().Font(1, 20, 400, u"Arial", 0).Select(1).Text(0, 0, u"Dr").Finish(), u"Dr"},
    };
    for (const Case& C : Cases) {
        // An EMF's first byte is 1, the low byte of its header record's type. The placeable WMF
        // here starts with 0xD7, so it gets the .wmf name.
        const TMetafile M = MetafileOf(C.Bytes, C.Name + (C.Bytes[0] == 1 ? ".emf" : ".wmf"));
        TTextRecorder Out;
        TMetafilePlayer(M, Out).Play();
        // Each case draws one text. ASSERT stops the test here, before front() could be read from
        // an empty list.
        ASSERT_EQ(Out.Texts.size(), 1u) << C.Name;
        const TMFText& T = Out.Texts.front();
        EXPECT_EQ(T.Codes, C.Shown) << C.Name;
        // Every code must have a non-empty outline in the face the player chose, so that face
        // really holds the characters.
        for (char16_t Code : T.Codes)
            EXPECT_FALSE(T.Face->Glyph(Code).Outline.Empty()) << C.Name << ": " << std::hex << int(Code);
    }
}

TEST(MetafileClasses, SymbolFontsAreKnownByTheirNames) {
    const std::pair<const char*, TSymbolFont> Cases[] = {
        {"Symbol", TSymbolFont::Symbol},          {"SYMBOL", TSymbolFont::Symbol},
        {"Wingdings 2", TSymbolFont::None},       {"Webdings", TSymbolFont::Webdings},
        {"Zapf Dingbats", TSymbolFont::Dingbats}, {"Arial", TSymbolFont::None},
        {"Symbolic", TSymbolFont::None},          {"", TSymbolFont::None},
    };
    // "SYMBOL" matching shows names are compared without regard to case. "Symbolic" and "Wingdings
    // 2" not matching shows that a name beginning with a known one is not enough.
    for (const auto& [Name, Font] : Cases) EXPECT_EQ(SymbolFontOf(Name), Font) << Name;
}

}  // namespace
