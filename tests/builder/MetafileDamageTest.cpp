// Damaged drawings: the reader keeps the records before the damage, and tells which record and which byte it
// is; whole drawings, ours and the corpus's, read as whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "MetafileFixtures.h"

namespace {

namespace fs = std::filesystem;

// A red square (10, 10)-(40, 40) first, then eight more figures in blue over the right half.
std::vector<uint8_t> SquareThenMoreEMF() {
    TEMFFile F(100, 100);
    F.Brush(1, 0, 0x0000FF).Select(1).Rectangle(10, 10, 40, 40).Brush(2, 0, 0xFF0000).Select(2);
    for (int i = 0; i < 8; ++i) F.Rectangle(60, 10 * i, 90, 10 * i + 10);
    return F.Finish();
}

std::vector<uint8_t> SquareThenMoreWMF() {
    TWMFFile F(100, 100, 96);
    F.Record(0x02FC, {0, 0x00FF, 0, 0}).Record(0x012D, {0}).Record(0x041B, {40, 40, 10, 10});
    F.Record(0x02FC, {0, 0, 0x00FF, 0}).Record(0x012D, {1});
    for (int i = 0; i < 8; ++i) F.Record(0x041B, {10 * i + 10, 90, 10 * i, 60});
    return F.Finish();
}

uint32_t Get32(const std::vector<uint8_t>& B, size_t At) {
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

// The byte offsets of the records of an EMF (header first) or a placeable WMF (after its two headers).
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& B, bool WMF) {
    std::vector<size_t> Starts;
    for (size_t At = WMF ? 22 + 18 : 0; At + 8 <= B.size();) {
        Starts.push_back(At);
        const size_t Size = WMF ? 2 * size_t{Get32(B, At)} : Get32(B, At + 4);
        if (Size == 0) break;
        At += Size;
    }
    return Starts;
}

QRgb PixelAt(const TMetafile& M, int X, int Y) {
    QImage Image(100, 100, QImage::Format_RGB32);
    Image.fill(Qt::white);
    PaintMetafile(M, Image, QRectF(0, 0, 100, 100));
    return Image.pixel(X, Y);
}

TEST(MetafileDamage, DamagedDrawingsKeepWhatComesBeforeAndSayWhere) {
    for (const bool WMF : {false, true}) {
        SCOPED_TRACE(WMF ? "WMF" : "EMF");
        const std::vector<uint8_t> Whole = WMF ? SquareThenMoreWMF() : SquareThenMoreEMF();
        const std::vector<size_t> Starts = RecordStarts(Whole, WMF);
        // The record that holds the middle of the file: cut there, it is the one that does not fit.
        const size_t Half = Whole.size() / 2;
        size_t Cut = 0;
        while (Cut + 1 < Starts.size() && Starts[Cut + 1] <= Half) ++Cut;
        const size_t Square = WMF ? 2 : 3;  // the index of the square's record (an EMF counts its header)
        ASSERT_GT(Cut, Square) << "the square lies in the first half";
        const size_t Header = WMF ? 40 : 88;  // where the records after the header begin

        std::vector<uint8_t> CutInHalf(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Half));
        std::vector<uint8_t> ZeroSize = Whole;
        const size_t Zeroed = Starts[Square + 1];
        for (size_t i = 0; i < 4; ++i) ZeroSize[Zeroed + (WMF ? 0 : 4) + i] = 0;
        std::vector<uint8_t> Random(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Header));
        std::mt19937 Noise(7);
        for (int i = 0; i < 300; ++i) Random.push_back(static_cast<uint8_t>(Noise()));

        const auto Number = [](size_t Index) { return std::to_string(Index + 1); };  // counted from 1
        const struct {
            const char* What;
            std::vector<uint8_t> Bytes;
            std::string Where;  // the start of Damage()
            bool SquareKept;
        } Cases[] = {
            {"cut in half", CutInHalf,
             "record " + Number(Cut) + ", at byte " + std::to_string(Starts[Cut]) + ", claims ", true},
            {"a record size of 0", ZeroSize,
             "record " + Number(Square + 1) + ", at byte " + std::to_string(Zeroed) +
                 ", has a size of 0 bytes",
             true},
            {"random bytes after a good header", Random,
             "record " + Number(WMF ? 0 : 1) + ", at byte " + std::to_string(Header) + ", ", false},
        };
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.What);
            const TMetafile M = MetafileOf(C.Bytes, WMF ? "damaged.wmf" : "damaged.emf");
            EXPECT_EQ(M.Damage().substr(0, C.Where.size()), C.Where) << M.Damage();
            EXPECT_EQ(PixelAt(M, 25, 25) == qRgb(255, 0, 0), C.SquareKept);
            EXPECT_EQ(PixelAt(M, 75, 75), qRgb(255, 255, 255)) << "nothing after the damage is drawn";
        }
        const TMetafile Intact = MetafileOf(Whole);
        EXPECT_EQ(Intact.Damage(), "");
        EXPECT_EQ(PixelAt(Intact, 25, 25), qRgb(255, 0, 0));
        EXPECT_EQ(PixelAt(Intact, 75, 75), qRgb(0, 0, 255));
        // A file that stops between two records lacks only its end record.
        const std::vector<uint8_t> NoEnd(Whole.begin(),
                                         Whole.begin() + static_cast<std::ptrdiff_t>(Starts.back()));
        EXPECT_EQ(MetafileOf(NoEnd).Damage(),
                  "the file ends at byte " + std::to_string(Starts.back()) + " before its end record");
    }
}

TEST(MetafileDamage, TheCorpusDrawingsAreWhole) {
    const fs::path Dir = fs::path(PICTAVO_CORPUS_DIR).parent_path() / "metafiles" / "files";
    if (!fs::is_directory(Dir)) GTEST_SKIP() << "no corpus at " << Dir;
    size_t Read = 0;
    for (const auto& Entry : fs::directory_iterator(Dir)) {
        TMetafile M;
        M.LoadFromFile(Entry.path().string());
        EXPECT_EQ(M.Damage(), "") << Entry.path();
        ++Read;
    }
    EXPECT_GE(Read, 8u);
}

}  // namespace
