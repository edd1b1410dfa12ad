/*
 * Checks the BMP decoder against files written by ImageMagick's convert and against byte images
 * built here, field by field. Each ImageMagick case draws one of three fixed patterns onto a 7 by
 * 5 grid, saves it as a PPM and converts it to a chosen BMP kind. It then loads the result and
 * compares every pixel with the pattern recomputed at that point. Hand-built files from MakeBMP
 * cover run-length streams, bit-field masks, the palette alpha rule, palette compaction, and
 * refusals. They are edited in place at fixed little-endian offsets: 10 for the pixel data offset,
 * 14 for the info header size and 22 for the height.
 */
#include <gtest/gtest.h>

#include "BMPReader.h"
#include "BMPTestUtil.h"

using namespace bmptest;

namespace {

// At 24 bits a 7-pixel row is 21 bytes stored in 24, at 8 bits 7 in 8, and at 4 bits 3.5 bytes in
// 4.
constexpr int W = 7, H = 5;  // odd width: rows of every depth need padding

// Each pattern fits within the colours of the depths it is used for: 2 for 1-bit, 4 for 4-bit and
// 20 for 8-bit palettes and true colour.
enum class TSource { TwoColours, FourColours, TwentyColours };

// The pattern is a pure function of its position, so expected pixels are recomputed at check time.
// For example, TwentyColours at X=3, Y=2 gives I=(3+14)%20=17, that is R 204, G 51, B 629%256=117.
TRGBA SourcePixel(TSource S, int X, int Y) {
    switch (S) {
        case TSource::TwoColours:
            // A checkerboard with black at the origin; X+Y odd is white.
            return (X + Y) % 2 ? TRGBA{255, 255, 255} : TRGBA{0, 0, 0};
        case TSource::FourColours: {
            static const TRGBA C[] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 255, 0}};
            return C[(X + 2 * Y) % 4];
        }
        default: {
            const int I = (X + W * Y) % 20;
            return {uint8_t(I * 12), uint8_t(255 - I * 12), uint8_t(I * 37 % 256)};
        }
    }
}

// The size assertions return from this helper before the loops, so a wrong size never indexes
// outside the bitmap. Colour channels may differ by Tolerance, but alpha must match exactly.
void ExpectPixels(const TBMPReader& B, TSource S, int Tolerance, uint8_t Alpha = 255) {
    ASSERT_EQ(B.Width(), W);
    ASSERT_EQ(B.Height(), H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TRGBA Want = SourcePixel(S, X, Y), Got = PixelAt(B, X, Y);
            EXPECT_NEAR(Got.R, Want.R, Tolerance) << X << "," << Y;
            EXPECT_NEAR(Got.G, Want.G, Tolerance) << X << "," << Y;
            EXPECT_NEAR(Got.B, Want.B, Tolerance) << X << "," << Y;
            EXPECT_EQ(Got.A, Alpha) << X << "," << Y;
        }
}

// Pixels go in row-major order, top row first. The file name carries the enum value, so each
// source has its own file in the folder, and making the same source again overwrites it.
std::string MakeSource(const TTempDir& Dir, TSource S) {
    std::vector<TRGBA> Pixels;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Pixels.push_back(SourcePixel(S, X, Y));
    const std::string Name = Dir.File("source" + std::to_string(int(S)) + ".ppm");
    WritePPM(Name, W, H, Pixels);
    return Name;
}

// Reads the info header size as a little-endian 32-bit value at offset 14, right after the 14-byte
// file header. It is 12, 40, 108 or 124 here.
uint32_t HeaderSize(const std::vector<uint8_t>& F) {
    return F[14] | F[15] << 8 | F[16] << 16 | F[17] << 24;
}

// A V5 file turned into the same picture with a V4 header (the V5 fields are the last 16 header bytes).
std::vector<uint8_t> V5ToV4(std::vector<uint8_t> F) {
    // Removes header bytes 108 to 123, counted from the info header's start at offset 14.
    F.erase(F.begin() + 14 + 108, F.begin() + 14 + 124);
    // Only the low byte of the size needs writing; 124 and 108 both leave the upper three bytes
    // zero.
    F[14] = 108;
    // The pixel data now starts 16 bytes earlier; an offset of 138 (14+124) becomes 122.
    const uint32_t Offset = (F[10] | F[11] << 8 | F[12] << 16 | F[13] << 24) - 16;
    for (int i = 0; i < 4; ++i) F[10 + i] = uint8_t(Offset >> (8 * i));
    return F;
}

}  // namespace

