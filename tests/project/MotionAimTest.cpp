// Automatic motion: aimed at what the photo is about, zooming in and out by turns, panning along a panorama,
// and never aimed at an empty corner.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "MotionKeys.h"
#include "MotionPresets.h"
#include "ProjectFakes.h"
#include "VipsPictureTool.h"

using namespace projecttest;

namespace {

std::string Text(const TMotionFrame& F) {
    return MotionFrameText(F);
}

// Whether a frame is "L,T,W,H" with "*" for any number.
bool Matches(const TMotionFrame& F, const std::string& Pattern) {
    const int32_t Values[] = {F.Left, F.Top, F.Width, F.Height};
    size_t From = 0;
    for (const int32_t Value : Values) {
        const size_t Comma = Pattern.find(',', From);
        const std::string Part = Pattern.substr(From, Comma - From);
        if (Part != "*" && Part != std::to_string(Value)) return false;
        From = Comma + 1;
    }
    return true;
}

// Whether the point (fractions of the area) lies inside the frame.
bool Holds(const TMotionFrame& F, double X, double Y) {
    return X * 1000 >= F.Left && X * 1000 <= F.Left + F.Width && Y * 1000 >= F.Top &&
           Y * 1000 <= F.Top + F.Height;
}

TEST(AutomaticMotion, ZoomsByTurnsAndPansAlongPanoramas) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TPictureInterest Interest;
        int32_t Number;
        double AreaAspect, StageAspect;
        const char* Start;
        const char* End;
        const char* Why;
    } Cases[] = {
        {{true, 0.8, 0.3},
         1,
         4 / 3.0,
         4 / 3.0,
         "0,0,1000,1000",
         "167,0,833,833",
         "odd: in towards the point"},
        {{true, 0.8, 0.3}, 2, 4 / 3.0, 4 / 3.0, "167,0,833,833", "0,0,1000,1000", "even: out from it"},
        {{true, 0.45, 0.55}, 3, 1.0, 4 / 3.0, "0,0,1000,1000", "33,133,833,833", "a square photo"},
        {{false, 0.9, 0.9},
         1,
         4 / 3.0,
         4 / 3.0,
         "0,0,1000,1000",
         "83,83,833,833",
         "nothing found: the centre"},
        {{false, 0.9, 0.9}, 4, 4 / 3.0, 4 / 3.0, "83,83,833,833", "0,0,1000,1000", "nothing found, even"},
        {{true, NaN, 0.2}, 1, 4 / 3.0, 4 / 3.0, "0,0,1000,1000", "83,0,833,833", "no number across"},
        {{true, 0.5, 0.5}, 1, 0.0, 4 / 3.0, "0,0,1000,1000", "83,83,833,833", "an area of no shape"},
        {{true, 0.5, 0.5},
         1,
         1.6 * 4 / 3,
         4 / 3.0,
         "0,0,1000,1000",
         "83,83,833,833",
         "1.6 times: still zooms"},
        {{true, 0.8, 0.5},
         2,
         4.0,
         4 / 3.0,
         "0,83,833,833",
         "167,83,833,833",
         "wide: pans right to the point"},
        {{true, 0.1, 0.9}, 1, 4.0, 4 / 3.0, "167,167,833,833", "0,167,833,833", "wide: pans left, low"},
        {{false, 0.5, 0.5}, 1, 4.0, 4 / 3.0, "0,83,833,833", "167,83,833,833", "wide, nothing found, odd"},
        {{false, 0.5, 0.5}, 2, 4.0, 4 / 3.0, "167,83,833,833", "0,83,833,833", "wide, nothing found, even"},
        {{true, 0.5, 0.2}, 1, 0.5, 16 / 9.0, "83,167,833,833", "83,0,833,833", "tall: pans up to the point"},
        {{true, 0.9, 0.7}, 2, 0.5, 16 / 9.0, "167,0,833,833", "167,167,833,833", "tall: pans down, right"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Why);
        const TMotion M = AutomaticMotion(C.Interest, C.Number, C.AreaAspect, C.StageAspect);
        EXPECT_TRUE(M.Moves);
        EXPECT_EQ(M.Easing, TMotionEasing::EaseInOut);
        EXPECT_EQ(Text(M.Start), C.Start);
        EXPECT_EQ(Text(M.End), C.End);
    }
    // Wherever the point lies, both frames are valid and hold it, and the zoomed frame is centred on it as
    // far as the area allows.
    for (double X = 0; X <= 1.0; X += 0.05)
        for (double Y = 0; Y <= 1.0; Y += 0.05)
            for (const double Aspect : {4 / 3.0, 4.0, 0.3}) {
                SCOPED_TRACE(std::to_string(X) + ", " + std::to_string(Y) + " aspect " +
                             std::to_string(Aspect));
                const TMotion M = AutomaticMotion({true, X, Y}, 1, Aspect, 4 / 3.0);
                ASSERT_TRUE(IsValidFrame(M.Start) && IsValidFrame(M.End));
                ASSERT_TRUE(Holds(M.End, X, Y)) << Text(M.End);
                ASSERT_LE(std::max(M.Start.Width, M.End.Width), 1000);
                ASSERT_GE(std::min(M.Start.Width, M.End.Width), 833) << "at most 1.2 times";
            }
}

