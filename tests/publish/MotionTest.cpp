// Moving photos in the video: the frames the renderer draws of a show the publisher made, against libvips'
// own crops of the original photo, frame by frame along the eased path, for sharpness, and the size of the
// copy each photo is drawn from.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <QImage>
#include <QImageReader>
#include <cmath>
#include <cstdio>

#include "../../tools/TestChart.h"
#include "Caption.h"
#include "PreviewShow.h"
#include "PublishFixture.h"
#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "StageRenderer.h"
#include "VipsPictureTool.h"

namespace {

using publishtest::TPublishFixture;
using publishtest::TStripPhoto;

const TMotionFrame Whole{0, 0, 1000, 1000};
const TMotion ZoomIn{true, Whole, {100, 100, 800, 800}, TMotionEasing::EaseInOut};
const TMotion ZoomTwice{true, Whole, {250, 250, 500, 500}, TMotionEasing::EaseInOut};
const TMotion PanLeft{true, {167, 83, 833, 833}, {0, 83, 833, 833}, TMotionEasing::EaseInOut};

// Part of a picture file, cropped and scaled to Out by libvips (Lanczos3), as RGB.
QImage VipsCrop(const std::string& File, QRect Part, QSize Out) {
    EXPECT_EQ(vips_init("publish_tests"), 0);
    VipsImage *Image = vips_image_new_from_file(File.c_str(), nullptr), *Cropped = nullptr, *Scaled = nullptr;
    EXPECT_NE(Image, nullptr) << vips_error_buffer();
    EXPECT_EQ(vips_crop(Image, &Cropped, Part.x(), Part.y(), Part.width(), Part.height(), nullptr), 0);
    EXPECT_EQ(vips_resize(Cropped, &Scaled, double(Out.width()) / Part.width(), "vscale",
                          double(Out.height()) / Part.height(), nullptr),
              0)
        << vips_error_buffer();
    size_t Size = 0;
    void* Memory = vips_image_write_to_memory(Scaled, &Size);
    QImage Result(static_cast<const uchar*>(Memory), vips_image_get_width(Scaled),
                  vips_image_get_height(Scaled), vips_image_get_width(Scaled) * 3, QImage::Format_RGB888);
    Result = Result.copy();
    g_free(Memory);
    for (VipsImage* I : {Image, Cropped, Scaled}) g_object_unref(I);
    return Result.convertToFormat(QImage::Format_RGB32);
}

double MeanDifference(const QImage& A, const QImage& B) {
    EXPECT_EQ(A.size(), B.size());
    double Sum = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            Sum +=
                std::abs(qRed(P) - qRed(Q)) + std::abs(qGreen(P) - qGreen(Q)) + std::abs(qBlue(P) - qBlue(Q));
        }
    return Sum / (3.0 * A.width() * A.height());
}

// The detail of a picture: the variance of the Laplacian of its grey values.
double LaplacianVariance(const QImage& Picture) {
    const QImage G = Picture.convertToFormat(QImage::Format_Grayscale8);
    const auto At = [&](int X, int Y) { return double(G.constScanLine(Y)[X]); };
    double Sum = 0, Squares = 0;
    int64_t N = 0;
    for (int Y = 1; Y + 1 < G.height(); ++Y)
        for (int X = 1; X + 1 < G.width(); ++X) {
            const double L = At(X - 1, Y) + At(X + 1, Y) + At(X, Y - 1) + At(X, Y + 1) - 4 * At(X, Y);
            Sum += L;
            Squares += L * L;
            ++N;
        }
    return Squares / N - (Sum / N) * (Sum / N);
}

class MotionVideo : public TPublishFixture {
  public:
    TVipsPictureTool Tool;
    std::unique_ptr<TSlideShowEngine> Engine;
    std::unique_ptr<TSlideshowPublisher> Made;
    std::unique_ptr<TShowTimeline> Timeline;
    std::unique_ptr<TFileArtwork> Artwork;
    std::unique_ptr<TStageRenderer> Renderer;
    QSize Stage;