// Every kind of BMP file ImageMagick writes decodes to the pixels it was made from.
TEST(BMPReader, DecodesEveryKindOfFile) {
    // Tolerance is 10 for the 16-bit kinds, because 5- and 6-bit channels cannot hold every 8-bit
    // value of the pattern.
    struct TCase {
        const char* Name;
        TSource Source;
        const char* Options;
        const char* Format;
        int Bits;
        uint32_t Header;  // bytes of the info header in the file
        int Tolerance;
    };
    // The format prefix picks the header: BMP3 writes 40 bytes, BMP writes 124 and BMP2 writes the
    // 12-byte core header.
    const TCase Cases[] = {
        {"1-bit", TSource::TwoColours, "-type Bilevel", "BMP3", 1, 40, 0},
        {"4-bit", TSource::FourColours, "-type Palette", "BMP3", 4, 40, 0},
        {"8-bit", TSource::TwentyColours, "-type Palette", "BMP3", 8, 40, 0},
        {"RLE8 few colours", TSource::FourColours, "-type Palette -compress RLE", "BMP3", 8, 40, 0},
        {"RLE8", TSource::TwentyColours, "-type Palette -compress RLE", "BMP3", 8, 40, 0},
        {"24-bit", TSource::TwentyColours, "-type TrueColor", "BMP3", 24, 40, 0},
        {"32-bit", TSource::TwentyColours, "-type TrueColorAlpha -define bmp3:alpha=true", "BMP3", 32, 40, 0},
        {"16-bit 5-5-5 without masks", TSource::TwentyColours, "-type TrueColor -define bmp:subtype=RGB555",
         "BMP3", 16, 40, 10},
        {"16-bit 5-6-5 V5", TSource::TwentyColours, "-type TrueColor -define bmp:subtype=RGB565", "BMP", 16,
         124, 10},
        {"16-bit 5-5-5 V5", TSource::TwentyColours, "-type TrueColor -define bmp:subtype=RGB555", "BMP", 16,
         124, 10},
        {"4-bit V5", TSource::FourColours, "-type Palette", "BMP", 4, 124, 0},
        {"32-bit V5 bit fields", TSource::TwentyColours, "-type TrueColorAlpha", "BMP", 32, 124, 0},
        {"core 1-bit", TSource::TwoColours, "-type Bilevel", "BMP2", 1, 12, 0},
        {"core 4-bit", TSource::FourColours, "-type Palette", "BMP2", 4, 12, 0},
        {"core 8-bit", TSource::TwentyColours, "-type Palette", "BMP2", 8, 12, 0},
        {"core 24-bit", TSource::FourColours, "-type TrueColor", "BMP2", 24, 12, 0},
    };
    TTempDir Dir;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Out = Dir.File(std::string(C.Name) + ".bmp");
        // The output path is quoted because case names such as "RLE8 few colours" contain spaces.
        Convert(MakeSource(Dir, C.Source) + " " + C.Options + " " + C.Format + ":'" + Out + "'");
        const std::vector<uint8_t> File = ReadFile(Out);
        // An ASSERT here ends the whole test, not just this case, when the converter wrote some
        // other header kind.
        ASSERT_EQ(HeaderSize(File), C.Header);
        TBMPReader B;
        B.LoadFromFile(Out);
        EXPECT_EQ(B.BitCount(), C.Bits);
        EXPECT_EQ(B.TransparentIndex(), -1);
        ExpectPixels(B, C.Source, C.Tolerance);
        // Each V5 file is decoded a second time with a V4 header made from it, so the 108-byte
        // header is covered too.
        if (C.Header == 124) {
            SCOPED_TRACE("as V4");
            ExpectPixels(LoadBMP(V5ToV4(File)), C.Source, C.Tolerance);
        }
    }
}

