/*
 * Checks a converter that turns a QImage into a limited-range BT.709 YUV picture, with one luma
 * sample per pixel and one U and one V sample per 2 by 2 block. A floating-point reference, Bt709,
 * gives the wanted values. Solid colours must match it exactly, while patterned pictures of
 * several sizes need each sample within 1 of it. The same picture in another pixel format must
 * give an equal result, and a wrong frame size or a zero dimension must throw ESWFError.
 */
#include "YuvPicture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Stream.h"

namespace {

struct TYuv {
    double Y, U, V;
};

// BT.709 from full-range RGB to limited range, in floating point.
TYuv Bt709(double R, double G, double B) {
    // Kg is derived from the other two weights, so the three sum to 1. A grey input (R = G = B)
    // therefore gives L equal to that grey, and U and V of exactly 128.
    const double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;
    const double L = Kr * R + Kg * G + Kb * B;
    // Red (255, 0, 0) traces to Y 62.56, U 102.34 and V 240. The solid-colour table expects 63,
    // 102 and 240, so the converter must round to nearest.
    return {16 + 219 * L / 255, 128 + 224 * (B - L) / (2 * (1 - Kb)) / 255,
            128 + 224 * (R - L) / (2 * (1 - Kr)) / 255};
}

// Every pixel's luma, and each block's chroma from the mean of the block's pixels within the picture,
// at most 1 from the exact value.
void ExpectConverted(const QImage& Picture, const TYuvPicture& Got) {
    const int W = Picture.width(), H = Picture.height();
    ASSERT_EQ(Got.Width, W);
    ASSERT_EQ(Got.Height, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const QColor C = Picture.pixelColor(X, Y);
            EXPECT_NEAR(Got.Plane(0)[Y * W + X], Bt709(C.red(), C.green(), C.blue()).Y, 1)
                << X << "," << Y << " of " << W << " x " << H;
        }
    for (int BY = 0; BY < Got.PlaneHeight(1); ++BY)
        for (int BX = 0; BX < Got.PlaneWidth(1); ++BX) {
            double R = 0, G = 0, B = 0, N = 0;
            // std::min clips blocks at the edge: in a 3 by 5 picture, the blocks of column 1 hold
            // only pixels of column 2, so N counts just the pixels that exist.
            for (int Y = 2 * BY; Y < std::min(H, 2 * BY + 2); ++Y)
                for (int X = 2 * BX; X < std::min(W, 2 * BX + 2); ++X) {
                    const QColor C = Picture.pixelColor(X, Y);
                    R += C.red(), G += C.green(), B += C.blue(), N += 1;
                }
            const TYuv Want = Bt709(R / N, G / N, B / N);
            const size_t At = static_cast<size_t>(BY * Got.PlaneWidth(1) + BX);
            EXPECT_NEAR(Got.Plane(1)[At], Want.U, 1)
                << "block " << BX << "," << BY << " of " << W << " x " << H;
            EXPECT_NEAR(Got.Plane(2)[At], Want.V, 1)
                << "block " << BX << "," << BY << " of " << W << " x " << H;
        }
}

TEST(YuvConverter, SolidColoursGetTheirBt709LimitedRangeValues) {
    const struct {
        QRgb Colour;
        int Y, U, V;
    } Cases[] = {
        {qRgb(0, 0, 0), 16, 128, 128},        {qRgb(255, 255, 255), 235, 128, 128},
        {qRgb(128, 128, 128), 126, 128, 128}, {qRgb(255, 0, 0), 63, 102, 240},
        {qRgb(0, 255, 0), 173, 42, 26},       {qRgb(0, 0, 255), 32, 240, 118},
    };
    for (const auto& Case : Cases) {
        QImage Picture(4, 2, QImage::Format_RGB32);
        Picture.fill(Case.Colour);
        TYuvPicture Got;
        TYuvConverter(4, 2).Convert(Picture, Got);
        // Bytes holds the planes back to back: eight luma bytes for the 4 by 2 picture, then two U
        // and two V bytes, one per 2 by 2 block.
        const std::vector<uint8_t> Want = {uint8_t(Case.Y), uint8_t(Case.Y), uint8_t(Case.Y),
                                           uint8_t(Case.Y), uint8_t(Case.Y), uint8_t(Case.Y),
                                           uint8_t(Case.Y), uint8_t(Case.Y), uint8_t(Case.U),
                                           uint8_t(Case.U), uint8_t(Case.V), uint8_t(Case.V)};
        EXPECT_EQ(Got.Bytes, Want) << std::hex << Case.Colour;
    }
}

TEST(YuvConverter, ChromaIsTheMeanOfEachBlockAtEverySizeAndFormat) {
    // Sizes around the vector code's steps and odd ones, whose last row and column make blocks of their own.
    for (const QSize Size :
         {QSize(2, 2), QSize(1, 1), QSize(3, 5), QSize(17, 3), QSize(38, 6), QSize(67, 9)}) {
        QImage Picture(Size, QImage::Format_RGB32);
        for (int Y = 0; Y < Size.height(); ++Y)
            for (int X = 0; X < Size.width(); ++X)
                Picture.setPixel(
                    X, Y, qRgb((X * 37 + Y * 11) & 255, (X * 5 + Y * 71) & 255, (X * Y * 13 + 40) & 255));
        // One converter serves both conversions below, so it must give the same result when reused
        // for another frame of its size.
        TYuvConverter Convert(Size.width(), Size.height());
        TYuvPicture Got;
        Convert.Convert(Picture, Got);
        ExpectConverted(Picture, Got);
        // Another format is converted as its RGB32 copy.
        TYuvPicture FromRgb888;
        Convert.Convert(Picture.convertToFormat(QImage::Format_RGB888), FromRgb888);
        EXPECT_TRUE(FromRgb888 == Got) << Size.width() << " x " << Size.height();
    }
}

TEST(YuvConverter, AFrameOfAnotherSizeIsRefused) {
    TYuvPicture Out;
    EXPECT_THROW(TYuvConverter(8, 8).Convert(QImage(8, 6, QImage::Format_RGB32), Out), ESWFError);
    EXPECT_THROW(TYuvConverter(0, 8), ESWFError);
}

}  // namespace