    // A show of one photo made from Original, moving for Seconds on a stage of W x H, and its renderer.
    void Publish(const std::string& Original, const TMotion& Motion, int W, int H, int Seconds,
                 const std::vector<TTextData>& Texts = {}) {
        Stage = QSize(W, H);
        publishtest::WriteFile(Environment.SettingsFile, "[Options]\r\nWidth=" + std::to_string(W) +
                                                             "\r\nHeight=" + std::to_string(H) + "\r\n");
        MakeStrip({TStripPhoto(Seconds)});
        TSlideImageData& Photo = *Slides.front();
        Photo.OriginalFile = Original;
        Tool.MakeWorkingCopy(Original, Photo.FileName, W, H, 90, 0, 0);
        Photo.Motion = Motion;
        Photo.TextDataList = Texts;
        Made = std::make_unique<TSlideshowPublisher>(Slides, Music, Options(ptVideo), Environment);
        Made->ReadOptions();
        Engine = Made->BuildShow();
        Timeline = std::make_unique<TShowTimeline>(Engine->Slides, Made->VideoSounds(), Engine->EndDuration,
                                                   TShowEnding{});
        Draw(Made->SlidePictures());
    }

    void Draw(const std::vector<std::vector<TFileArtwork::TPicture>>& Pictures) {
        Renderer.reset();
        Artwork = std::make_unique<TFileArtwork>(Pictures);
        Renderer =
            std::make_unique<TStageRenderer>(*Timeline, *Artwork, Stage.width(), Stage.height(), Qt::black);
    }

    std::string Chart(int W, int H, bool Grain = false) {
        const std::string File = Temp / ("chart" + std::to_string(W) + "x" + std::to_string(H) + ".png");
        EXPECT_TRUE(TestChart(W, H, Grain).save(QString::fromStdString(File)));
        return File;
    }
};

TEST_F(MotionVideo, ZoomInShowsTheWholePhotoFirstAndItsCentralPartFillingTheStageLast) {
    const std::string Original = Chart(1280, 960);
    Publish(Original, ZoomIn, 320, 240, 4);
    const TSSMotion& M = *Engine->Slides[1]->Motion;
    EXPECT_EQ(M.Start, 0);
    EXPECT_EQ(M.Duration, 4000);  // the photo's whole time: the show ends with it
    const QImage First = Renderer->Frame(0).copy(), Last = Renderer->Frame(4000).copy();
    const QImage WholePhoto = VipsCrop(Original, {0, 0, 1280, 960}, Stage),
                 Centre = VipsCrop(Original, {128, 96, 1024, 768}, Stage);
    const double AtFirst = MeanDifference(First, WholePhoto), AtLast = MeanDifference(Last, Centre);
    std::printf("zoom in against libvips: first frame %.2f, last frame %.2f (last against the whole: %.2f)\n",
                AtFirst, AtLast, MeanDifference(Last, WholePhoto));
    EXPECT_LE(AtFirst, 3);
    EXPECT_LE(AtLast, 3);
    EXPECT_GT(MeanDifference(Last, WholePhoto), 10) << "the last frame is zoomed";
}

// The renderer's own matrices, frame by frame at 25 frames a second, against the eased path worked out here:
// Left, Top and Width move by smoothstep over the photo's 10 s, the scale is 1000 / Width and the offset
// puts the part's corner on the area's (the whole stage here).
TEST_F(MotionVideo, ZoomAndPanFollowTheEasedPathFrameByFrameAndNeverGoBack) {
    struct Case {
        const char* Name;
        TMotion Motion;
    } Cases[] = {{"zoom in", ZoomIn}, {"pan left", PanLeft}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Publish(Chart(1920, 1080), C.Motion, 1920, 1080, 10);
        const TTimelineSlide& Slide = Timeline->Slides().back();
        const TVideoClock Clock(Timeline->Total(), Timeline->Ending(), 25);
        const auto Lerp = [](int32_t A, int32_t B, double G) { return A + (B - A) * G; };
        double Worst = 0, Last[3] = {0, 0, 0};
        int Backwards = 0;
        for (int64_t F = 0; F < Clock.FrameCount(); ++F) {
            const double T = Clock.ShowTime(F), Share = std::clamp(T / 10000, 0.0, 1.0);
            const double G = Share * Share * (3 - 2 * Share);
            const TMotion& M = C.Motion;
            const double S = 1000 / Lerp(M.Start.Width, M.End.Width, G);
            const double Ideal[3] = {S, -Lerp(M.Start.Left, M.End.Left, G) * 1920 / 1000 * S,
                                     -Lerp(M.Start.Top, M.End.Top, G) * 1080 / 1000 * S};
            const QTransform Matrix = TStageRenderer::SlideMatrix(
                {1920, 1080}, TShowTimeline::PropertiesAt(Slide, T), TShowTimeline::MotionAt(Slide, T));
            const double Got[3] = {Matrix.m11(), Matrix.dx(), Matrix.dy()};
            EXPECT_DOUBLE_EQ(Matrix.m22(), Matrix.m11());
            // The scale as the pixels it moves the stage's far corner by.
            Worst = std::max({Worst, std::abs(Got[0] - Ideal[0]) * 1920, std::abs(Got[1] - Ideal[1]),
                              std::abs(Got[2] - Ideal[2])});
            for (int K = 0; K < 3; ++K) {
                const double Direction[3] = {
                    double(M.End.Width < M.Start.Width) - (M.End.Width > M.Start.Width),
                    double(M.End.Left < M.Start.Left) - (M.End.Left > M.Start.Left),
                    double(M.End.Top < M.Start.Top) - (M.End.Top > M.Start.Top)};
                if (F > 0 && (Got[K] - Last[K]) * Direction[K] < 0) ++Backwards;
                if (F > 0 && Direction[K] == 0) {
                    EXPECT_EQ(Got[K], Last[K]);
                }
                Last[K] = Got[K];
            }
        }
        std::printf("%s, 1920 x 1080, %lld frames: largest distance from the eased path %.3f px\n", C.Name,
                    static_cast<long long>(Clock.FrameCount()), Worst);
        EXPECT_LE(Worst, 0.1);
        EXPECT_EQ(Backwards, 0);
        EXPECT_DOUBLE_EQ(Last[0], 1000.0 / C.Motion.End.Width) << "the last frame shows the end part";
    }
}

