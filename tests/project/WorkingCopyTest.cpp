// Working copies made by libvips: placement, reduction, rotation, EXIF orientation, progressive JPEG.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

#include "../builder/MetafileFixtures.h"
#include "ProjectFakes.h"
#include "VipsPictureTool.h"

using namespace projecttest;

namespace {

using TRGB = std::array<int, 3>;
const TRGB Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};
constexpr uint32_t BlueBackground = 0x00FF0000;  // $00BBGGRR

// Writes a picture of W x H pixels coloured by Colour(x, y); the format follows the file's extension.
void SavePicture(const std::string& Path, int W, int H, const std::function<TRGB(int, int)>& Colour,
                 int Orientation = 0, int Bands = 3) {
    // ASSERT_EQ inside a void helper returns from the helper only, so a failed start leaves the
    // calling test running without a picture on disk.
    ASSERT_EQ(vips_init("project_tests"), 0);
    // Pixels are laid out row by row, Bands bytes per pixel, in the order libvips expects for a
    // memory image.
    std::vector<uint8_t> Pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            for (int C : Colour(x, y)) Pixels.push_back(static_cast<uint8_t>(C));
            // The fourth band is an alpha of 0, so every pixel of a four-band picture is
            // transparent whatever Colour returns.
            if (Bands == 4) Pixels.push_back(0);  // fully clear
        }
    // The copying variant is used because Pixels is a local vector that is gone when this helper
    // returns.
    VipsImage* Image =
        vips_image_new_from_memory_copy(Pixels.data(), Pixels.size(), W, H, Bands, VIPS_FORMAT_UCHAR);
    ASSERT_NE(Image, nullptr);
    // Marking the image sRGB makes the savers treat the three or four bands as colour plus alpha,
    // not as plain multiband data.
    Image->Type = VIPS_INTERPRETATION_sRGB;
    // An Orientation of 0 writes no orientation tag at all, which is the plain case.
    if (Orientation) vips_image_set_int(Image, VIPS_META_ORIENTATION, Orientation);
    // The saver is chosen from the extension of Path, so ".png" and ".jpg" give different formats
    // from the same pixels.
    EXPECT_EQ(vips_image_write_to_file(Image, Path.c_str(), nullptr), 0) << vips_error_buffer();
    g_object_unref(Image);
}

// Decoded pixels are held three bytes per pixel, row by row; At assumes exactly three bands.
struct TPicture {
    int W = 0, H = 0;
    std::vector<uint8_t> Pixels;
    TRGB At(int x, int y) const {
        // The index is widened to size_t before multiplying so large pictures cannot overflow int;
        // e.g. x 10, y 2, W 640 gives (2*640+10)*3 = 3870. Pixels.at throws if the point is
        // outside.
        const uint8_t* P = &Pixels.at((size_t(y) * W + x) * 3);
        return {P[0], P[1], P[2]};
    }
};

// Reads through a source of its own, as libvips caches loads by file name and the tests rewrite files.
TPicture ReadPicture(const std::string& Path) {
    // On any failure R stays 0 x 0 with no pixels, which the size assertions of the callers then
    // catch.
    TPicture R;
    VipsSource* Source = vips_source_new_from_file(Path.c_str());
    VipsImage* Image = Source ? vips_image_new_from_source(Source, "", nullptr) : nullptr;
    // The source reference is dropped once the image has been made from it; the image is released
    // below.
    if (Source) g_object_unref(Source);
    if (!Image) return R;
    size_t Size = 0;
    // The whole image is rendered into one g_malloc'd buffer of Size bytes, hence the g_free after
    // copying it out.
    void* Memory = vips_image_write_to_memory(Image, &Size);
    R.W = vips_image_get_width(Image);
    R.H = vips_image_get_height(Image);
    R.Pixels.assign(static_cast<uint8_t*>(Memory), static_cast<uint8_t*>(Memory) + Size);
    g_free(Memory);
    g_object_unref(Image);
    return R;
}

::testing::AssertionResult Near(const TPicture& P, int x, int y, const TRGB& Want) {
    const TRGB Got = P.At(x, y);
    // A channel may be off by up to 60 before failing, which absorbs JPEG blur and colour shift at
    // edges; e.g. a red read as 230,20,10 passes.
    for (int c = 0; c < 3; ++c)
        if (std::abs(Got[c] - Want[c]) > 60)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << Got[0] << "," << Got[1] << "," << Got[2];
    return ::testing::AssertionSuccess();
}

