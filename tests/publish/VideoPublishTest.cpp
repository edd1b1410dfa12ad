// Publishing as a video: the file named after the movie or given its own name, at the video's size with
// working copies made for it, texts kept on their spot of the photo, the music, the progress with its frame
// count, as many frames as the show lasts, and a run stopped from its progress leaving nothing behind.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <map>

#include "PublishFixture.h"
#include "VipsPictureTool.h"

using namespace publishtest;

namespace {

std::string OutputOf(const std::string& Command) {
    std::string Out;
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return Out;
    char Buffer[4096];
    size_t Got;
    while ((Got = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Out.append(Buffer, Got);
    pclose(Pipe);
    return Out;
}

struct Stopped : std::exception {};

// What ffprobe tells of a video's first stream: one of its entries, as a number.
double Probed(const std::string& File, const std::string& Entry) {
    const std::string Out = OutputOf("ffprobe -v error -select_streams v:0 -show_entries " + Entry +
                                     " -of default=nw=1:nk=1 '" + File + "'");
    return Out.empty() ? -1 : std::stod(Out);
}

// The photo (anything brighter than the black bars) and the text (white) in a frame of a video.
struct TDrawnText {
    QRect Photo, Text;
    QPointF Centre;  // of the text's pixels
};

TDrawnText Measure(const QImage& Frame) {
    TDrawnText D;
    double SumX = 0, SumY = 0;
    int Count = 0;
    for (int Y = 0; Y < Frame.height(); ++Y)
        for (int X = 0; X < Frame.width(); ++X) {
            const int Grey = qGray(Frame.pixel(X, Y));
            if (Grey > 50) D.Photo |= QRect(X, Y, 1, 1);
            if (Grey > 200) {
                D.Text |= QRect(X, Y, 1, 1);
                SumX += X, SumY += Y, ++Count;
            }
        }
    if (Count) D.Centre = {SumX / Count, SumY / Count};
    return D;
}

class PublishVideo : public TPublishFixture {};

TEST_F(PublishVideo, TheVideoIsMadeAtItsSizeWithTextsMusicAndProgress) {
    WriteSettings("IsLoop=0\r\nFrameRate=10\r\n");
    TTextData Caption;
    Caption.Text = "Hi";
    Caption.Left = 8;
    Caption.Top = 8;
    Caption.FontSize = 12;
    MakeStrip({TStripPhoto(1, "", 0, "", {Caption}), TStripPhoto(1, "fade", 1)});
    WriteSilentWave(Temp / "tune.wav", 4000);
    AddMusic("00:04  tune.wav", Temp / "tune.wav");
    TSlideshowOptions O = Options(ptVideo);
    O.VideoWidth = 128;  // twice the movie's size: the working copies are made anew
    O.VideoHeight = 96;
    std::vector<std::string> Messages;
    std::map<std::string, int> FramePercents;
    TSlideshowPublisher P(Slides, Music, O, Environment, [&](const std::string& Text, int Percent) {
        if (Messages.empty() || Messages.back() != Text) Messages.push_back(Text);
        if (Text.find("(frame ") != std::string::npos) FramePercents[Text] = Percent;
    });
    const TPublishResult R = P.Publish();
    ASSERT_EQ(R.Files, std::vector<std::string>{Output + "show.mp4"});
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"show.mp4"});
    const std::string Probe = OutputOf(
        "ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate "
        "-of default=nw=1 '" +
        Output + "show.mp4'");
    for (const char* Expected :
         {"codec_name=h264", "width=128", "height=96", "r_frame_rate=10/1", "codec_name=aac"})
        EXPECT_NE(Probe.find(Expected), std::string::npos) << Expected << " in\n" << Probe;
    // 1 s, a 1 s fade, 1 s: 30 frames.
    EXPECT_NE(std::find(Messages.begin(), Messages.end(),
                        std::string(publishtext::GeneratingVideo) + " (frame 30 of 30)"),
              Messages.end());
    EXPECT_EQ(Messages.back(), publishtext::Generated);
    // The bar follows the frames alone, as the text counts them.
    const std::string Video = publishtext::GeneratingVideo;
    EXPECT_EQ(FramePercents, (std::map<std::string, int>{{Video + " (frame 0 of 30)", 0},
                                                         {Video + " (frame 10 of 30)", 33},
                                                         {Video + " (frame 20 of 30)", 67},
                                                         {Video + " (frame 30 of 30)", 100}}));
    // The project's working copies are as they were.
    EXPECT_EQ(QImage(QString::fromStdString(Slides[0]->FileName)).size(), QSize(64, 48));

    // The text is drawn on the first photo's copy, at twice its place: dark grey becomes the text's colour
    // round (16, 16) only.
    const std::string Frame = Temp / "frame.png";
    OutputOf("ffmpeg -nostdin -v error -y -i '" + Output + "show.mp4' -frames:v 1 '" + Frame + "'");
    const QImage First(QString::fromStdString(Frame));
    ASSERT_EQ(First.size(), QSize(128, 96));
    int Changed = 0;
    for (int Y = 10; Y < 40; ++Y)
        for (int X = 10; X < 50; ++X) Changed += qGray(First.pixel(X, Y)) > 200;
    EXPECT_GT(Changed, 10);
    EXPECT_LT(qGray(First.pixel(100, 80)), 150);
}

TEST_F(PublishVideo, AStopFromTheProgressLeavesNothingAndOddSizesAreMadeEven) {
    WriteSettings("IsLoop=0\r\nFrameRate=10\r\n");
    MakeStrip({TStripPhoto(2), TStripPhoto(2, "fade", 1)});
    TSlideshowOptions O = Options(ptVideo);
    O.VideoFileName = "trip.mp4";
    TSlideshowPublisher Stopping(Slides, Music, O, Environment, [](const std::string& Text, int) {
        if (Text.rfind(publishtext::GeneratingVideo, 0) == 0 && Text.find("(frame 20 ") != std::string::npos)
            throw Stopped();
    });
    EXPECT_THROW(Stopping.Publish(), Stopped);
    EXPECT_TRUE(OutputFiles().empty());

    O.VideoWidth = 65;
    O.VideoHeight = 49;
    const TPublishResult R = TSlideshowPublisher(Slides, Music, O, Environment).Publish();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"trip.mp4"});
    ASSERT_EQ(R.Warnings.size(), 1u);
    EXPECT_NE(R.Warnings[0].find("made at 64 x 48 instead of 65 x 49"), std::string::npos);

    O.VideoFrameRate = 1000;
    EXPECT_THROW(TSlideshowPublisher(Slides, Music, O, Environment).Publish(), ESWFError);
}