TEST_F(MotionVideo, ATwoTimesZoomKeepsTheDetailOfTheOriginalsCrop) {
    const std::string Original = Chart(1280, 960, true);
    Publish(Original, ZoomTwice, 320, 240, 4);
    const double Reference = LaplacianVariance(VipsCrop(Original, {320, 240, 640, 480}, Stage));
    const double Ours = LaplacianVariance(Renderer->Frame(4000));
    // Drawn from the stage-sized working copy instead, the end frame is that copy enlarged twice.
    auto StageSized = Made->SlidePictures();
    StageSized[1][1] = {Slides.front()->FileName, {}};
    Draw(StageSized);
    const double FromWorkingCopy = LaplacianVariance(Renderer->Frame(4000));
    std::printf(
        "detail of the 2x zoom's end frame: %.1f %% of libvips' crop (%.1f %% from the working copy)\n",
        100 * Ours / Reference, 100 * FromWorkingCopy / Reference);
    EXPECT_GE(Ours, 0.9 * Reference);
    EXPECT_LT(FromWorkingCopy, 0.9 * Reference) << "the check tells a blurred frame";
}

// Texts are burnt into the larger copy at their places and sizes scaled with it: at the motion's first
// moment the text stands where the still photo shows it.
TEST_F(MotionVideo, TextsStandWhereTheStillPhotoShowsThem) {
    const std::string Original = Chart(1280, 960);
    const std::vector<TTextData> Texts = {{"Pictavo", "DejaVu Sans", 24, 0xFFFFFF, fsBold, 40, 60}};
    const QRect Around(30, 50, 160, 60);
    // The still photo: its stage-sized working copy with the text drawn on, as publishing draws it.
    Publish(Original, ZoomTwice, 320, 240, 2);
    const std::string StillFile = Temp / "still-text.jpg";
    std::filesystem::copy_file(Slides.front()->FileName, StillFile);
    DrawCaption(StillFile, Texts[0].Text, TCaptionFont::Of(Texts[0]), Texts[0].Left, Texts[0].Top);
    const QImage Still =
        QImage(QString::fromStdString(StillFile)).convertToFormat(QImage::Format_RGB32).copy(Around);
    Publish(Original, ZoomTwice, 320, 240, 2, Texts);
    ASSERT_EQ(Made->SlidePictures()[1][1].DrawingSize, Stage) << "drawn from the larger copy";
    const double Moving = MeanDifference(Renderer->Frame(0).copy(Around), Still);
    Publish(Original, ZoomTwice, 320, 240, 2);
    const double Without = MeanDifference(Renderer->Frame(0).copy(Around), Still);
    std::printf("text at the first moment: %.2f from the still photo's (%.2f without the text)\n", Moving,
                Without);
    // The glyphs' edges, drawn at twice the size and brought down, differ a little from those drawn at size.
    EXPECT_LE(Moving, 10);
    EXPECT_GT(Without, 2 * Moving) << "the text counts";
}