TEST(WorkingCopy, IsReducedNeverEnlargedAndCentredWithHalvesToEven) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    // Worked placements: 1000 x 1000 is reduced to 480 x 480 and centred at x (640-480)/2 = 80;
    // 101 wide leaves 539, whose half 269.5 goes to the even 270; 103 wide leaves 537, half 268.5
    // goes to 268; 300 x 961 scales to about 150 x 480, so x is (640-150)/2 = 245. 100 x 100 is
    // not enlarged.
    const struct {
        int SourceW, SourceH;
        int X, Y, W, H;  // where the picture lands on the 640 x 480 canvas
    } Cases[] = {
        {100, 100, 270, 190, 100, 100}, {1000, 1000, 80, 0, 480, 480}, {101, 100, 270, 190, 101, 100},
        {103, 100, 268, 190, 103, 100}, {1280, 480, 0, 120, 640, 240}, {640, 480, 0, 0, 640, 480},
        {300, 961, 245, 0, 150, 480},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SourceW) + " x " + std::to_string(C.SourceH));
        // The same two file names serve every case, which is why ReadPicture avoids the loader's
        // cache.
        const std::string Source = Temp / "source.png", Target = Temp / "copy.jpg";
        SavePicture(Source, C.SourceW, C.SourceH, [](int, int) { return Red; });
        Tool.MakeWorkingCopy(Source, Target, 640, 480, 100, 0, BlueBackground);
        const TPicture P = ReadPicture(Target);
        ASSERT_EQ(P.W, 640);
        ASSERT_EQ(P.H, 480);
        // The first and last pixels of the picture's rectangle must be red.
        EXPECT_TRUE(Near(P, C.X, C.Y, Red));
        EXPECT_TRUE(Near(P, C.X + C.W - 1, C.Y + C.H - 1, Red));
        // Each side is probed one pixel outside the picture only where there is a margin on that
        // side.
        if (C.X > 0) {
            EXPECT_TRUE(Near(P, C.X - 1, C.Y + C.H / 2, Blue));
        }
        if (C.X + C.W < 640) {
            EXPECT_TRUE(Near(P, C.X + C.W, C.Y + C.H / 2, Blue));
        }
        if (C.Y > 0) {
            EXPECT_TRUE(Near(P, C.X + C.W / 2, C.Y - 1, Blue));
        }
        if (C.Y + C.H < 480) {
            EXPECT_TRUE(Near(P, C.X + C.W / 2, C.Y + C.H, Blue));
        }
        EXPECT_EQ(Tool.PictureSize(Target).Width, 640);
        // PictureArea computes the same rectangle without making a copy, and must agree with where
        // MakeWorkingCopy drew it.
        EXPECT_EQ(Tool.PictureArea(Source, 640, 480, 0), (TPictureRect{C.X, C.Y, C.W, C.H}));
    }
    // progressive JPEG: a progressive frame header (SOF2) and no baseline one
    const std::string Bytes = ReadFile(Temp / "copy.jpg");
    // copy.jpg here is the last case's copy. Inside JPEG entropy data a 0xFF byte is always
    // followed by a stuffed 0x00, so these byte pairs can only be markers.
    EXPECT_NE(Bytes.find("\xFF\xC2"), std::string::npos);
    EXPECT_EQ(Bytes.find("\xFF\xC0"), std::string::npos);
    // A missing file measures 0 wide instead of raising.
    EXPECT_EQ(Tool.PictureSize(Temp / "missing.jpg").Width, 0);

    // clear pixels show the background
    SavePicture(
        Temp / "clear.png", 10, 10, [](int, int) { return Red; }, 0, 4);
    // 0x0000FF00 is green in $00BBGGRR order. The 10 x 10 picture is not enlarged, so it covers
    // the centre (32, 24) of the 64 x 48 copy, and its transparent pixels must show green there.
    Tool.MakeWorkingCopy(Temp / "clear.png", Temp / "clear.jpg", 64, 48, 90, 0, 0x0000FF00);
    EXPECT_TRUE(Near(ReadPicture(Temp / "clear.jpg"), 32, 24, Green));
}