TEST(AutomaticMotion, ThePointTurnsWithThePhoto) {
    const struct {
        int32_t Angle;
        double X, Y;
    } Cases[] = {{0, 0.8, 0.3},   {90, 0.3, 0.2},   {180, 0.2, 0.7}, {270, 0.7, 0.8},
                 {-90, 0.7, 0.8}, {-360, 0.8, 0.3}, {450, 0.3, 0.2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Angle);
        const TPictureInterest T = TurnedInterest({true, 0.8, 0.3}, C.Angle);
        EXPECT_TRUE(T.Found);
        EXPECT_NEAR(T.X, C.X, 1e-9);
        EXPECT_NEAR(T.Y, C.Y, 1e-9);
    }
}

TEST(AutomaticMotion, AMotionTurnsWithItsPhoto) {
    const struct {
        TMotionPreset Preset;
        int32_t Angle;
        TMotionPreset Turned;
    } Presets[] = {
        {TMotionPreset::PanLeft, 90, TMotionPreset::PanDown},
        {TMotionPreset::PanLeft, 180, TMotionPreset::PanRight},
        {TMotionPreset::PanLeft, -90, TMotionPreset::PanUp},
        {TMotionPreset::PanUp, 90, TMotionPreset::PanLeft},
        {TMotionPreset::ZoomIn, 90, TMotionPreset::ZoomIn},
        {TMotionPreset::ZoomOut, 270, TMotionPreset::ZoomOut},
        {TMotionPreset::PanRight, 360, TMotionPreset::PanRight},
        {TMotionPreset::None, 90, TMotionPreset::None},
    };
    for (const auto& C : Presets) {
        SCOPED_TRACE(MotionPresetName(C.Preset) + " turned " + std::to_string(C.Angle));
        EXPECT_EQ(MatchingPreset(TurnedMotion(PresetMotion(C.Preset), C.Angle)), C.Turned);
    }
    // the part of the photo a frame shows stays in it, wherever the photo turns
    const TMotion Aimed{true, {10, 20, 500, 500}, {400, 100, 600, 600}, TMotionEasing::Linear};
    for (const int32_t Angle : {90, 180, 270, -90, 450}) {
        SCOPED_TRACE(Angle);
        const TMotion T = TurnedMotion(Aimed, Angle);
        EXPECT_EQ(T.Easing, TMotionEasing::Linear);
        for (const auto& [Frame, TurnedFrame] :
             {std::pair{Aimed.Start, T.Start}, std::pair{Aimed.End, T.End}}) {
            EXPECT_TRUE(IsValidFrame(TurnedFrame));
            for (const auto& [FX, FY] : {std::pair{0.0, 0.0}, std::pair{0.999, 0.0}, std::pair{0.5, 0.999}}) {
                const double X = (Frame.Left + FX * Frame.Width) / 1000,
                             Y = (Frame.Top + FY * Frame.Height) / 1000;
                const TPictureInterest P = TurnedInterest({true, X, Y}, Angle);
                EXPECT_TRUE(Holds(TurnedFrame, P.X, P.Y)) << Text(TurnedFrame);
            }
        }
    }
    EXPECT_EQ(Text(TurnedMotion(Aimed, 90).Start), "20,490,500,500");
}