// The copy is as large as the deepest zoom needs, at most twice the stage and at most what the photo's
// pixels give; a photo smaller than the stage moves on its stage-sized copy.
TEST_F(MotionVideo, EachPhotoIsDrawnFromACopyAsLargeAsItsZoomNeedsAndStillMoves) {
    struct Case {
        QSize Photo;
        TMotion Motion;
        QSize Copy;  // empty: the stage-sized working copy
    } Cases[] = {
        {{1280, 960}, ZoomIn, {400, 300}},
        {{1280, 960}, ZoomTwice, {640, 480}},
        {{1280, 960}, {true, Whole, {400, 400, 200, 200}, TMotionEasing::Linear}, {640, 480}},
        {{480, 360}, ZoomTwice, {480, 360}},
        {{100, 75}, ZoomTwice, {}},
        {{300, 225}, PanLeft, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Photo.width()) + " x " + std::to_string(C.Photo.height()));
        Publish(Chart(C.Photo.width(), C.Photo.height()), C.Motion, 320, 240, 2);
        const TFileArtwork::TPicture& Picture = Made->SlidePictures()[1][1];
        const QSize Drawn = QImageReader(QString::fromStdString(Picture.File)).size();
        if (C.Copy.isEmpty()) {
            EXPECT_EQ(Picture.File, Slides.front()->FileName);
            EXPECT_EQ(Drawn, Stage);
        } else {
            EXPECT_EQ(Drawn, C.Copy);
            EXPECT_EQ(Picture.DrawingSize, Stage);
        }
        EXPECT_EQ(Artwork->Size(1), Stage) << "drawn over the stage";
        EXPECT_GT(MeanDifference(Renderer->Frame(0).copy(), Renderer->Frame(2000).copy()), 5) << "it moves";
    }
}

// An original that can no longer be read leaves the photo moving on its working copy.
TEST_F(MotionVideo, APhotoWhoseOriginalIsGoneMovesOnItsWorkingCopy) {
    const std::string Original = Chart(1280, 960);
    Publish(Original, ZoomTwice, 320, 240, 2);
    for (const std::string Damage : {"not a picture", ""}) {
        publishtest::WriteFile(Original, Damage);
        TSlideshowPublisher Again(Slides, Music, Options(ptVideo), Environment);
        Again.ReadOptions();
        const auto Show = Again.BuildShow();
        EXPECT_EQ(Again.SlidePictures()[1][1].File, Slides.front()->FileName);
        EXPECT_TRUE(Show->Slides[1]->Motion.has_value());
    }
}

TEST_F(MotionVideo, ThePreviewMovesEachPhotoAsTheVideoDoes) {
    // a photo taller than the stage lies in a band of it: the preview must find the same band
    const std::string Original = Chart(480, 960);
    for (const TMotion& Motion : {ZoomIn, PanLeft}) {
        Publish(Original, Motion, 320, 240, 3);
        const auto Sketch = SketchShow(Slides, Music, "", Environment);
        // the photo's slide, the one slide with actions
        ASSERT_EQ(Sketch->Timeline().Slides().size(), 1u);
        const TTimelineSlide& Drawn = Sketch->Timeline().Slides().front();
        const TTimelineSlide& Made = Timeline->Slides().front();
        ASSERT_TRUE(Drawn.Motion.has_value());
        ASSERT_TRUE(Made.Motion.has_value());
        EXPECT_EQ(Drawn.Motion->AsText(), Made.Motion->AsText());
        for (const double T : {0.0, 750.0, 1500.0, 2999.0})
            EXPECT_EQ(TShowTimeline::MotionAt(Drawn, T), TShowTimeline::MotionAt(Made, T)) << T;
    }
}

}  // namespace

namespace {

// A photo that does not move publishes as it always has, whatever frames its entry carries: the same movie
// byte for byte, with no motion in its script.
class StillPhoto : public TPublishFixture {};

TEST_F(StillPhoto, PublishesAsBeforeWhateverFramesItCarries) {
    WriteSettings();
    std::vector<std::string> Movies;
    for (const bool Framed : {false, true}) {
        MakeStrip({TStripPhoto(2), TStripPhoto(3, "fade", 1)});
        if (Framed)
            Slides[2]->Motion = {false, {0, 0, 1000, 1000}, {100, 100, 800, 800}, TMotionEasing::Linear};
        TSlideshowPublisher Publisher(Slides, Music, Options(), Environment);
        Publisher.ReadOptions();
        const auto Engine = Publisher.BuildShow();
        for (const auto& Slide : Engine->Slides) EXPECT_FALSE(Slide->Motion.has_value());
        EXPECT_EQ(Publisher.SlidePictures()[2][1].DrawingSize, QSize());
        Engine->Compose();
        const std::string File = Temp / ("still" + std::to_string(Framed) + ".swf");
        Engine->SaveToFile(File);
        Movies.push_back(publishtest::ReadFile(File));
    }
    EXPECT_EQ(Movies[0], Movies[1]);
}

}  // namespace