// A text placed on a portrait photo at the movie's 640 x 480 (the photo 360 x 480 between bars) stands on
// the same spot of the photo, at the same size relative to it, in videos of other sizes and shapes, whether
// the video's copies are made from the photo itself or from the project's copy.
TEST_F(PublishVideo, TextsKeepTheirSpotOnThePhotoAtAnyVideoSize) {
    WriteFile(Environment.SettingsFile, "[Options]\r\nWidth=640\r\nHeight=480\r\nIsLoop=0\r\n");
    const std::string Original = Temp / "portrait.png";
    QImage Portrait(600, 800, QImage::Format_RGB32);
    Portrait.fill(QColor(100, 100, 100));
    ASSERT_TRUE(Portrait.save(QString::fromStdString(Original)));
    TTextData Caption;
    Caption.Text = "FACE";
    Caption.FontSize = 20;
    Caption.FontStyle = fsBold;
    Caption.Left = 200;
    Caption.Top = 150;
    MakeStrip({TStripPhoto(1, "", 0, "", {Caption})});
    TVipsPictureTool Tool;
    Tool.MakeWorkingCopy(Original, Slides[0]->FileName, 640, 480, 90, 0, 0);
    Slides[0]->OriginalFile = Original;

    const auto Drawn = [&](int W, int H, bool FromPhoto) {
        TSlideshowOptions O = Options(ptVideo);
        O.VideoWidth = W;
        O.VideoHeight = H;
        O.VideoFrameRate = 1;
        TPublishEnvironment Env = Environment;
        Env.Pictures = FromPhoto ? &Tool : nullptr;
        TSlideshowPublisher(Slides, Music, O, Env).Publish();
        const std::string Frame = Temp / "frame.png";
        OutputOf("ffmpeg -nostdin -v error -y -i '" + Output + "show.mp4' -frames:v 1 '" + Frame + "'");
        const QImage Picture(QString::fromStdString(Frame));
        EXPECT_EQ(Picture.size(), QSize(W, H));
        return Measure(Picture);
    };
    // At the movie's own size the video shows the movie's picture.
    const TDrawnText Movie = Drawn(640, 480, false);
    ASSERT_NEAR(Movie.Photo.left(), 140, 2);
    ASSERT_NEAR(Movie.Photo.width(), 360, 3);
    ASSERT_GT(Movie.Text.width(), 20);
    const auto Spot = [](const TDrawnText& D) {
        return QPointF((D.Centre.x() - D.Photo.left()) / D.Photo.width(),
                       (D.Centre.y() - D.Photo.top()) / D.Photo.width());
    };
    const double Size = double(Movie.Text.width()) / Movie.Photo.width();

    const struct {
        int W, H;
        QRect FromPhoto, FromCopy;  // where the photo lands; a copy made from the project's brings its bars
    } Sizes[] = {{1280, 720, {370, 0, 540, 720}, {370, 0, 540, 720}},
                 {480, 640, {0, 0, 480, 640}, {105, 140, 270, 360}}};
    for (const auto& S : Sizes)
        for (const bool FromPhoto : {true, false}) {
            SCOPED_TRACE(std::to_string(S.W) + " x " + std::to_string(S.H) +
                         (FromPhoto ? " from the photo" : " from the copy"));
            const TDrawnText Video = Drawn(S.W, S.H, FromPhoto);
            const QRect Photo = FromPhoto ? S.FromPhoto : S.FromCopy;
            EXPECT_NEAR(Video.Photo.left(), Photo.left(), 3);
            EXPECT_NEAR(Video.Photo.width(), Photo.width(), 4);
            const QPointF Moved = Spot(Video) - Spot(Movie);
            EXPECT_LE(std::abs(Moved.x()), 0.02) << Video.Centre.x();
            EXPECT_LE(std::abs(Moved.y()), 0.02) << Video.Centre.y();
            EXPECT_NEAR(double(Video.Text.width()) / Video.Photo.width(), Size, Size * 0.1);
        }
}