// Turning photos in the strip turns their motion with them.
struct TTurnedPhotoTest : TProjectFixture {};

TEST_F(TTurnedPhotoTest, RotatingAPhotoTurnsItsMotion) {
    TProject& P = MakeProject();
    Add("a.jpg");
    Add("b.jpg");
    P.Entry(0).Motion = PresetMotion(TMotionPreset::PanLeft);
    P.Entry(2).Motion = PresetMotion(TMotionPreset::PanLeft);
    P.Entry(0).Selected = true;
    P.Entry(2).Selected = false;
    P.RotateSelected(90);
    EXPECT_EQ(MatchingPreset(P.Entry(0).Motion), TMotionPreset::PanDown);
    EXPECT_EQ(MatchingPreset(P.Entry(2).Motion), TMotionPreset::PanLeft) << "not selected";
    P.RotateSelected(-90);
    EXPECT_EQ(MatchingPreset(P.Entry(0).Motion), TMotionPreset::PanLeft);
}

using TRGB = std::array<uint8_t, 3>;

// Writes a picture W x H coloured by Colour(x, y); its kind follows the extension.
void SavePicture(const std::string& Path, int W, int H, const std::function<TRGB(int, int)>& Colour,
                 int Orientation = 0) {
    ASSERT_EQ(vips_init("project_tests"), 0);
    std::vector<uint8_t> Pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (uint8_t C : Colour(x, y)) Pixels.push_back(C);
    VipsImage* Image =
        vips_image_new_from_memory_copy(Pixels.data(), Pixels.size(), W, H, 3, VIPS_FORMAT_UCHAR);
    ASSERT_NE(Image, nullptr);
    Image->Type = VIPS_INTERPRETATION_sRGB;
    if (Orientation) vips_image_set_int(Image, VIPS_META_ORIENTATION, Orientation);
    EXPECT_EQ(vips_image_write_to_file(Image, Path.c_str(), nullptr), 0) << vips_error_buffer();
    g_object_unref(Image);
}

// A bright yellow disc of radius R about (CX, CY) on a plain grey-green ground.
std::function<TRGB(int, int)> Disc(int CX, int CY, int R) {
    return [=](int x, int y) {
        return (x - CX) * (x - CX) + (y - CY) * (y - CY) <= R * R ? TRGB{250, 230, 40} : TRGB{90, 100, 90};
    };
}

struct TAimTest : ::testing::Test {
    TTempFolder Temp;
    TVipsPictureTool Tool;
};

