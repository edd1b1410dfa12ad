// Publishing as a video: the file named after the movie or given its own name, at the video's size with
// working copies made for it, texts kept where they stand on the stage, the music, the progress with its
// frame count, as many frames as the show lasts, and a run stopped from its progress leaving nothing behind.
#include <QImage>
#include <cstdio>

#include "PublishFixture.h"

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
    TSlideshowPublisher P(Slides, Music, O, Environment, [&](const std::string& Text, int) {
        if (Messages.empty() || Messages.back() != Text) Messages.push_back(Text);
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