TEST(WorkingCopy, RotatesAfterTheExifOrientation) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    // The left 100 columns are red and the right 100 green.
    const auto LeftRedRightGreen = [](int x, int) { return x < 100 ? Red : Green; };
    SavePicture(Temp / "plain.png", 200, 100, LeftRedRightGreen);
    // stored sideways: orientation 6 turns it a quarter clockwise for display, red on top
    SavePicture(Temp / "sideways.jpg", 200, 100, LeftRedRightGreen, 6);
    // Portrait says whether the turned picture stands upright on the canvas. The cases show a
    // positive Angle turning opposite to orientation 6: plain.png at 90 has green on top. Angles
    // are taken modulo 360, so 450 acts as 90 and -360 as 0. Orientation 6 followed by 90 cancels
    // out to the landscape picture.
    const struct {
        const char* Source;
        int Angle;
        TRGB LeftOrTop, RightOrBottom;
        bool Portrait;
    } Cases[] = {
        {"plain.png", 0, Red, Green, false},      {"plain.png", 90, Green, Red, true},
        {"plain.png", -90, Red, Green, true},     {"plain.png", 180, Green, Red, false},
        {"plain.png", -360, Red, Green, false},   {"plain.png", 450, Green, Red, true},
        {"sideways.jpg", 0, Red, Green, true},    {"sideways.jpg", 90, Red, Green, false},
        {"sideways.jpg", -90, Green, Red, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Source) + " " + std::to_string(C.Angle));
        Tool.MakeWorkingCopy(Temp / C.Source, Temp / "copy.jpg", 640, 480, 95, C.Angle, 0);
        const TPicture P = ReadPicture(Temp / "copy.jpg");
        ASSERT_EQ(P.W, 640);
        // Neither size is enlarged: 200 x 100 is centred at ((640-200)/2, (480-100)/2) = (220,
        // 190), and 100 x 200 at (270, 140).
        const TPictureRect Portrait{270, 140, 100, 200}, Landscape{220, 190, 200, 100};
        EXPECT_EQ(Tool.PictureArea(Temp / C.Source, 640, 480, C.Angle), C.Portrait ? Portrait : Landscape);
        if (C.Portrait) {  // 100 x 200 at (270, 140)
            EXPECT_TRUE(Near(P, 320, 180, C.LeftOrTop));
            EXPECT_TRUE(Near(P, 320, 300, C.RightOrBottom));
            // x 260 lies just left of the portrait rectangle, so it must show the black
            // background.
            EXPECT_TRUE(Near(P, 260, 240, {0, 0, 0}));
        } else {  // 200 x 100 at (220, 190)
            EXPECT_TRUE(Near(P, 260, 240, C.LeftOrTop));
            EXPECT_TRUE(Near(P, 380, 240, C.RightOrBottom));
            // y 180 lies just above the landscape rectangle.
            EXPECT_TRUE(Near(P, 320, 180, {0, 0, 0}));
        }
    }
    // four quarter turns give the unrotated copy
    Tool.MakeWorkingCopy(Temp / "plain.png", Temp / "turned.jpg", 320, 240, 85, -360, 0);
    Tool.MakeWorkingCopy(Temp / "plain.png", Temp / "straight.jpg", 320, 240, 85, 0, 0);
    // Whole files are compared, so any recipe text the copy carries must treat -360 exactly as 0.
    EXPECT_EQ(ReadFile(Temp / "turned.jpg"), ReadFile(Temp / "straight.jpg"));
}

TEST(WorkingCopy, AnUnreadablePictureRaisesAndKeepsTheOldCopy) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    WriteFile(Temp / "broken.jpg", "not a picture");
    WriteFile(Temp / "copy.jpg", "old copy");
    // A file that decodes to nothing and a file that is absent both raise ESWFError.
    EXPECT_THROW(Tool.MakeWorkingCopy(Temp / "broken.jpg", Temp / "copy.jpg", 640, 480, 85, 0, 0), ESWFError);
    EXPECT_THROW(Tool.MakeWorkingCopy(Temp / "missing.png", Temp / "copy.jpg", 640, 480, 85, 0, 0),
                 ESWFError);
    // The target is left untouched when the source cannot be read.
    EXPECT_EQ(ReadFile(Temp / "copy.jpg"), "old copy");
}