TEST_F(TAimTest, ThePointIsOnTheSubjectAndNeverOnAPlainPhoto) {
    const struct {
        const char* Name;
        int W, H;
        std::function<TRGB(int, int)> Colour;
        int Orientation;
        bool Found;
        double X, Y;  // where the subject is on the upright photo, as fractions
    } Cases[] = {
        {"disc.png", 800, 600, Disc(600, 150, 60), 0, true, 0.75, 0.25},
        {"left-low.jpg", 640, 480, Disc(100, 380, 50), 0, true, 100 / 640.0, 380 / 480.0},
        // stored sideways: turned a quarter clockwise for display, the disc goes from the top right to the
        // bottom right
        {"sideways.jpg", 800, 600, Disc(600, 150, 60), 6, true, 450 / 600.0, 600 / 800.0},
        {"plain.png", 800, 600,
         [](int, int) {
             return TRGB{90, 100, 90};
         },
         0, false, 0.5, 0.5},
        {"black.jpg", 300, 300,
         [](int, int) {
             return TRGB{0, 0, 0};
         },
         0, false, 0.5, 0.5},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        SavePicture(Temp / C.Name, C.W, C.H, C.Colour, C.Orientation);
        const TPictureInterest I = Tool.PointOfInterest(Temp / C.Name);
        EXPECT_EQ(I.Found, C.Found);
        if (!C.Found) {
            EXPECT_EQ(I, TPictureInterest{}) << "the centre";
            EXPECT_EQ(Text(AutomaticMotion(I, 1, 4 / 3.0, 4 / 3.0).End), "83,83,833,833");
            continue;
        }
        EXPECT_NEAR(I.X, C.X, 0.08) << I.Y;
        EXPECT_NEAR(I.Y, C.Y, 0.08) << I.X;
        // the end frame holds the subject and lies nearer to it than the photo's centre
        const TMotionFrame End = AutomaticMotion(I, 1, 1.0, 1.0).End;
        EXPECT_TRUE(Holds(End, C.X, C.Y)) << Text(End);
        const double FrameX = (End.Left + End.Width / 2.0) / 1000,
                     FrameY = (End.Top + End.Height / 2.0) / 1000;
        EXPECT_LT(std::hypot(FrameX - C.X, FrameY - C.Y), std::hypot(0.5 - C.X, 0.5 - C.Y));
    }
    // pictures of any shape give a point on them, or none
    for (const auto& [W, H] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3000, 2}, std::pair{1, 900}}) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        SavePicture(Temp / "odd.png", W, H, Disc(W * 3 / 4, H / 4, std::max(W, H) / 10));
        const TPictureInterest I = Tool.PointOfInterest(Temp / "odd.png");
        EXPECT_TRUE(I.X >= 0 && I.X <= 1 && I.Y >= 0 && I.Y <= 1) << I.X << ", " << I.Y;
    }
    EXPECT_EQ(Tool.PointOfInterest(Temp / "missing.jpg"), TPictureInterest{});
    WriteFile(Temp / "broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    EXPECT_EQ(Tool.PointOfInterest(Temp / "broken.jpg"), TPictureInterest{});
}

// Photos added with [Options] Motion=1 get their automatic motion through the project, as they are turned.
TEST_F(TAimTest, NewPhotosAimAtTheirSubjectInTheProject) {
    TFakeWindow Window;
    WriteFile(Temp / "pictavo.ini", "[Options]\r\nWidth=640\r\nHeight=480\r\nMotion=1\r\n");
    TProject P(Window, Tool, TSettingsFile(Temp / "pictavo.ini"), Temp / "program", Temp / "work");
    SavePicture(Temp / "disc.png", 800, 600, Disc(600, 150, 60));
    SavePicture(Temp / "wide.png", 2000, 300, Disc(1800, 150, 80));
    SavePicture(Temp / "tall.png", 300, 2000, Disc(150, 200, 80));
    for (const char* Name : {"disc.png", "wide.png", "tall.png", "disc.png"})
        P.AppendSlide(P.NewWorkingCopy(Temp / Name), Temp / Name, "", 2, 2);
    ASSERT_EQ(P.PhotoCount(), 4);
    const struct {
        int Index;
        const char* Start;  // "*" for a number not checked: across a panorama the point is less sure
        const char* End;
        double X, Y;  // the subject in the area
    } Cases[] = {
        {0, "0,0,1000,1000", "*,*,833,833", 0.75, 0.25},  // zooms in towards the disc
        {2, "0,*,833,833", "167,*,833,833", 0.9, 0.5},    // pans right along the panorama to the disc
        {4, "*,167,833,833", "*,0,833,833", 0.5, 0.1},    // pans up the tall one
        {6, "*,*,833,833", "0,0,1000,1000", 0.75, 0.25},  // the fourth photo zooms out from the disc
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Index);
        const TMotion& M = P.Entry(C.Index).Motion;
        ASSERT_TRUE(M.Moves);
        EXPECT_TRUE(Matches(M.Start, C.Start)) << Text(M.Start);
        EXPECT_TRUE(Matches(M.End, C.End)) << Text(M.End);
        if (C.Index == 2) {
            EXPECT_EQ(M.Start.Top, M.End.Top) << "a wide panorama pans straight along";
        }
        if (C.Index == 4) {
            EXPECT_EQ(M.Start.Left, M.End.Left) << "a tall one straight up";
        }
        EXPECT_TRUE(Holds(C.Index == 6 ? M.Start : M.End, C.X, C.Y));
    }
    // turned a quarter counter-clockwise, the disc at the top right comes to the top left
    TSlideImageData& First = P.Entry(0);
    First.RotateAngle = 90;
    const TMotion Turned = P.AutomaticMotionOf(First);
    const double X = (Turned.End.Left + Turned.End.Width / 2.0) / 1000;
    const double Y = (Turned.End.Top + Turned.End.Height / 2.0) / 1000;
    EXPECT_TRUE(Holds(Turned.End, 0.25, 0.25)) << Text(Turned.End);
    EXPECT_LT(std::hypot(X - 0.25, Y - 0.25), std::hypot(X - 0.75, Y - 0.25)) << Text(Turned.End);
    EXPECT_TRUE(Window.Messages.empty());
}

