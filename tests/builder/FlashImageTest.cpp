/*
 * Checks how image characters are loaded from JPEG, BMP and other files, and what single tag each
 * one writes. Test files are written byte by byte or made by running a converter. The movie's
 * AddImage loads them, and TagOf captures the output of WriteToStream, checks that exactly one
 * record came out, and splits it into code and body. ReadLossless and Inflate take lossless bodies
 * apart so that pixel bytes can be compared exactly. TLoaderScope swaps the loader set through
 * SetCustomImageLoader for a single test and puts the previous one back when the scope ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "BMPTestUtil.h"
#include "FlashImage.h"
#include "FlashMovie.h"
#include "JPEGCodec.h"
#include "MovieTestUtil.h"

using namespace bmptest;

namespace {

// Each call builds a fresh movie whose character IDs start at 1, as the error tests check.
TFlashMovie PixelMovie() {
    return TFlashMovie(0, 0, 100, 80, 12, true);
}

// Decompresses into a buffer 16 bytes larger than expected, so that surplus output shows up as a
// size mismatch in the comparison instead of being cut off. If the data does not fit at all,
// uncompress does not return Z_OK and the expectation fails.
TBytes Inflate(const TBytes& Z, size_t Size) {
    TBytes Out(Size + 16);
    uLongf Length = static_cast<uLongf>(Out.size());
    EXPECT_EQ(uncompress(Out.data(), &Length, Z.data(), static_cast<uLong>(Z.size())), Z_OK);
    Out.resize(Length);
    return Out;
}

uint32_t U32(const uint8_t* P) {
    // The last byte is widened before its shift: a uint8_t promotes to int, and 255 << 24 would
    // overflow a signed int.
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24;
}

// The one tag an image writes: its code and body.
struct TTag {
    uint16_t Code = 0;
    TBytes Body;
};

// A record starts with a little-endian 16-bit word holding the code in its top ten bits and the
// length in its low six. The length 63 means a 32-bit length follows. For example, bytes 3F 05
// form 0x053F: the code is 0x053F >> 6 = 20 and the length field is 63, so the body starts at byte
// 6.
TTag TagOf(TFlashImage& Image) {
    const TBytes B = Written([&](TBitsEngine& BE) { Image.WriteToStream(BE); });
    TTag T;
    T.Code = static_cast<uint16_t>((B[0] | B[1] << 8) >> 6);
    size_t At = 2, Length = B[0] & 63;
    if (Length == 63) {
        Length = U32(&B[2]);
        At = 6;
    }
    // The whole output must be this one record, so a second tag or a wrong length fails here.
    EXPECT_EQ(B.size(), At + Length);
    T.Body.assign(B.begin() + At, B.end());
    return T;
}

// The fields of a DefineBitsLossless(2) body, the pixel data inflated.
struct TLossless {
    uint16_t ID = 0;
    // A TableSize of -1 marks a body without a colour table byte, which is the case for every
    // format other than 3.
    int Format = 0, Width = 0, Height = 0, TableSize = -1;
    TBytes Pixels;
};

// The body holds the character ID (2 bytes), the format (1), the width and height (2 each), a
// table size byte only for format 3, and then zlib data. Up to 1 MiB of it is inflated.
TLossless ReadLossless(const TBytes& Body) {
    TLossless L;
    L.ID = static_cast<uint16_t>(Body[0] | Body[1] << 8);
    L.Format = Body[2];
    L.Width = Body[3] | Body[4] << 8;
    L.Height = Body[5] | Body[6] << 8;
    size_t At = 7;
    // The stored value is one less than the number of entries: a five-entry table below reads 4.
    if (L.Format == 3) L.TableSize = Body[At++];
    L.Pixels = Inflate(TBytes(Body.begin() + At, Body.end()), size_t{1} << 20);
    return L;
}

TBytes Concat(std::initializer_list<TBytes> Parts) {
    TBytes R;
    for (const TBytes& P : Parts) R.insert(R.end(), P.begin(), P.end());
    return R;
}

// The four bytes that start the JPEG data of every JPEG tag written here: right after the ID for
// tag 21, and after the ID and the 4-byte offset for tag 35.
const TBytes Prefix = {0xFF, 0xD9, 0xFF, 0xD8};

// Installs a custom loader for one test and puts the previous one back.
class TLoaderScope {
  public:
    // The destructor restores the saved loader even when an ASSERT leaves the test early, so later
    // tests see the loader unchanged.
    explicit TLoaderScope(TCustomImageLoader L) : Saved_(CustomImageLoader()) { SetCustomImageLoader(L); }
    ~TLoaderScope() { SetCustomImageLoader(Saved_); }

  private:
    TCustomImageLoader Saved_;
};

}  // namespace

// A baseline JPEG is sized from its markers and written as FF D9 FF D8 and the file, read at write time:
// the image holds only the file name until then.
TEST(FlashImage, BaselineJPEGIsSizedWithoutDecodingAndCopiedWhenWritten) {
    // A red and a blue baseline JPEG of different quality, so the two files' bytes differ.
    TTempDir Dir;
    const std::string Name = Dir.File("photo.jpg"), Other = Dir.File("other.jpg");
    Convert("-size 800x600 xc:'#ff0000' -interlace none " + Name);
    Convert("-size 800x600 xc:'#0000ff' -quality 50 -interlace none " + Other);

    TFlashMovie M = PixelMovie();
    TFlashImage* Image = M.AddImage(Name);
    EXPECT_EQ(Image->Width(), 800);
    EXPECT_EQ(Image->Height(), 600);
    EXPECT_TRUE(Image->AsJPEG());
    EXPECT_FALSE(Image->HasAlpha());
    EXPECT_EQ(Image->DataKind(), TFlashImage::TDataKind::JPEGFile);
    EXPECT_FALSE(Image->HasBitmap());
    EXPECT_EQ(Image->MinVersion(), 2);

    // The file is replaced after AddImage. The written body equals the replacement, which shows
    // that the bytes are read at write time and not when the image is added.
    std::filesystem::copy_file(Other, Name, std::filesystem::copy_options::overwrite_existing);
    const TTag T = TagOf(*Image);
    EXPECT_EQ(T.Code, 21);
    // {1, 0} is character ID 1 in little-endian order.
    EXPECT_EQ(T.Body, Concat({{1, 0}, Prefix, ReadFile(Other)}));
}

// The movie never writes progressive JPEG data as it is: the picture is re-encoded as baseline and
// kept in memory.
TEST(FlashImage, ProgressiveJPEGIsReencodedAndWrittenFromMemory) {
    TTempDir Dir;
    const std::string Name = Dir.File("progressive.jpeg");
    Convert("-size 40x30 xc:'#00ff00' -interlace Plane " + Name);
    ASSERT_TRUE(ReadJPEGFrame(Name).Progressive());

    TFlashMovie M = PixelMovie();
    TFlashImage* Image = M.AddImage(Name);
    EXPECT_EQ(Image->DataKind(), TFlashImage::TDataKind::JPEGMemory);
    EXPECT_EQ(Image->Width(), 40);
    EXPECT_EQ(Image->Height(), 30);
    // Removing the source before writing proves that the tag is made from memory.
    std::filesystem::remove(Name);

    const TTag T = TagOf(*Image);
    EXPECT_EQ(T.Code, 21);
    ASSERT_GT(T.Body.size(), 6u);
    // Bytes 2 to 5 of the body follow the 2-byte ID and must be the JPEG prefix. The rest must
    // decode as a sequential JPEG that is still green at its centre.
    EXPECT_EQ(TBytes(T.Body.begin() + 2, T.Body.begin() + 6), Prefix);
    const TJPEGFrame Frame = ReadJPEGFrame(T.Body.data() + 6, T.Body.size() - 6);
    EXPECT_TRUE(Frame.Sequential());
    TBMPReader Decoded;
    DecodeJPEG(T.Body.data() + 6, T.Body.size() - 6, "written", Decoded);
    const TRGBA P = PixelAt(Decoded, 20, 15);
    EXPECT_NEAR(P.G, 255, 3);
    EXPECT_NEAR(P.R, 0, 3);
}

// Each BMP kind gives its lossless tag, format, table size and the pixel bytes players expect.
TEST(FlashImage, BitmapsBecomeLosslessTags) {
    // The entries have blue i, green 10 + i and red 20 + i. In the 8-bit case the stored rows,
    // bottom first, use indices 6 7 0 and 0 2 4, so only entries 0, 2, 4, 6 and 7 are kept, in
    // that order. The top row then becomes 0 1 2 and the bottom row 3 4 0, each padded to 4 bytes.
    std::vector<TRGBQuad> Eight;
    for (int i = 0; i < 8; ++i) Eight.push_back({uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), 0});
    // Blue, green, red and alpha in that order: opaque red, clear green and opaque blue. The clear
    // entry is written as 0 0 0 0, and alpha in the table raises the tag to 36.
    const std::vector<TRGBQuad> Mixed = {{0, 0, 255, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}};
    struct TCase {
        const char* Name;
        TBytes File;
        uint16_t Code;
        int Format, Width, Height, TableSize;
        TBytes Pixels;
    };
    // BMP rows are stored bottom first as blue, green, red, each padded to 4 bytes. In the 24-bit
    // case, the stored second row 11 12 13 becomes the first written pixel 255 13 12 11, and the 3
    // padding bytes per row are dropped.
    const TCase Cases[] = {
        {"24-bit 3 x 2: 255 R G B per pixel, top row first",
         MakeBMP(3, 2, 24, BI_RGB, {},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}),
         20,
         5,
         3,
         2,
         -1,
         {255, 13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7}},
        {"8-bit using 5 of 8 entries: table of 5 in their old order, rows padded to 4",
         MakeBMP(3, 2, 8, BI_RGB, Eight, {6, 7, 0, 0, 0, 2, 4, 0}),
         20,
         3,
         3,
         2,
         4,
         {20, 10, 0, 22, 12, 2, 24, 14, 4, 26, 16, 6, 27, 17, 7,  // table
          0,  1,  2, 0,  3,  4, 0,  0}},
        {"8-bit palette mixing alpha 0 and 255: RGBA table, the clear entry black",
         MakeBMP(3, 1, 8, BI_RGB, Mixed, {0, 1, 2, 0}),
         36,
         3,
         3,
         1,
         2,
         {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 1, 2, 0}},
        {"16-bit of odd width: high byte first and one zero pixel per row",
         MakeBMP(3, 1, 16, BI_RGB, {}, {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0, 0}),
         20,
         4,
         3,
         1,
         -1,
         {0x00, 0x1F, 0x03, 0xE0, 0x7C, 0x00, 0, 0}},
        {"32-bit without the movie asking for alpha: opaque, written as format 5",
         MakeBMP(2, 1, 32, BI_RGB, {}, {1, 2, 3, 128, 4, 5, 6, 0}),
         36,
         5,
         2,
         1,
         -1,
         {255, 3, 2, 1, 255, 6, 5, 4}},
    };
    TTempDir Dir;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = Dir.File("picture.bmp");
        WriteFile(Name, C.File);
        TFlashMovie M = PixelMovie();
        // Starting the IDs at 7 lets the test tell the written ID apart from a default.
        M.NextCharacterID = 7;
        TFlashImage* Image = M.AddImage(Name);
        EXPECT_FALSE(Image->AsJPEG());
        EXPECT_EQ(Image->DataKind(), TFlashImage::TDataKind::Lossless);
        // Tag 36 needs version 3; tag 20 works from version 2.
        EXPECT_EQ(Image->MinVersion(), C.Code == 36 ? 3 : 2);
        const TTag T = TagOf(*Image);
        EXPECT_EQ(T.Code, C.Code);
        const TLossless L = ReadLossless(T.Body);
        EXPECT_EQ(L.ID, 7);
        EXPECT_EQ(L.Format, C.Format);
        EXPECT_EQ(L.Width, C.Width);
        EXPECT_EQ(L.Height, C.Height);
        EXPECT_EQ(L.TableSize, C.TableSize);
        // 16-bit pixels become big-endian words (0x001F gives 00 1F), and a width of 3 gets one
        // zero pixel so the row is even. The 32-bit alphas 128 and 0 are ignored when the movie
        // does not check alpha, and both pixels are written opaque.
        EXPECT_EQ(L.Pixels, C.Pixels);
    }
}

// The data is made once: MakeLosslessData before the bitmap is freed is what gets written.
TEST(FlashImage, LosslessDataSurvivesFreeingTheBitmap) {
    TTempDir Dir;
    const std::string Name = Dir.File("p.bmp");
    WriteFile(Name, MakeBMP(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0}));
    TFlashMovie M = PixelMovie();
    TFlashImage* Image = M.AddImage(Name);
    // The lossless data is built at this point, so freeing the bitmap afterwards does not change
    // what WriteToStream writes.
    Image->MakeLosslessData();
    Image->BMPReader().FreeBitmap();
    EXPECT_EQ(ReadLossless(TagOf(*Image).Body).Pixels, (TBytes{255, 3, 2, 1}));
}

// A two-colour palette with entry 0 as red 3, green 2, blue 1 and entry 1 as 6 5 4, and the pixels
// 0 1.
TEST(FlashImage, SetAlphaIndexMakesAPaletteEntryClear) {
    TTempDir Dir;
    const std::string Name = Dir.File("p.bmp");
    WriteFile(Name, MakeBMP(2, 1, 8, BI_RGB, {{1, 2, 3, 0}, {4, 5, 6, 0}}, {0, 1, 0, 0}));
    TFlashMovie M = PixelMovie();
    TFlashImage* Image = M.AddImage(Name);
    EXPECT_FALSE(Image->HasAlpha());
    Image->SetAlphaIndex(5, 0);  // beyond the colour count: nothing
    EXPECT_FALSE(Image->HasAlpha());
    // Only entry 1 becomes clear, written as four zeros. Entry 0 gains alpha 255, and the tag
    // turns into 36.
    Image->SetAlphaIndex(1, 0);
    const TTag T = TagOf(*Image);
    EXPECT_EQ(T.Code, 36);
    EXPECT_EQ(ReadLossless(T.Body).Pixels, (TBytes{3, 2, 1, 255, 0, 0, 0, 0, 0, 1, 0, 0}));
}

// What the slideshow does with a 32-bit picture: JPEG at quality 100 plus one alpha byte per pixel.
TEST(FlashImage, ThirtyTwoBitBitmapAsJPEGKeepsItsAlpha) {
    struct TCase {
        const char* Name;
        TBytes Pixels;  // red, bottom row first
        TBytes Alpha;   // top row first
    };
    // The stored rows come bottom first, so alphas 10 20 (bottom) and 30 40 (top) are written top
    // first as 30 40 10 20. A bitmap whose alphas are all 0 gets opaque 255 bytes instead.
    const TCase Cases[] = {
        {"alpha bytes as stored",
         {0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40},
         {30, 40, 10, 20}},
        {"all alpha 0 is a bitmap without alpha",
         {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0},
         {255, 255, 255, 255}},
    };
    TTempDir Dir;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = Dir.File("alpha.bmp");
        WriteFile(Name, MakeBMP(2, 2, 32, BI_RGB, {}, C.Pixels));
        TFlashMovie M = PixelMovie();
        TFlashImage* Image = M.AddImage(Name);
        ASSERT_EQ(Image->BMPReader().BitCount(), 32);
        Image->SetAsJPEG(true);
        EXPECT_TRUE(Image->AsJPEG());
        EXPECT_TRUE(Image->HasAlpha());
        EXPECT_EQ(Image->MinVersion(), 3);
        // Freeing the bitmap before writing shows that the JPEG data and the alpha plane were
        // already made by SetAsJPEG.
        Image->BMPReader().FreeBitmap();

        const TTag T = TagOf(*Image);
        EXPECT_EQ(T.Code, 35);
        // The tag 35 body holds the ID, a 4-byte length of the JPEG data (prefix included), that
        // JPEG data, and then the zlib alpha plane of one byte per pixel.
        const uint32_t Offset = U32(&T.Body[2]);
        ASSERT_LE(6 + Offset, T.Body.size());
        const TBytes JPEG(T.Body.begin() + 6, T.Body.begin() + 6 + Offset);
        EXPECT_EQ(TBytes(JPEG.begin(), JPEG.begin() + 4), Prefix);
        TBMPReader Decoded;
        DecodeJPEG(JPEG.data() + 4, JPEG.size() - 4, "written", Decoded);
        EXPECT_NEAR(PixelAt(Decoded, 0, 0).R, 255, 2);
        EXPECT_NEAR(PixelAt(Decoded, 1, 1).G, 0, 2);
        EXPECT_EQ(Inflate(TBytes(T.Body.begin() + 6 + Offset, T.Body.end()), 4), C.Alpha);
    }
}

// Back from JPEG: the decoded pixels become lossless data, the alpha plane the alpha of a 32-bit bitmap.
TEST(FlashImage, JPEGBackToBitmap) {
    TTempDir Dir;
    const std::string Name = Dir.File("alpha.bmp");
    WriteFile(Name, MakeBMP(1, 1, 32, BI_RGB, {}, {0, 0, 255, 200}));
    TFlashMovie M = PixelMovie();
    // Without this flag, the 32-bit BMP's alpha would be ignored as in the lossless cases.
    M.CheckImageAlpha = true;
    TFlashImage* Image = M.AddImage(Name);
    Image->SetAsJPEG(true);
    Image->SetAsJPEG(false);
    EXPECT_FALSE(Image->AsJPEG());
    // After the round trip, the image holds decoded pixels in memory instead of JPEG data.
    EXPECT_EQ(Image->DataKind(), TFlashImage::TDataKind::EmptyMemory);
    const TTag T = TagOf(*Image);
    EXPECT_EQ(T.Code, 36);
    const TBytes P = ReadLossless(T.Body).Pixels;
    ASSERT_EQ(P.size(), 4u);
    EXPECT_EQ(P[0], 200);
    // Red 255 at alpha 200 premultiplies to 255 × 200 / 255 = 200, within JPEG error.
    EXPECT_NEAR(P[1], 200, 3);  // premultiplied red
}

// One movie serves both runs, so the counts at the end prove that neither failed load left an
// object or used up an ID.
TEST(FlashImage, UnknownExtensionWithoutLoaderRaisesAndAddsNothing) {
    TFlashMovie M = PixelMovie();
    for (bool WithLoader : {false, true}) {
        SCOPED_TRACE(WithLoader ? "libvips loader" : "no loader");
        // With the loader, the current loader is simply installed again; without it, there is
        // none. The extension check fails in both cases.
        TLoaderScope Scope(WithLoader ? CustomImageLoader() : nullptr);
        try {
            M.AddImage("/nowhere/picture.xyz");
            ADD_FAILURE() << "no exception";
        } catch (const ESWFError& E) {
            // The message gives the extension in upper case.
            EXPECT_STREQ(E.what(), "Image format \"XYZ\" not supported!");
        }
    }
    EXPECT_EQ(M.ObjectList().Count(), 0u);
    EXPECT_EQ(M.Images().Count(), 0u);
    EXPECT_EQ(M.NextCharacterID, 1);
}

// PNG with partial alpha becomes a 32-bit bitmap, a GIF with a clear colour an 8-bit one with a clear entry.
TEST(FlashImage, OtherFormatsGoThroughTheLoader) {
    // A 2 × 1 source of red and green with a raw grey alpha plane of 255 and 128.
    TTempDir Dir;
    const std::string Source = Dir.File("s.ppm"), Alpha = Dir.File("a.pgm");
    WritePPM(Source, 2, 1, {{255, 0, 0}, {0, 255, 0}});
    WriteFile(Alpha, {'P', '5', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 128});
    const std::string Png = Dir.File("alpha.PNG"), Gif = Dir.File("clear.gif");
    // The upper-case .PNG name shows that extensions match regardless of case.
    Convert(Source + " " + Alpha + " -alpha off -compose CopyOpacity -composite PNG32:" + Png);
    Convert(Source + " -fill none -draw 'color 1,0 point' " + Gif);

    TFlashMovie M = PixelMovie();
    M.CheckImageAlpha = true;
    TFlashImage* P = M.AddImage(Png);
    TFlashImage* G = M.AddImage(Gif);
    EXPECT_EQ(P->CharacterID(), 1);
    EXPECT_EQ(G->CharacterID(), 2);
    ASSERT_EQ(M.Images().Count(), 2u);
    // Images() is indexed from 0, so item 1 is the second image added.
    EXPECT_EQ(M.Images().Item(1), G);
    EXPECT_EQ(M.ObjectList().Count(), 2u);

    const TTag PT = TagOf(*P);
    EXPECT_EQ(PT.Code, 36);
    const TLossless PL = ReadLossless(PT.Body);
    EXPECT_EQ(PL.Format, 5);
    // Written as alpha, red, green, blue: green at alpha 128 premultiplies to 128 0 128 0.
    EXPECT_EQ(PL.Pixels, (TBytes{255, 255, 0, 0, 128, 0, 128, 0}));  // premultiplied green

    const TTag GT = TagOf(*G);
    EXPECT_EQ(GT.Code, 36);
    const TLossless GL = ReadLossless(GT.Body);
    EXPECT_EQ(GL.Format, 3);
    EXPECT_EQ(GL.TableSize, 1);
    // The clear colour turns the GIF into a two-entry palette of opaque red and a clear black,
    // stored as table size 1, with indices 0 1 padded to four bytes.
    EXPECT_EQ(GL.Pixels, (TBytes{255, 0, 0, 255, 0, 0, 0, 0, 0, 1, 0, 0}));
}

// The movie's hook sees every file first and may load the picture itself.
TEST(FlashImage, LoadHookCanTakeOverTheLoad) {
    // The file does not exist. Setting Continue to false stops the normal load, so no error is
    // raised and the hook's 1 × 1 bitmap is used.
    TFlashMovie M = PixelMovie();
    std::string Seen;
    M.OnLoadCustomImage = [&](TFlashImage& Image, const std::string& FileName, bool& Continue) {
        Seen = FileName;
        TBMPReader B;
        B.Create(1, 1, 24);
        B.ImageRow(0)[2] = 9;
        Image.LoadDataFromBitmap(B);
        Continue = false;
    };
    TFlashImage* Image = M.AddImage("/nowhere/made-up.jpg");
    EXPECT_EQ(Seen, "/nowhere/made-up.jpg");
    EXPECT_EQ(TagOf(*Image).Code, 20);
    // Byte 2 of a 24-bit row is red, so the pixel is written as 255 9 0 0. The tag is 20 because
    // nothing in it has alpha.
    EXPECT_EQ(ReadLossless(TagOf(*Image).Body).Pixels, (TBytes{255, 9, 0, 0}));
}

// Damaged or hostile files raise naming the file before the image becomes a character.
TEST(FlashImage, BadFilesRaiseNamingTheFile) {
    TTempDir Dir;
    const std::string Good = Dir.File("good.jpg");
    Convert("-size 64x64 plasma:fractal -seed 1 -interlace none " + Good);
    const TBytes Jpeg = ReadFile(Good);
    const std::string GoodPng = Dir.File("good.png");
    Convert("-size 64x64 plasma:fractal " + GoodPng);
    const TBytes Png = ReadFile(GoodPng);
    // Bytes 18 and 22 start the width and height fields.
    TBytes Huge = MakeBMP(1, 1, 24, BI_RGB, {}, {0, 0, 0, 0});
    Huge[18] = Huge[22] = 0xA0;  // 100000 = 0x186A0
    Huge[19] = Huge[23] = 0x86;
    Huge[20] = Huge[24] = 0x01;
    TBytes OS2v2 = MakeBMP(1, 1, 24, BI_RGB, {}, {0, 0, 0, 0});
    // Byte 14 starts the header size field, set here to 64.
    OS2v2[14] = 64;
    const TBytes Bmp = MakeBMP(4, 4, 24, BI_RGB, {}, TBytes(48, 7));
    struct TCase {
        const char* Name;
        std::string File;
        TBytes Bytes;
        const char* Why;
    };
    // Rows with an empty Why are checked only for the file name.
    const TCase Cases[] = {
        {"truncated JPEG", "cut.jpg", TBytes(Jpeg.begin(), Jpeg.begin() + Jpeg.size() / 2), ""},
        {"not a JPEG", "text.jpg", TBytes(100, 'x'), ""},
        {"JPEG cut in its headers", "head.jpg", TBytes(Jpeg.begin(), Jpeg.begin() + 30), ""},
        {"truncated BMP", "cut.bmp", TBytes(Bmp.begin(), Bmp.begin() + 70), "truncated"},
        {"BMP of 100000 x 100000", "huge.bmp", Huge, "too large"},
        {"BMP with a 64-byte header", "os2.bmp", OS2v2, "header of 64 bytes is not supported"},
        {"truncated PNG", "cut.png", TBytes(Png.begin(), Png.begin() + Png.size() / 2), ""},
        {"missing file", "missing.bmp", {}, ""},
    };
    TFlashMovie M = PixelMovie();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = Dir.File(C.File);
        // The missing-file row has no bytes, so no file is written for it.
        if (!C.Bytes.empty()) WriteFile(Name, C.Bytes);
        try {
            M.AddImage(Name);
            ADD_FAILURE() << "no exception";
        } catch (const ESWFError& E) {
            const std::string Message = E.what();
            EXPECT_NE(Message.find(Name), std::string::npos) << Message;
            EXPECT_NE(Message.find(C.Why), std::string::npos) << Message;
        }
    }
    // None of the failures may leave an object, an image or a used ID behind.
    EXPECT_EQ(M.ObjectList().Count(), 0u);
    EXPECT_EQ(M.Images().Count(), 0u);
    EXPECT_EQ(M.NextCharacterID, 1);
}

// V4 and V5 headers (colour space fields after the masks) are read like the 40-byte one. ImageMagick writes
// V5; the V4 file is the same with the last 16 header bytes taken out.
TEST(FlashImage, BitmapV4AndV5HeadersAreRead) {
    TTempDir Dir;
    const std::string Source = Dir.File("s.ppm"), Alpha = Dir.File("a.pgm");
    WritePPM(Source, 2, 1, {{255, 0, 0}, {0, 0, 255}});
    WriteFile(Alpha, {'P', '5', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 64});
    const std::string V4 = Dir.File("v4.bmp"), V5 = Dir.File("v5.bmp");
    Convert(Source + " " + Alpha + " -alpha off -compose CopyOpacity -composite BMP:" + V5);
    TBytes Bytes = ReadFile(V5);
    // The converter writes a 124-byte header. Erasing its last 16 bytes leaves the 108-byte form.
    ASSERT_EQ(U32(&Bytes[14]), 124u);
    Bytes.erase(Bytes.begin() + 14 + 108, Bytes.begin() + 14 + 124);
    auto Set32 = [&](size_t At, uint32_t V) {
        for (int k = 0; k < 4; ++k) Bytes[At + k] = static_cast<uint8_t>(V >> 8 * k);
    };
    // After the erase, the file size at byte 2, the pixel data offset at byte 10 (less 16) and the
    // header size at byte 14 must be rewritten, or the reader would look in the wrong place.
    Set32(2, static_cast<uint32_t>(Bytes.size()));
    Set32(10, U32(&Bytes[10]) - 16);
    Set32(14, 108);
    WriteFile(V4, Bytes);
    for (const std::string& Name : {V4, V5}) {
        SCOPED_TRACE(Name);
        TFlashMovie M = PixelMovie();
        M.CheckImageAlpha = true;
        TFlashImage* Image = M.AddImage(Name);
        const TTag T = TagOf(*Image);
        EXPECT_EQ(T.Code, 36);
        // Opaque red gives 255 255 0 0. Blue at alpha 64 premultiplies to 64 0 0 64.
        EXPECT_EQ(ReadLossless(T.Body).Pixels, (TBytes{255, 255, 0, 0, 64, 0, 0, 64}));
    }
}

// A copy owns its own picture: it writes the same tag, and changing it leaves the original alone.
TEST(FlashImage, CopiesAreIndependent) {
    TTempDir Dir;
    const std::string Name = Dir.File("p.bmp");
    WriteFile(Name, MakeBMP(2, 1, 8, BI_RGB, {{1, 2, 3, 0}, {4, 5, 6, 0}}, {0, 1, 0, 0}));
    TFlashMovie M = PixelMovie();
    TFlashImage* Image = M.AddImage(Name);
    const TBytes Before = TagOf(*Image).Body;

    // A clone keeps its owner, and it writes the same body until it is changed.
    auto Copy = Image->Clone();
    auto& C = dynamic_cast<TFlashImage&>(*Copy);
    EXPECT_EQ(C.Owner(), &M);
    EXPECT_EQ(TagOf(C).Body, Before);
    // Making an entry of the copy clear must leave the original's tag byte for byte as it was.
    C.SetAlphaIndex(0, 0);
    EXPECT_EQ(TagOf(*Image).Body, Before);

    // Assign copies the character ID 1 and the picture, including the clear entry just set, so the
    // target writes tag 36.
    TFlashImage Target;
    Target.Assign(C);
    EXPECT_EQ(Target.CharacterID(), 1);
    EXPECT_EQ(TagOf(Target).Code, 36);
}