TEST(BMPReader, TopDownRowsAreFlipped) {
    TTempDir Dir;
    const std::string Out = Dir.File("a.bmp");
    Convert(MakeSource(Dir, TSource::TwentyColours) + " -type TrueColor BMP3:" + Out);
    std::vector<uint8_t> F = ReadFile(Out);
    // reverse the rows and negate the height
    const size_t Stride = TBMPReader::StrideFor(W, 24), Offset = F[10];
    std::vector<uint8_t> Flipped(F.begin(), F.begin() + Offset);
    // Copying rows from last to first turns the stored bottom-up order into top-down.
    for (int Row = H - 1; Row >= 0; --Row)
        Flipped.insert(Flipped.end(), F.begin() + Offset + Row * Stride,
                       F.begin() + Offset + (Row + 1) * Stride);
    // A negative height at offset 22 marks top-down rows; -5 is written as the bytes FB FF FF FF.
    const uint32_t Negative = static_cast<uint32_t>(-H);
    for (int i = 0; i < 4; ++i) Flipped[22 + i] = uint8_t(Negative >> (8 * i));
    const TBMPReader B = LoadBMP(Flipped);
    EXPECT_EQ(B.Height(), H);
    ExpectPixels(B, TSource::TwentyColours, 0);
}

// Runs, literal runs with and without padding, clipped runs, end of line, delta moves and end of bitmap.
TEST(BMPReader, DecodesRunLengthData) {
    // The 16 entries differ from one another, and the checks below compare indices, not colours.
    std::vector<TRGBQuad> Palette;
    for (int i = 0; i < 16; ++i) Palette.push_back({uint8_t(i), uint8_t(16 * i), uint8_t(255 - i), 0});
    struct TCase {
        const char* Name;
        int Bits;
        uint32_t Compression;
        std::vector<uint8_t> Data;
        std::vector<std::vector<int>> Rows;  // top row first
    };
    // Data is stored bottom row first while Rows lists the top row first, so the last entry of
    // Rows is the first decoded. Compression 1 is RLE8 and 2 is RLE4.
    const TCase Cases[] = {
        {"RLE8",
         8,
         1,
         {3, 1, 0, 0,                    // bottom row: run of three 1s, end of line
          0, 3, 2, 3, 4, 0, 6, 5, 0, 0,  // literal 2 3 4 padded to a word, run of six 5s clipped to one
          0, 2, 1, 0, 2, 7, 0, 1},       // delta one right, run of two 7s, end of bitmap
         {{0, 7, 7, 0}, {2, 3, 4, 5}, {1, 1, 1, 0}}},
        {"RLE4",
         4,
         2,
         {4, 0x12, 0, 0,            // bottom row: alternating 1 2 1 2
          0, 3, 0x34, 0x50, 0, 1},  // literal 3 4 5 (two bytes, no padding), end of bitmap
         {{3, 4, 5, 0}, {1, 2, 1, 2}}},
        {"RLE4 padded literal and delta",
         4,
         2,
         {0, 2, 0, 1, 0, 5, 0x9A, 0xBC, 0xD0, 0,  // delta one row up; literal 9 A B C (D clipped), padded
          0, 1},
         {{9, 10, 11, 12}, {0, 0, 0, 0}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int Height = static_cast<int>(C.Rows.size());
        const TBMPReader B = LoadBMP(MakeBMP(4, Height, C.Bits, C.Compression, Palette, C.Data));
        ASSERT_EQ(B.BitCount(), C.Bits);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < 4; ++X)
                EXPECT_EQ(B.PixelIndex(B.ImageRow(Y), X), C.Rows[Y][X]) << X << "," << Y;
    }
}

TEST(BMPReader, ReadsBitFieldMasks) {
    // 32-bit pixels stored as R, G, B, A bytes (masks 0xFF, 0xFF00, 0xFF0000, 0xFF000000), and 16-bit
    // 4-4-4 pixels; both after a 40-byte header followed by their masks.
    std::vector<uint8_t> F32 = MakeBMP(2, 1, 32, BI_BITFIELDS, {}, {10, 20, 30, 40, 200, 100, 50, 0});
    std::vector<uint8_t> Masks;
    for (uint32_t M : {0xFFu, 0xFF00u, 0xFF0000u}) Put32(Masks, M);
    // The three masks go right after the 40-byte header at byte 54.
    F32.insert(F32.begin() + 54, Masks.begin(), Masks.end());
    // The pixel offset grows by 12 so it still points at the pixels; 54+12=66 stays within the low
    // byte.
    F32[10] += 12;
    // the 40-byte header carries no alpha mask, so alpha is 0 (a bitmap without alpha)
    const TBMPReader B32 = LoadBMP(F32);
    EXPECT_EQ(PixelAt(B32, 0, 0), (TRGBA{10, 20, 30, 0}));
    EXPECT_EQ(PixelAt(B32, 1, 0), (TRGBA{200, 100, 50, 0}));

    std::vector<uint8_t> F16 =
        MakeBMP(1, 1, 16, BI_BITFIELDS, {}, {0x0F, 0x0F, 0, 0});  // 0x0F0F: R 15 G 0 B 15
    std::vector<uint8_t> Masks16;
    for (uint32_t M : {0x0F00u, 0x00F0u, 0x000Fu}) Put32(Masks16, M);
    F16.insert(F16.begin() + 54, Masks16.begin(), Masks16.end());
    F16[10] += 12;
    // Each 4-bit channel at its maximum of 15 scales to 255. No alpha mask is given here, yet the
    // expected alpha is 255, unlike the 32-bit case above.
    EXPECT_EQ(PixelAt(LoadBMP(F16), 0, 0), (TRGBA{255, 0, 255, 255}));
}

TEST(BMPReader, PaletteAlphaRule) {
    struct TCase {
        const char* Name;
        int Bits;
        std::vector<uint8_t> Alphas;  // of the palette entries written
        uint32_t ClrUsed;
        std::vector<uint8_t> Expected;  // alpha bytes of the first entries after loading
        int Transparent;
    };
    // For 8 bits, alphas are kept only when the palette holds both 0 and 255, and the first entry
    // with 0 becomes the transparent index. In the last 8-bit case, with no colours-used count,
    // the index is 4, the first entry past the four written.
    const TCase Cases[] = {
        {"8-bit all zero becomes opaque", 8, {0, 0, 0, 0}, 4, {255, 255, 255, 255}, -1},
        {"8-bit mix of 0 and 255 is kept", 8, {255, 0, 255, 0}, 4, {255, 0, 255, 0}, 1},
        {"8-bit without 0 is kept", 8, {255, 128, 7, 255}, 4, {255, 128, 7, 255}, -1},
        {"8-bit 0 without 255 becomes opaque", 8, {128, 0, 7, 0}, 4, {255, 255, 255, 255}, -1},
        {"8-bit unused entries count when no colours-used count",
         8,
         {255, 255, 255, 255},
         0,
         {255, 255, 255, 255},
         4},
        {"4-bit is always opaque", 4, {255, 0, 255, 0}, 4, {255, 255, 255, 255}, -1},
        {"1-bit is always opaque", 1, {0, 255}, 2, {255, 255}, -1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TRGBQuad> Palette;
        for (uint8_t A : C.Alphas) Palette.push_back({1, 2, 3, A});
        // One pixel of index 0, stored as a single row padded to 4 bytes.
        const TBMPReader B = LoadBMP(MakeBMP(1, 1, C.Bits, BI_RGB, Palette, {0, 0, 0, 0}, C.ClrUsed));
        for (size_t i = 0; i < C.Expected.size(); ++i)
            EXPECT_EQ(B.Palette()[i].rgbReserved, C.Expected[i]) << i;
        EXPECT_EQ(B.TransparentIndex(), C.Transparent);
    }
}

TEST(BMPReader, CompactsPaletteToUsedEntries) {
    std::vector<TRGBQuad> Palette;
    // Entry i has red i, so a colour shows which original index it came from.
    for (int i = 0; i < 16; ++i) Palette.push_back({uint8_t(i), 0, 0, 255});
    struct TCase {
        const char* Name;
        int Bits;
        std::vector<uint8_t> Row;  // one row of Width pixels, as stored
        int Transparent;
        int Count;
        std::vector<int> Indices;  // after compaction
        int NewTransparent;
        int Width = 4;
    };
    // Used entries keep their order. In "8-bit", 3, 7 and 9 become 0, 1 and 2, so the row 7 3 7 9
    // reads 1 0 1 2 and transparent 9 becomes 2. A transparent entry no pixel uses becomes -1.
    const TCase Cases[] = {
        {"8-bit", 8, {7, 3, 7, 9}, 9, 3, {1, 0, 1, 2}, 2},
        {"8-bit transparent entry unused", 8, {7, 3, 7, 9}, 5, 3, {1, 0, 1, 2}, -1},
        {"4-bit", 4, {0xF3, 0x3F, 0, 0}, -1, 2, {1, 0, 0, 1}, -1},
        {"8-bit using only entry 1", 8, {1, 1, 1, 1}, -1, 2, {1, 1, 1, 1}, -1},
        {"1-bit using only entry 0", 1, {0x00, 0, 0, 0}, -1, 1, {0, 0, 0, 0}, -1},
        {"1-bit padding bits do not count", 1, {0x0F, 0, 0, 0}, -1, 1, {0, 0, 0, 0}, -1},
        {"1-bit", 1, {0x40, 0, 0, 0}, -1, 2, {0, 1, 0, 0}, -1},
        // Rows wider than a byte's pixels, ending in a part of one: the padding neither counts nor moves.
        {"8-bit padding bytes", 8, {2, 2, 2, 2, 2, 9, 9, 9}, 9, 1, {0, 0, 0, 0, 0}, -1, 5},
        {"4-bit padding nibble", 4, {0x5F, 0x5E, 0, 0}, 14, 2, {0, 1, 0}, -1, 3},
        {"4-bit both nibbles renumbered", 4, {0x9A, 0xA9, 0x3E, 0}, 3, 3, {1, 2, 2, 1, 0}, 0, 5},
        {"1-bit padding in a later byte", 1, {0x00, 0x1F, 0, 0}, -1, 1, std::vector<int>(11, 0), -1, 11},
        {"1-bit ones in a later byte",
         1,
         {0x00, 0x20, 0, 0},
         -1,
         2,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         -1,
         11},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBMPReader B = LoadBMP(MakeBMP(C.Width, 1, C.Bits, BI_RGB,
                                       {Palette.begin(), Palette.begin() + (C.Bits == 1 ? 2 : 16)}, C.Row));
        B.SetTransparentIndex(C.Transparent);
        // The colour of pixel 1 before compaction, compared afterwards to show that renumbering
        // keeps colours.
        const TRGBQuad Before = B.Palette()[C.Indices.empty() ? 0 : B.PixelIndex(B.ImageRow(0), 1)];
        EXPECT_EQ(B.CompactPalette(), C.Count);
        // This only checks that the case table has one expected index per pixel.
        ASSERT_EQ(C.Indices.size(), static_cast<size_t>(C.Width));
        for (int X = 0; X < C.Width; ++X) EXPECT_EQ(B.PixelIndex(B.ImageRow(0), X), C.Indices[X]) << X;
        EXPECT_EQ(B.Palette()[B.PixelIndex(B.ImageRow(0), 1)], Before);  // pixels keep their colour
        EXPECT_EQ(B.TransparentIndex(), C.NewTransparent);
    }
}

// A row the same as the one before it (blank rows, mostly) is renumbered the same way; padding stays as it
// was.
TEST(BMPReader, CompactsRepeatedRows) {
    std::vector<TRGBQuad> Palette;
    for (int i = 0; i < 16; ++i) Palette.push_back({uint8_t(i), 0, 0, 255});
    struct TCase {
        int Bits;
        std::vector<uint8_t> Rows, Compacted;  // three rows of three pixels, as stored, bottom row first
    };
    // In the 4-bit rows, 3, 5, 9 and A become 0, 1, 2 and 3, so 0x9A becomes 0x23. The padding
    // nibble E in 0x5E stays, giving 0x1E. In the 8-bit rows the padding bytes 77 and 66 stay as
    // they are.
    const TCase Cases[] = {
        {4,
         {0x9A, 0x5E, 0, 0, 0x9A, 0x5E, 0, 0, 0x3A, 0x9F, 0, 0},
         {0x23, 0x1E, 0, 0, 0x23, 0x1E, 0, 0, 0x03, 0x2F, 0, 0}},
        {8, {9, 10, 5, 77, 9, 10, 5, 77, 3, 10, 9, 66}, {2, 3, 1, 77, 2, 3, 1, 77, 0, 3, 2, 66}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Bits);
        TBMPReader B = LoadBMP(MakeBMP(3, 3, C.Bits, BI_RGB, Palette, C.Rows));
        EXPECT_EQ(B.CompactPalette(), 4);
        const uint8_t* Stored = B.ScanLine(0);
        // The whole stored buffer is compared, padding included, taking 3*RowStride bytes from
        // ScanLine(0).
        EXPECT_EQ(std::vector<uint8_t>(Stored, Stored + 3 * B.RowStride()), C.Compacted);
        // The second used index is 5, so entry 1 must now hold the old entry 5.
        EXPECT_EQ(B.Palette()[1], Palette[5]);
    }
}

// Damaged or hostile files raise an error naming the file, before taking memory for pixels.
TEST(BMPReader, RefusesBadFiles) {
    // Every file made here carries just 4 bytes of pixels, whatever size it declares. Huge sizes
    // must therefore be refused from the header alone, and Size overwrites only byte 14.
    auto Header = [](int32_t Width, int32_t Height, int Bits, uint32_t Compression, uint32_t Size = 40) {
        std::vector<uint8_t> F = MakeBMP(Width, Height, Bits, Compression, {}, {0, 0, 0, 0});
        F[14] = static_cast<uint8_t>(Size);
        return F;
    };
    std::vector<uint8_t> NoMagic = Header(1, 1, 24, 0);
    NoMagic[0] = 'X';
    // A complete 4 by 2 RLE8 file, cut short below to test truncation.
    const std::vector<uint8_t> Complete = MakeBMP(4, 2, 8, BI_RLE8, {}, {4, 1, 0, 0, 4, 2, 0, 1});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Message;
    };
    // 100000 by 100000 is 10^10 pixels. Height -2^31 has no positive int32 counterpart. The 3000
    // by 3000 file is within the limit, but its data is missing.
    const TCase Cases[] = {
        {"100000 x 100000 pixels", Header(100000, 100000, 24, 0), "too large"},
        {"100000 x 100000 compressed", Header(100000, 100000, 8, BI_RLE8), "too large"},
        {"top-down 100000 x 100000", Header(100000, -100000, 32, 0), "too large"},
        {"height -2^31", Header(1, INT32_MIN, 24, 0), "too large"},
        {"pixels missing", Header(3000, 3000, 24, 0), "truncated"},
        {"no pixels", Header(0, 5, 24, 0), "no pixels"},
        {"OS/2 2.x header", Header(1, 1, 24, 0, 64), "header of 64 bytes is not supported"},
        {"7 bits", Header(1, 1, 7, 0), "7 bits per pixel are not supported"},
        {"embedded JPEG", Header(1, 1, 24, 4), "compression 4 is not supported"},
        {"RLE8 with 24 bits", Header(1, 1, 24, BI_RLE8), "does not fit"},
        {"not a bitmap", NoMagic, "not a bitmap file"},
        {"header cut short", std::vector<uint8_t>(Complete.begin(), Complete.begin() + 30), "truncated"},
        {"RLE data ends early", std::vector<uint8_t>(Complete.begin(), Complete.end() - 2), "truncated"},
        {"RLE literal beyond the end", MakeBMP(4, 2, 8, BI_RLE8, {}, {0, 10, 1, 2}), "truncated"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            // If nothing is thrown the case fails; an exception of any other type escapes and
            // fails the whole test.
            LoadBMP(C.File);
            ADD_FAILURE() << "no error";
        } catch (const ESWFError& E) {
            // rfind from position 0 checks that the message starts with the file name under which
            // LoadBMP loaded it.
            EXPECT_EQ(std::string(E.what()).rfind("test.bmp: ", 0), 0u) << E.what();
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
    }
}

TEST(BMPReader, TruncatedFileErrorNamesTheFile) {
    TTempDir Dir;
    const std::string Out = Dir.File("cut.bmp");
    Convert(MakeSource(Dir, TSource::TwentyColours) + " -type TrueColor BMP3:" + Out);
    std::vector<uint8_t> F = ReadFile(Out);
    // Halving the file keeps the headers but drops most of the pixel rows.
    F.resize(F.size() / 2);
    WriteFile(Out, F);
    TBMPReader B;
    try {
        B.LoadFromFile(Out);
        FAIL() << "no error";
    } catch (const ESWFError& E) {
        EXPECT_EQ(std::string(E.what()), Out + ": the bitmap file is truncated");
    }
    // The same reader is used again after a failed load, and a missing file raises the same error
    // type.
    EXPECT_THROW(B.LoadFromFile(Dir.File("missing.bmp")), ESWFError);
}

TEST(BMPReader, FreeBitmapReleasesEverything) {
    // The entries with alphas 255 and 0 and a colours-used count of 2 make entry 1 transparent, so
    // the reset of that index shows below.
    TBMPReader B = LoadBMP(MakeBMP(1, 1, 8, BI_RGB, {{1, 2, 3, 255}, {0, 0, 0, 0}}, {0, 0, 0, 0}, 2));
    EXPECT_EQ(B.TransparentIndex(), 1);
    B.FreeBitmap();
    EXPECT_TRUE(B.Empty());
    EXPECT_EQ(B.Width(), 0);
    EXPECT_EQ(B.TransparentIndex(), -1);
    // After freeing, the palette can still be indexed and reads as zeroed entries.
    EXPECT_EQ(B.Palette()[0], TRGBQuad{});
}