// The red part of a copy along its middle row and column: left, top, right, bottom (exclusive).
std::array<int, 4> RedExtent(const TPicture& P) {
    // Only red and blue are tested, which is enough against the blue background these copies use.
    const auto IsRed = [&](int x, int y) {
        const TRGB C = P.At(x, y);
        return C[0] > 128 && C[2] < 128;
    };
    // E starts as {W, H, 0, 0}, so a copy with no red along the middle lines keeps left above
    // right.
    std::array<int, 4> E{P.W, P.H, 0, 0};
    for (int x = 0; x < P.W; ++x)
        if (IsRed(x, P.H / 2)) E[0] = std::min(E[0], x), E[2] = std::max(E[2], x + 1);
    for (int y = 0; y < P.H; ++y)
        if (IsRed(P.W / 2, y)) E[1] = std::min(E[1], y), E[3] = std::max(E[3], y + 1);
    return E;
}

// Large JPEGs are decoded already shrunk; the size and place of the picture on the canvas stay those of the
// whole picture reduced, as a PNG of the same size shows.
TEST(WorkingCopy, LargeJpegsShrunkWhileLoadingKeepTheirSizeAndPlace) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    const struct {
        int W, H, Angle;
    } Cases[] = {{2600, 1300, 0}, {2563, 1923, 0},  {1923, 2563, 0},  {5200, 600, 0},
                 {10300, 300, 0}, {2600, 1300, 90}, {2563, 1923, 270}};
    // Sizes such as 2563 x 1923 and 10300 x 300 do not divide evenly by the factors a JPEG can be
    // decoded shrunk by. Any rounding from that would show as a red extent differing from the
    // PNG's, including after a turn of 90 or 270.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H) + " at " + std::to_string(C.Angle));
        SavePicture(Temp / "big.png", C.W, C.H, [](int, int) { return Red; });
        SavePicture(Temp / "big.jpg", C.W, C.H, [](int, int) { return Red; });
        Tool.MakeWorkingCopy(Temp / "big.png", Temp / "from-png.jpg", 640, 480, 95, C.Angle, BlueBackground);
        Tool.MakeWorkingCopy(Temp / "big.jpg", Temp / "from-jpg.jpg", 640, 480, 95, C.Angle, BlueBackground);
        const TPicture FromPng = ReadPicture(Temp / "from-png.jpg"),
                       FromJpg = ReadPicture(Temp / "from-jpg.jpg");
        ASSERT_EQ(FromJpg.W, 640);
        ASSERT_EQ(FromJpg.H, 480);
        // Extents are compared rather than pixels, since the two sources decode to slightly
        // different colours.
        EXPECT_EQ(RedExtent(FromJpg), RedExtent(FromPng));
    }
}

}  // namespace

// An EMF or WMF drawing is drawn at the size it takes in the frame, turned, and centred on the background.
TEST(WorkingCopy, DrawingsAreDrawnFittedTurnedAndCentred) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    // A 200 x 100 drawing: its left half red, its right half green.
    const std::vector<uint8_t> EMF = TEMFFile(200, 100)
                                         .Brush(1, 0, 0x0000FF)
                                         .Brush(2, 0, 0x00FF00)
                                         .Record(emr::SELECTOBJECT, {0x80000008})  // no outline
                                         .Select(1)
                                         .Rectangle(0, 0, 100, 100)
                                         .Select(2)
                                         .Rectangle(100, 0, 200, 100)
                                         .Finish();
    // The upper-case extension is still taken as a drawing, as its measured size shows.
    const std::string Source = Temp / "drawing.EMF";
    TMemoryStream(std::vector<uint8_t>(EMF)).SaveToFile(Source);
    EXPECT_EQ(Tool.PictureSize(Source).Width, 200);
    EXPECT_EQ(Tool.PictureSize(Source).Height, 100);
    const struct {
        int32_t Angle;
        int X, Y, W, H;  // where the drawing lands on the 640 x 480 copy
        TRGB TopLeft;
    } Cases[] = {{0, 0, 80, 640, 320, Red}, {90, 200, 0, 240, 480, Green}, {180, 0, 80, 640, 320, Green}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Angle);
        Tool.MakeWorkingCopy(Source, Temp / "copy.jpg", 640, 480, 95, C.Angle, BlueBackground);
        const TPicture P = ReadPicture(Temp / "copy.jpg");
        ASSERT_EQ(P.W, 640);
        ASSERT_EQ(P.H, 480);
        // Probes sit 4 pixels inside or outside the edge to keep clear of JPEG blur.
        EXPECT_TRUE(Near(P, C.X + 4, C.Y + 4, C.TopLeft));
        EXPECT_EQ(Tool.PictureArea(Source, 640, 480, C.Angle), (TPictureRect{C.X, C.Y, C.W, C.H}));
        if (C.X > 0) {
            EXPECT_TRUE(Near(P, C.X - 4, C.Y + C.H / 2, Blue));
        }
        if (C.Y > 0) {
            EXPECT_TRUE(Near(P, C.X + C.W / 2, C.Y - 4, Blue));
        }
    }
    // A drawing that cannot be read raises, naming the file, and measures 0 x 0.
    const std::string Broken = Temp / "broken.wmf";
    // Forty bytes of 1 are no valid EMF or WMF.
    TMemoryStream(std::vector<uint8_t>(40, 1)).SaveToFile(Broken);
    EXPECT_EQ(Tool.PictureSize(Broken).Width, 0);
    // An unreadable drawing is placed as if it filled the whole canvas.
    EXPECT_EQ(Tool.PictureArea(Broken, 64, 48, 0), (TPictureRect{0, 0, 64, 48}));
    try {
        Tool.MakeWorkingCopy(Broken, Temp / "copy.jpg", 64, 48, 90, 0, 0);
        FAIL() << "a broken drawing makes no copy";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find("broken.wmf"), std::string::npos) << E.what();
    }
}

