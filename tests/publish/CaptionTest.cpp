#include "Caption.h"

#include <gtest/gtest.h>

#include <QImage>

#include "PublishFixture.h"

using namespace publishtest;

// Fontconfig, which Qt's fonts use, keeps a little of its configuration unreachable for good; the leak
// checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Pixels of a colour, counted in a rectangle of the picture.
int CountNear(const QImage& Image, QRect Area, QColor Colour) {
    int N = 0;
    Area = Area.intersected(Image.rect());
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const QColor C = Image.pixelColor(x, y);
            if (std::abs(C.red() - Colour.red()) < 60 && std::abs(C.green() - Colour.green()) < 60 &&
                std::abs(C.blue() - Colour.blue()) < 60)
                ++N;
        }
    return N;
}

// The first value of the first quantisation table: libjpeg's quality 85 scales the standard luminance table's
// 16 to 5.
int FirstQuantiser(const std::string& JPEG) {
    const size_t DQT = JPEG.find("\xFF\xDB", 0, 2);
    return DQT == std::string::npos || DQT + 5 >= JPEG.size() ? -1
                                                              : static_cast<unsigned char>(JPEG[DQT + 5]);
}

bool IsProgressive(const std::string& JPEG) {
    return JPEG.find("\xFF\xC2", 0, 2) != std::string::npos &&
           JPEG.find("\xFF\xC0", 0, 2) == std::string::npos;
}

TEST(DrawCaption, TextsLandAtTheirCornersInTheirColours) {
    TTempFolder Temp;
    const uint8_t Grey[3] = {128, 128, 128};
    const std::string File = Temp / "photo.jpg";
    WriteBytes(File, TwoColourJPEG(240, 120, Grey, Grey));
    // $00BBGGRR: red, then blue.
    DrawCaption(File, "HELLO", {"DejaVu Sans", 24, 0x0000FF, fsBold}, 10, 10);
    DrawCaption(File, "WORLD", {"DejaVu Sans", 18, 0xFF0000, fsItalic | fsUnderline}, 120, 70);
    const std::string Bytes = ReadFile(File);
    EXPECT_TRUE(IsProgressive(Bytes));
    EXPECT_EQ(FirstQuantiser(Bytes), 5) << "quality 85";
    QImage Image;
    ASSERT_TRUE(
        Image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size())));
    EXPECT_EQ(Image.size(), QSize(240, 120));
    const QColor Red(255, 0, 0), Blue(0, 0, 255);
    // 24 points are 32 pixels: the capitals fill most of that height below the top edge.
    EXPECT_GT(CountNear(Image, QRect(10, 10, 110, 35), Red), 150);
    EXPECT_GT(CountNear(Image, QRect(120, 70, 120, 30), Blue), 100);
    // Nothing above or left of the corners, nor around the texts: no background box.
    EXPECT_EQ(CountNear(Image, QRect(0, 0, 240, 9), Red), 0);
    EXPECT_EQ(CountNear(Image, QRect(0, 0, 9, 120), Red), 0);
    EXPECT_EQ(CountNear(Image, QRect(0, 0, 119, 120), Blue), 0);
    EXPECT_EQ(CountNear(Image, QRect(0, 50, 240, 19), Red) + CountNear(Image, QRect(0, 50, 240, 19), Blue),
              0);
    EXPECT_GT(CountNear(Image, QRect(0, 50, 240, 19), QColor(128, 128, 128)), 240 * 19 * 9 / 10);
}

TEST(DrawCaption, AbsurdSizesAndCornersFromDamagedProjectsDrawNothingHarmful) {
    TTempFolder Temp;
    const uint8_t Grey[3] = {128, 128, 128};
    const std::string File = Temp / "photo.jpg";
    WriteBytes(File, TwoColourJPEG(64, 48, Grey, Grey));
    for (const auto& [Size, Left, Top] :
         {std::tuple{INT32_MAX, 0, 0}, std::tuple{INT32_MIN, 0, 0}, std::tuple{12, INT32_MAX, INT32_MAX},
          std::tuple{12, INT32_MIN, -5}})
        EXPECT_NO_THROW(DrawCaption(File, "x", {"", Size, 0xFFFFFF, 0}, Left, Top));
    QImage Image(QString::fromStdString(File));
    EXPECT_EQ(Image.size(), QSize(64, 48));
}

TEST(DrawCaption, AFileThatIsNoPictureStaysAsItWas) {
    TTempFolder Temp;
    WriteFile(Temp / "photo.jpg", "not a picture");
    EXPECT_THROW(DrawCaption(Temp / "photo.jpg", "x", {}, 0, 0), ESWFError);
    EXPECT_EQ(ReadFile(Temp / "photo.jpg"), "not a picture");
    EXPECT_THROW(DrawCaption(Temp / "missing.jpg", "x", {}, 0, 0), ESWFError);
    EXPECT_FALSE(std::filesystem::exists(Temp / "missing.jpg"));
}

}  // namespace