// A video has as many frames as its show lasts times its frame rate: one photo, or several with a fade
// and a cut between them.
TEST_F(PublishVideo, TheVideoLastsAsLongAsTheShow) {
    WriteSettings("IsLoop=0\r\n");
    const struct {
        std::vector<TStripPhoto> Photos;
        int Seconds;
    } Shows[] = {
        {{TStripPhoto(3)}, 3},
        {{TStripPhoto(2), TStripPhoto(2, "fade", 1), TStripPhoto(1, "No Transition", 0)}, 6},
    };
    for (const auto& Show : Shows)
        for (const int Fps : {1, 25}) {
            SCOPED_TRACE(std::to_string(Show.Photos.size()) + " photos at " + std::to_string(Fps) + " fps");
            MakeStrip(Show.Photos);
            TSlideshowOptions O = Options(ptVideo);
            O.VideoFrameRate = Fps;
            int64_t Frames = -1;
            TSlideshowPublisher(Slides, Music, O, Environment, [&](const std::string& Text, int) {
                const size_t Of = Text.find(" of ");
                if (Text.rfind(publishtext::GeneratingVideo, 0) == 0 && Of != std::string::npos)
                    Frames = std::stoll(Text.substr(Of + 4));
            }).Publish();
            const std::string File = Output + "show.mp4";
            EXPECT_EQ(Frames, Show.Seconds * Fps);
            EXPECT_EQ(Probed(File, "stream=nb_frames"), Show.Seconds * Fps);
            EXPECT_NEAR(Probed(File, "stream=duration"), Show.Seconds, 0.01);
        }
}

}  // namespace