TEST(WorkingCopy, DrawingsLieOnWhitePaperTheSizeOfTheirFrame) {
    TTempFolder Temp;
    TVipsPictureTool Tool;
    // A 200 x 100 drawing of one black line across its middle: what the drawing leaves is its paper.
    const std::string Source = Temp / "line.emf";
    TMemoryStream(
        TEMFFile(200, 100).Pen(1, 0, 4, 0x000000).Select(1).Polyline16({{0, 50}, {200, 50}}).Finish())
        .SaveToFile(Source);
    const TRGB White{255, 255, 255}, Black{0, 0, 0};
    // The two stage colours, black and blue, both differ from white, so the paper cannot be
    // mistaken for the stage.
    for (const uint32_t Background : {0x000000u, BlueBackground}) {
        SCOPED_TRACE(Background);
        Tool.MakeWorkingCopy(Source, Temp / "copy.jpg", 640, 480, 95, 0, Background);
        const TPicture P = ReadPicture(Temp / "copy.jpg");
        ASSERT_EQ(P.W, 640);
        // the drawing fills 640 x 320 from y = 80: paper above and below its line, the stage colour outside
        EXPECT_TRUE(Near(P, 320, 240, Black));
        EXPECT_TRUE(Near(P, 320, 120, White));
        // (10, 390) is still inside the paper, which spans y 80 to 400 across the full width.
        EXPECT_TRUE(Near(P, 10, 390, White));
        // The stage colour is unpacked from $00BBGGRR into red, green, blue.
        const TRGB Stage{int(Background & 0xFF), int(Background >> 8 & 0xFF), int(Background >> 16 & 0xFF)};
        EXPECT_TRUE(Near(P, 320, 40, Stage));
        EXPECT_TRUE(Near(P, 320, 440, Stage));
    }
    // Copies of drawings made before they had their paper are not taken again.
    EXPECT_EQ(WorkingCopyRecipe(Source, 640, 480, 95, 0, 0).rfind("Pictavo working copy 2\n", 0), 0u);
    EXPECT_EQ(WorkingCopyRecipe(Temp / "photo.jpg", 640, 480, 95, 0, 0).rfind("Pictavo working copy 1\n", 0),
              0u);
}

