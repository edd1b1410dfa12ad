/*
 * Checks that bitmaps loaded with LoadBMP are analysed into lossless-image parameters and
 * converted into the exact pixel bytes the test expects. The test also checks that
 * MakeLosslessData's zlib stream inflates back to those same bytes. Each check runs
 * AnalyseLosslessBitmap first, and its result goes into both LosslessPixels and MakeLosslessData
 * for the same reader. The cases cover every depth, palette compaction, row padding, alpha
 * handling and an oversized run-length picture.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "BMPTestUtil.h"
#include "LosslessData.h"

using namespace bmptest;

namespace {

// Inflates a zlib stream and returns exactly the bytes it produced. The buffer has 16 spare bytes,
// so slightly too much output still returns and fails the comparison with the expected size
// instead of overflowing the buffer. On entry Length holds the capacity and on exit the count
// written, so the final resize trims the unused tail.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& Z, size_t Size) {
    std::vector<uint8_t> Out(Size + 16);
    uLongf Length = static_cast<uLongf>(Out.size());
    EXPECT_EQ(uncompress(Out.data(), &Length, Z.data(), static_cast<uLong>(Z.size())), Z_OK);
    Out.resize(Length);
    return Out;
}

}  // namespace

// Each depth gives the tag format, row padding and bytes players expect; the zlib data inflates to them.
TEST(LosslessData, PixelDataOfEveryFormat) {
    std::vector<TRGBQuad> Five;
    // Entry i is stored as {i, 10+i, 20+i}, and the outputs below show these bytes reversed, so
    // entry 2 appears as 22, 12, 2.
    for (int i = 0; i < 9; ++i) Five.push_back({uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), 0});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        uint8_t Format, BitmapFormat;
        uint32_t PaddedWidth, ColorCount;
        bool HasAlpha;
        std::vector<uint8_t> Pixels;
    };
    // In the 8-bit case, pixels 8, 2, 4, 0 and 6 use entries 0, 2, 4, 6 and 8. These are kept in
    // ascending order and renumbered 0 to 4, so the row becomes 4, 1, 2, 0, 3, padded from 5 to 8
    // bytes. In the premultiplied 32-bit case, alpha 128 scales 50, 200 and 100 to 25, 100 and 50.
    const TCase Cases[] = {
        {"24-bit 3 x 2: 255 R G B, top row first",
         MakeBMP(3, 2, 24, BI_RGB, {},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}),
         5,
         5,
         3,
         0,
         false,
         {255, 13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7}},
        {"8-bit using 5 of 9 entries: compact table, rows padded to 4",
         MakeBMP(5, 1, 8, BI_RGB, Five, {8, 2, 4, 0, 6, 0, 0, 0}, 9),
         3,
         3,
         8,
         5,
         false,
         {20, 10, 0, 22, 12, 2, 24, 14, 4, 26, 16, 6, 28, 18, 8, 4, 1, 2, 0, 3, 0, 0, 0}},
        {"4-bit high nibble first",
         MakeBMP(3, 1, 4, BI_RGB, Five, {0x21, 0x20, 0, 0}, 9),
         3,
         3,
         4,
         2,
         false,
         {21, 11, 1, 22, 12, 2, 1, 0, 1, 0}},
        {"1-bit most significant bit first",
         MakeBMP(3, 1, 1, BI_RGB, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0x40, 0, 0, 0}),
         3,
         3,
         4,
         2,
         false,
         {0, 0, 0, 255, 255, 255, 0, 1, 0, 0}},
        {"8-bit mix of alpha 0 and 255: RGBA table, transparent entry black",
         MakeBMP(2, 1, 8, BI_RGB, {{1, 2, 3, 255}, {4, 5, 6, 0}}, {1, 0, 0, 0}, 2),
         3,
         3,
         4,
         2,
         true,
         {3, 2, 1, 255, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"16-bit odd width: high byte first, one zero pixel of padding",
         MakeBMP(3, 1, 16, BI_RGB, {}, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x1A, 0, 0}),
         4,
         4,
         4,
         0,
         false,
         {0x12, 0x34, 0x56, 0x78, 0x1A, 0xBC, 0, 0}},
        {"32-bit with all alpha bytes 0 is opaque",
         MakeBMP(2, 1, 32, BI_RGB, {}, {1, 2, 3, 0, 4, 5, 6, 0}),
         1,
         5,
         2,
         0,
         true,
         {255, 3, 2, 1, 255, 6, 5, 4}},
        {"32-bit alpha: premultiplied, clear pixels all zero",
         MakeBMP(3, 1, 32, BI_RGB, {}, {100, 200, 50, 255, 100, 200, 50, 128, 100, 200, 50, 0}),
         1,
         5,
         3,
         0,
         true,
         {255, 50, 200, 100, 128, 25, 100, 50, 0, 0, 0, 0}},
    };
    // SCOPED_TRACE prefixes each failure with the case name, since all cases share one loop body.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBMPReader B = LoadBMP(C.File);
        const TLosslessInfo I = AnalyseLosslessBitmap(B);
        EXPECT_EQ(I.Format, C.Format);
        EXPECT_EQ(I.BitmapFormat(), C.BitmapFormat);
        EXPECT_EQ(I.Width, B.Width());
        EXPECT_EQ(I.Height, B.Height());
        EXPECT_EQ(I.PaddedWidth, C.PaddedWidth);
        EXPECT_EQ(I.ColorCount, C.ColorCount);
        EXPECT_EQ(I.HasAlpha, C.HasAlpha);
        EXPECT_EQ(LosslessPixels(B, I), C.Pixels);
        // The expected size is passed so Inflate's buffer fits the correct output.
        EXPECT_EQ(Inflate(MakeLosslessData(B, I), C.Pixels.size()), C.Pixels);
    }
}

// The alpha byte is set to 7 after loading, so the analysis sees a pixel that is no longer
// all-zero alpha. With false the byte is ignored and the pixel is opaque 255. With true it is
// premultiplied and rounded: 30×7/255 ≈ 0.82 gives 1, 20 gives 1, and 10 gives 0.
TEST(LosslessData, AlphaCheckOffTakes32BitAsOpaque) {
    TBMPReader B = LoadBMP(MakeBMP(1, 1, 32, BI_RGB, {}, {10, 20, 30, 0}));
    B.ImageRow(0)[3] = 7;
    const TLosslessInfo I = AnalyseLosslessBitmap(B);
    EXPECT_EQ(LosslessPixels(B, I, false), (std::vector<uint8_t>{255, 30, 20, 10}));
    EXPECT_EQ(LosslessPixels(B, I, true), (std::vector<uint8_t>{7, 1, 1, 0}));
}

// A few bytes of run-length data can make a picture of 150 million pixels: it converts with the pixels the
// data sets where they were put and every other one the first colour, its palette renumbered.
TEST(LosslessData, TinyRunLengthFileOfAHugePicture) {
    // Only entries 0 and 7 are used, so the table shrinks to two colours, renumbered 0 and 1.
    std::vector<TRGBQuad> Palette(8, TRGBQuad{1, 2, 3, 0});
    Palette[7] = {7, 8, 9, 0};
    const int32_t W = 15105, H = 10240;
    // Three pixels of entry 7 at the bottom left, then the end of the bitmap.
    TBMPReader B = LoadBMP(MakeBMP(W, H, 8, BI_RLE8, Palette, {3, 7, 0, 1}));
    const TLosslessInfo I = AnalyseLosslessBitmap(B);
    EXPECT_EQ(I.Format, 3);
    EXPECT_EQ(I.ColorCount, 2u);
    EXPECT_FALSE(I.HasAlpha);
    const std::vector<uint8_t> Pixels = LosslessPixels(B, I);
    // 15105 rounded up to a multiple of 4 is 15108, and the 6 bytes before the rows are the two
    // RGB table entries.
    const size_t Padded = (W + 3) & ~3;
    ASSERT_EQ(Pixels.size(), 2 * 3 + Padded * H);
    EXPECT_EQ(std::vector<uint8_t>(Pixels.begin(), Pixels.begin() + 6),
              (std::vector<uint8_t>{3, 2, 1, 9, 8, 7}));
    // Rows come out top first, so the run-length data's bottom row is the last one: three pixels
    // of new index 1, then index 0.
    const auto Bottom = Pixels.begin() + 6 + static_cast<std::ptrdiff_t>(Padded * (H - 1));
    EXPECT_EQ(std::vector<uint8_t>(Bottom, Bottom + 4), (std::vector<uint8_t>{1, 1, 1, 0}));
    // Exactly three bytes equal 1, so every other pixel and all padding took index 0.
    EXPECT_EQ(std::count(Pixels.begin() + 6, Pixels.end(), 1), 3);
}