// [Options] "Motion" decides the motion of photos the user adds, never that of photos a project loads.
struct TNewPhotoMotionTest : TProjectFixture {};

TEST_F(TNewPhotoMotionTest, NewPhotosTakeTheMotionOption) {
    const TMotion Centre = AutomaticMotion({}, 1, 4 / 3.0, 4 / 3.0);
    const struct {
        const char* Settings;
        std::optional<TMotionPreset> Chosen;  // as the command line chooses
        TMotion First, Inserted;
    } Cases[] = {
        {"", std::nullopt, {}, {}},
        {"Motion=0\r\n", std::nullopt, {}, {}},
        {"Motion=7\r\n", std::nullopt, {}, {}},
        // nothing found on the fake pictures: the gentle zoom to the centre, out from it on even photos
        {"Motion=1\r\n", std::nullopt, Centre, AutomaticMotion({}, 2, 4 / 3.0, 4 / 3.0)},
        {"Motion=1\r\n", TMotionPreset::None, {}, {}},
        {"", TMotionPreset::ZoomOut, PresetMotion(TMotionPreset::ZoomOut),
         PresetMotion(TMotionPreset::ZoomOut)},
        {"", TMotionPreset::Automatic, Centre, AutomaticMotion({}, 2, 4 / 3.0, 4 / 3.0)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Settings) + (C.Chosen ? " chosen " + MotionPresetName(*C.Chosen) : ""));
        WriteFile(SettingsFile, std::string("[Options]\r\nWidth=640\r\nHeight=480\r\n") + C.Settings);
        TProject& P = MakeProject();
        if (C.Chosen) P.SetNewPhotoMotion(*C.Chosen);
        Add("a.jpg");
        Add("b.jpg");
        const std::string Source = Photo("c.jpg");
        P.InsertSlide(2, P.NewWorkingCopy(Source), Source, "", 2, 2);
        EXPECT_EQ(P.Entry(0).Motion, C.First);
        EXPECT_EQ(P.Entry(2).Motion, C.Inserted) << "inserted as the second photo";
        // loaded photos keep the motion their project gives them, none here
        Window.FileNameToChoose = Temp / "show.pvs";
        for (int k = 0; k < 3; ++k) P.Entry(2 * k).Motion = {};
        ASSERT_TRUE(P.SaveProject());
        ASSERT_TRUE(P.LoadProject(Temp / "show.pvs"));
        ASSERT_EQ(P.PhotoCount(), 3);
        for (int k = 0; k < 3; ++k) EXPECT_FALSE(P.Entry(2 * k).Motion.Moves) << k;
    }
}

}  // namespace