// Runs a command; true when it exits 0.
bool Succeeds(const std::string& Command) {
    // All output is discarded; a command that cannot run or exits nonzero gives false.
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(WorkingCopy, CmykPicturesWithoutAProfileKeepTheColoursViewersShow) {
    if (!Succeeds("convert -version")) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TTempFolder Temp;
    TVipsPictureTool Tool;
    // Sky, red, a dark green and grey side by side, 64 x 48 each, in CMYK without a profile.
    const std::string Colours =
        "xc:'rgb(143,209,236)' xc:'rgb(255,0,0)' xc:'rgb(20,90,40)' xc:'rgb(128,128,128)'";
    const char* Kinds[] = {"cmyk.jpg", "cmyk.tif", "cmyk16.tif"};
    for (const std::string Name : Kinds) {
        SCOPED_TRACE(Name);
        const std::string Source = Temp / Name, Viewed = Temp / (Name + ".png");
        const std::string Depth = Name == "cmyk16.tif" ? " -depth 16" : " -depth 8";
        // -strip removes any colour profile, so the CMYK files carry none.
        ASSERT_TRUE(Succeeds("convert -size 64x48 " + Colours +
                             " +append -colorspace CMYK -strip -quality 95" + Depth + " '" + Source + "'"));
        // ImageMagick's own conversion back to sRGB serves as the reference for what viewers show.
        ASSERT_TRUE(Succeeds("convert '" + Source + "' -colorspace sRGB -depth 8 '" + Viewed + "'"));
        // The canvas is the picture's own 256 x 48, so the copy is not scaled and pixels line up
        // with the reference.
        Tool.MakeWorkingCopy(Source, Temp / "copy.jpg", 256, 48, 100, 0, 0);
        const TPicture Copy = ReadPicture(Temp / "copy.jpg"), Want = ReadPicture(Viewed);
        ASSERT_EQ(Copy.W, 256);
        ASSERT_EQ(Want.W, 256);
        // x 32, 96, 160 and 224 are the centres of the four blocks on the middle row.
        for (int x = 32; x < 256; x += 64) {
            const TRGB Got = Copy.At(x, 24), Expected = Want.At(x, 24);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(Got[c] - Expected[c]), 6)
                    << "x " << x << ": " << Got[0] << "," << Got[1] << "," << Got[2] << " where viewers show "
                    << Expected[0] << "," << Expected[1] << "," << Expected[2];
        }
    }
}

TEST(WorkingCopy, ADamagedDrawingIsToldAndWhatCouldBeReadKept) {
    TTempFolder Dir;
    TFakeWindow Window;
    TVipsPictureTool Tool;
    std::filesystem::create_directories(Dir / "work");
    TProject Project(Window, Tool, TSettingsFile(Dir / "settings.ini"), Dir.Folder(), Dir / "work");
    // A red rectangle, then a record of size 0 at byte 88 + 24 + 28 + 12 + 12 + 24 = 188 (its end record).
    std::vector<uint8_t> Bytes = RedRectangleEMF();
    // An EMF record starts with a 4-byte type and then a 4-byte size, so this zeroes the size of
    // the record at 188. That record is the seventh, counting the header as the first.
    std::fill_n(Bytes.begin() + 188 + 4, 4, 0);
    const std::string Damaged = Dir / "cut.emf", Whole = Dir / "whole.emf";
    TMemoryStream(std::vector<uint8_t>(Bytes)).SaveToFile(Damaged);
    TMemoryStream(RedRectangleEMF()).SaveToFile(Whole);

    // NewWorkingCopy returns the path of the copy it made, and tells of the damage through the
    // window.
    const std::string Copy = Project.NewWorkingCopy(Damaged);
    ASSERT_EQ(Window.Messages.size(), 1u);
    EXPECT_EQ(
        Window.Messages[0],
        "The picture below is damaged: record 7, at byte 188, has a size of 0 bytes. What could be read "
        "of it is kept in this project.\r\n\r\n" +
            Damaged);
    // (200, 100) lies inside the red rectangle that precedes the damaged record.
    EXPECT_TRUE(Near(ReadPicture(Copy), 200, 100, Red)) << "the rectangle is kept";
    Project.NewWorkingCopy(Whole);
    // The count stays at one, so the whole file adds no message.
    EXPECT_EQ(Window.Messages.size(), 1u) << "a whole drawing is not told";
}

namespace {

// Counts the copies it really makes.
struct TCountingTool : TVipsPictureTool {
    int Made = 0;
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle, uint32_t BackgroundColor) override {
        // The count is raised before delegating, so a copy that throws still counts as made.
        ++Made;
        TVipsPictureTool::MakeWorkingCopy(Source, Target, Width, Height, Quality, Angle, BackgroundColor);
    }
};

