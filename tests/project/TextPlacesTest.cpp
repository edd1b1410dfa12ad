// Texts follow their photo when the stage changes size or shape: the photo's place on the working copy,
// the texts moved to the same spot of it and scaled with it, and what is left as it was.
#include <gtest/gtest.h>

#include "ProjectFakes.h"
#include "TextPlaces.h"

using namespace projecttest;

namespace {

TTextData Placed(int32_t Left, int32_t Top, int32_t FontSize) {
    TTextData T;
    T.Text = "face";
    T.Left = Left;
    T.Top = Top;
    T.FontSize = FontSize;
    return T;
}

using TTextPlaces = TProjectFixture;

// A photo's text placed at 640 x 480, the stage then changed: the text stands on the same spot of the photo.
TEST_F(TTextPlaces, ReloadingAtAnotherStageKeepsEachTextOnItsSpotOfThePhoto) {
    const struct {
        const char* Name;
        TPictureSize Photo;
        int32_t Angle;
        int32_t Width, Height;
        TTextData Before, After;
    } Cases[] = {
        // 4:3 fills 640 x 480; at 1280 x 720 it is 960 x 720 at x 160
        {"landscape", {1600, 1200}, 0, 1280, 720, Placed(160, 240, 16), Placed(400, 360, 24)},
        // 3:4 is 360 x 480 at x 140; 540 x 720 at x 370; 480 x 640 at 0
        {"portrait", {600, 800}, 0, 1280, 720, Placed(230, 120, 20), Placed(505, 180, 30)},
        {"portrait", {600, 800}, 0, 480, 640, Placed(230, 120, 20), Placed(120, 160, 27)},
        {"turned", {1600, 1200}, 90, 1280, 720, Placed(230, 120, 20), Placed(505, 180, 30)},
        // a small photo is never enlarged: 200 x 100 at (220, 190), then at (540, 310)
        {"small", {200, 100}, 0, 1280, 720, Placed(250, 200, 12), Placed(570, 320, 12)},
        // never placed stays so; the size follows the photo
        {"unplaced", {1600, 1200}, 0, 1280, 720, Placed(0, 0, 16), Placed(0, 0, 24)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(C.Width) + " x " +
                     std::to_string(C.Height));
        WriteFile(SettingsFile, "[Options]\r\nWidth=640\r\nHeight=480\r\n");
        TProject& P = MakeProject();
        Pictures.Sizes[Photo(std::string(C.Name) + ".jpg")] = C.Photo;
        Add(std::string(C.Name) + ".jpg");
        TSlideImageData& E = P.Entry(0);
        E.RotateAngle = C.Angle;
        E.TextDataList = {C.Before};
        P.SetModified(false);

        WriteFile(SettingsFile, "[Options]\r\nWidth=" + std::to_string(C.Width) +
                                    "\r\nHeight=" + std::to_string(C.Height) + "\r\n");
        P.RefreshOptions();
        P.ReloadPhotos();
        EXPECT_EQ(E.PictureWidth, C.Width);
        ASSERT_EQ(E.TextDataList.size(), 1u);
        EXPECT_EQ(E.TextDataList[0], C.After);
        EXPECT_TRUE(P.Modified());

        // the same stage again: nothing moves, nothing to save
        P.SetModified(false);
        P.ReloadPhotos();
        EXPECT_EQ(E.TextDataList[0], C.After);
        EXPECT_FALSE(P.Modified());
    }
}

TEST(TextPlaces, MovedTextsKeepTheirSpotAndRoundAwayFromNeverPlaced) {
    std::vector<TTextData> Texts = {Placed(100, 50, 10), Placed(1, 1, 10), Placed(-30, 400, 1)};
    MoveTexts(Texts, {0, 0, 640, 480}, {10, 20, 320, 240});
    EXPECT_EQ(Texts[0], Placed(60, 45, 5));
    EXPECT_EQ(Texts[1], Placed(11, 21, 5));  // (10.5, 20.5)
    EXPECT_EQ(Texts[2], Placed(-5, 220, 1));

    // a text that would land on 0 lands a pixel beside it, not on never placed
    Texts = {Placed(10, -10, 8)};
    MoveTexts(Texts, {10, -10, 100, 100}, {0, 0, 100, 100});
    EXPECT_EQ(Texts[0], Placed(1, 1, 8));

    // places from damaged files stay within range; an empty area moves nothing
    Texts = {Placed(INT32_MAX, INT32_MIN, INT32_MAX)};
    MoveTexts(Texts, {0, 0, 1, 1}, {0, 0, 4, 4});
    EXPECT_EQ(Texts[0], Placed(INT32_MAX, INT32_MIN, INT32_MAX));
    Texts = {Placed(5, 5, 5)};
    MoveTexts(Texts, {0, 0, 0, 480}, {0, 0, 640, 480});
    EXPECT_EQ(Texts[0], Placed(5, 5, 5));
}

}  // namespace
