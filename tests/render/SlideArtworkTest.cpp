#include "SlideArtwork.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <fstream>
#include <thread>

#include "RenderFixture.h"

using namespace rendertest;

namespace {

const QColor Red(220, 20, 20), Blue(20, 20, 220);

// Red on the left half, blue on the right, so that a reduced picture shows whether it kept its layout.
QImage Halves(int W, int H) {
    QImage Image(W, H, QImage::Format_RGB32);
    QPainter P(&Image);
    P.fillRect(0, 0, W / 2, H, Red);
    P.fillRect(W / 2, 0, W - W / 2, H, Blue);
    return Image;
}

std::vector<std::vector<TFileArtwork::TPicture>> OnePerSlide(const std::vector<std::string>& Files,
                                                             QSize DrawingSize = {}) {
    std::vector<std::vector<TFileArtwork::TPicture>> Slides;
    for (const std::string& F : Files) Slides.push_back({{F, DrawingSize}});
    return Slides;
}

TEST(SlideArtwork, PicturesAreDecodedOnceWhileKeptAndTheCacheKeepsToItsBounds) {
    TTempPictures Files;
    std::vector<std::string> Names;
    for (int I = 0; I < 10; ++I)
        Names.push_back(Files.Solid("p" + std::to_string(I), 100, 80, QColor(I * 20, 100, 50)));
    const size_t One = 100 * 80 * 4;
    struct Case {
        size_t Pictures, Bytes;
        size_t Kept;  // pictures kept after all ten were drawn
    } Cases[] = {
        {8, 100 * One, 8},  // as many as the count allows
        {8, 3 * One, 3},    // as many as the bytes allow
        {1, 100 * One, 1},
        {8, 1, 1},  // the picture drawn last stays, however small the budget
    };
    for (const Case& C : Cases) {
        TFileArtwork Artwork(OnePerSlide(Names), C.Pictures, C.Bytes);
        for (int32_t S = 0; S < 10; ++S) {
            ASSERT_EQ(Artwork.Pictures(S).size(), 1u);
            const TFileArtwork::TCacheState State = Artwork.CacheState();
            EXPECT_LE(State.Pictures, C.Kept) << C.Pictures << "/" << C.Bytes;
            EXPECT_LE(State.Bytes, C.Kept * One) << C.Pictures << "/" << C.Bytes;
        }
        EXPECT_EQ(Artwork.CacheState().Pictures, C.Kept);
        EXPECT_EQ(Artwork.CacheState().Decodes, 10);
        Artwork.Pictures(9);  // kept: not decoded again
        EXPECT_EQ(Artwork.CacheState().Decodes, 10) << C.Pictures << "/" << C.Bytes;
        Artwork.Pictures(0);  // long gone: decoded again
        EXPECT_EQ(Artwork.CacheState().Decodes, 11) << C.Pictures << "/" << C.Bytes;
    }
}

TEST(SlideArtwork, ThreadsAskingForTheSamePicturesAtOnceHaveThemDecodedOnce) {
    TTempPictures Files;
    std::vector<std::string> Names;
    for (int I = 0; I < 4; ++I) Names.push_back(Files.Save("h" + std::to_string(I), Halves(1600, 1200)));
    TFileArtwork Artwork(OnePerSlide(Names));
    std::vector<std::vector<QImage>> Seen(4);
    std::vector<std::thread> Threads;
    for (size_t T = 0; T < Seen.size(); ++T)
        Threads.emplace_back([&, T] {
            for (int32_t S = 0; S < 4; ++S) Seen[T].push_back(Artwork.Pictures(S).at(0));
        });
    for (std::thread& T : Threads) T.join();
    EXPECT_EQ(Artwork.CacheState().Decodes, 4);
    for (size_t T = 1; T < Seen.size(); ++T)
        for (size_t S = 0; S < 4; ++S) EXPECT_EQ(Seen[T][S].constBits(), Seen[0][S].constBits()) << T << S;
}

TEST(SlideArtwork, PhotosAreDecodedWithAtMostTwiceThePixelsOfTheSizeTheyAreDrawnAt) {
    TTempPictures Files;
    const std::string Png = Files.Save("large", Halves(1200, 900));
    const std::string Jpeg = (Files.Folder() / "large.jpg").string();
    ASSERT_TRUE(Halves(1600, 1200).save(QString::fromStdString(Jpeg), "JPEG", 95));
    const std::string Small = Files.Save("small", Halves(40, 30));
    struct Case {
        std::string File;
        QSize Drawn, Pixels;
    } Cases[] = {
        {Png, {320, 240}, {640, 480}},    // decoded whole once and reduced
        {Jpeg, {320, 240}, {640, 480}},   // shrunk as it loads
        {Jpeg, {300, 300}, {600, 600}},   // stretched over another shape
        {Png, {600, 450}, {1200, 900}},   // twice: as it is
        {Small, {80, 60}, {40, 30}},      // smaller: as it is, stretched when drawn
        {Png, {}, {1200, 900}},           // its own size
        {Png, {1200, 900}, {1200, 900}},  // its own size, named
    };
    for (const Case& C : Cases) {
        TFileArtwork Artwork(OnePerSlide({C.File}, C.Drawn));
        const QSize Drawn = C.Drawn.isEmpty() ? C.Pixels : C.Drawn;
        EXPECT_EQ(Artwork.Size(0), Drawn) << C.File;
        const std::vector<QImage> Got = Artwork.Pictures(0);
        ASSERT_EQ(Got.size(), 1u) << C.File;
        ASSERT_EQ(Got[0].size(), C.Pixels) << C.File << " drawn at " << C.Drawn.width();
        EXPECT_EQ(Got[0].deviceIndependentSize(), QSizeF(Drawn)) << C.File << " drawn at " << C.Drawn.width();
        const int W = C.Pixels.width(), H = C.Pixels.height();
        EXPECT_TRUE(Near(PixelAt(Got[0], W / 8, H / 2), Red, 6)) << C.File;
        EXPECT_TRUE(Near(PixelAt(Got[0], W - W / 8, H / 2), Blue, 6)) << C.File;
        EXPECT_TRUE(Artwork.Problems().empty()) << C.File;
    }
}

TEST(SlideArtwork, ADamagedPhotoIsLeftOutAndNamedOnceWithItsReason) {
    TTempPictures Files;
    const std::string Whole = Files.Save("whole", Halves(400, 300));
    const std::string Cut = (Files.Folder() / "cut.png").string();
    {
        std::ifstream In(Whole, std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::ofstream(Cut, std::ios::binary) << Bytes.substr(0, Bytes.size() / 2);
    }
    const std::string Text = (Files.Folder() / "text.jpg").string();
    std::ofstream(Text) << "not a picture";
    // Qt draws what it could read of a cut file at its own size, as ever; one reduced as it loads is refused.
    const std::pair<QSize, std::string> Cases[] = {{{}, Text}, {{100, 75}, Text}, {{100, 75}, Cut}};
    for (const auto& [Drawn, Broken] : Cases) {
        // Two slides show it over a good picture, and two threads draw them at once.
        TFileArtwork Artwork({{{Whole, Drawn}, {Broken, Drawn}}, {{Whole, Drawn}, {Broken, Drawn}}});
        std::thread Other([&] { Artwork.Pictures(1); });
        const std::vector<QImage> Got = Artwork.Pictures(0);
        Other.join();
        Artwork.Pictures(1);
        ASSERT_EQ(Got.size(), 1u) << Broken;
        ASSERT_EQ(Artwork.Problems().size(), 1u) << Broken;
        EXPECT_EQ(Artwork.Problems()[0].rfind(Broken + ": ", 0), 0u) << Artwork.Problems()[0];
    }
}

}  // namespace