TEST(WorkingCopy, ACopyServesAgainOnlyForThePictureAndSettingsItWasMadeFrom) {
    TTempFolder Dir;
    const std::string Source = Dir / "photo.png", Copy = Dir / "copy.jpg", Again = Dir / "again.jpg";
    SavePicture(Source, 64, 48, [](int, int) { return Red; });
    TVipsPictureTool Tool;
    Tool.MakeWorkingCopy(Source, Copy, 320, 240, 85, 90, 0);
    // The copy's JPEG comment holds exactly the recipe, which is what reuse compares against.
    EXPECT_EQ(JpegComment(Copy), WorkingCopyRecipe(Source, 320, 240, 85, 90, 0));
    // On a matching recipe the existing copy is copied to the new target byte for byte.
    EXPECT_TRUE(Tool.ReuseWorkingCopy(Copy, Source, Again, 320, 240, 85, 90, 0));
    EXPECT_EQ(ReadFile(Again), ReadFile(Copy));
    EXPECT_TRUE(Tool.ReuseWorkingCopy(Copy, Source, Copy, 320, 240, 85, -270, 0))
        << "the same turn, the same file";
    struct TOther {
        const char* What;
        int W, H, Q, A;
        uint32_t B;
    };
    // Each case differs from the recipe in one field only.
    for (const TOther& O : {TOther{"width", 640, 240, 85, 90, 0}, TOther{"quality", 320, 240, 90, 90, 0},
                            TOther{"turn", 320, 240, 85, 0, 0}, TOther{"background", 320, 240, 85, 90, 0xFF}})
        EXPECT_FALSE(Tool.ReuseWorkingCopy(Copy, Source, Dir / "no.jpg", O.W, O.H, O.Q, O.A, O.B)) << O.What;
    EXPECT_FALSE(Tool.ReuseWorkingCopy(Dir / "missing.jpg", Source, Dir / "no.jpg", 320, 240, 85, 90, 0));
    // the picture changed since
    SavePicture(Source, 64, 48, [](int, int) { return Green; });
    // The modification time is pushed 5 seconds ahead so the change is seen even where file times
    // are coarse.
    std::filesystem::last_write_time(Source,
                                     std::filesystem::last_write_time(Source) + std::chrono::seconds(5));
    EXPECT_FALSE(Tool.ReuseWorkingCopy(Copy, Source, Dir / "no.jpg", 320, 240, 85, 90, 0));
    // A refused reuse creates no target file.
    EXPECT_FALSE(std::filesystem::exists(Dir / "no.jpg"));
}

TEST(WorkingCopy, AProjectOpenedAgainTakesItsCopiesAsTheyAre) {
    TTempFolder Dir;
    for (const char* Name : {"a.png", "b.png"})
        SavePicture(Dir / Name, 80, 60, [](int x, int) { return x < 40 ? Red : Blue; });
    TFakeWindow Window;
    TCountingTool Tool;
    std::filesystem::create_directories(Dir / "work");
    TProject Project(Window, Tool, TSettingsFile(Dir / "settings.ini"), Dir.Folder(), Dir / "work");
    for (const char* Name : {"a.png", "b.png"})
        Project.AppendSlide(Project.NewWorkingCopy(Dir / Name), Dir / Name, "", 2, 2);
    // The turn remakes both copies, which takes the count from two to four.
    Project.RotateSelected(90);
    EXPECT_EQ(Tool.Made, 4);
    // The fake window answers the save dialog with this file name.
    Window.FileNameToChoose = Dir / "show.pvs";
    ASSERT_TRUE(Project.SaveProject());
    Project.ClearProject();
    ASSERT_TRUE(Project.LoadProject(Dir / "show.pvs"));
    EXPECT_EQ(Tool.Made, 4) << "no copy made again";
    EXPECT_EQ(Project.PhotoCount(), 2);
    // Entries alternate photo and transition, so entry 2 is the second photo, and its file is the
    // copy kept from before.
    EXPECT_EQ(ReadFile(Project.Entry(2).FileName), ReadFile(Dir / "work/image1.jpg"));
    // a copy the project file names that was made again for something else meanwhile is not taken
    Tool.MakeWorkingCopy(Dir / "a.png", Dir / "work/image0.jpg", 640, 480, 85, 0, 0);
    Project.ClearProject();
    Tool.Made = 0;
    ASSERT_TRUE(Project.LoadProject(Dir / "show.pvs"));
    EXPECT_EQ(Tool.Made, 1);
}

}  // namespace
