/*
 * Exports the test show to an MP4 file with ExportVideo and checks the result from outside,
 * running ffprobe, ffmpeg, sox and head through the shell: stream format, frames against
 * TStageRenderer, sound timing, replays, crossfades, cancelling, failures and worker counts, plus
 * the rules of CheckVideoFormat. The fixture builds a four-slide show and a click track in SetUp.
 * AddMusic pairs each sound with a file by index, and Video builds the timeline and artwork the
 * export reads, so every change to the show or the sounds must come before it. Compare and the
 * onset and level code turn decoded pixels and samples into the numbers checked.
 */
#include "RenderFixture.h"
#include "VideoExport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QPainter>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "Stream.h"

using namespace rendertest;

namespace {

// What a command writes to its standard output.
std::string OutputOf(const std::string& Command) {
    // Reads the whole output in 64 kB blocks until fread returns 0; a command that cannot be
    // started gives an empty string, and the exit status is never looked at, so callers judge the
    // output itself.
    std::string Out;
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return Out;
    std::array<char, 65536> Buffer;
    size_t Got;
    while ((Got = fread(Buffer.data(), 1, Buffer.size(), Pipe)) > 0) Out.append(Buffer.data(), Got);
    pclose(Pipe);
    return Out;
}

std::string Quoted(const std::string& Path) {
    // Single quotes keep a path with spaces as one argument to the shell.
    return "'" + Path + "'";
}

// A 16-bit mono WAV file of Ms milliseconds: silence with a click (10 ms of a 1 kHz tone) at each of the
// times given.
void WriteClickTrack(const std::string& Path, int Ms, const std::vector<int>& Clicks) {
    // At 44100 samples a second, 5000 ms is 220500 samples.
    const uint32_t Rate = 44100, Samples = Rate * static_cast<uint32_t>(Ms) / 1000;
    std::vector<int16_t> Pcm(Samples, 0);
    for (int C : Clicks)
        for (uint32_t I = 0; I < Rate / 100; ++I) {
            // A click at 2000 ms begins at sample 88200; Rate / 100 = 441 samples make its 10 ms,
            // and any past the end are dropped by the check below.
            const size_t At = static_cast<size_t>(C) * Rate / 1000 + I;
            // Amplitude 30000 of the 32767 a 16-bit sample can hold, so the click stays loud after
            // encoding and decoding.
            if (At < Pcm.size()) Pcm[At] = static_cast<int16_t>(30000 * std::sin(2 * M_PI * 1000 * I / Rate));
        }
    std::string B;
    // Shifts give little-endian bytes, as the WAV header needs, whatever the host order.
    const auto U32 = [&](uint32_t V) {
        for (int i = 0; i < 4; ++i) B += static_cast<char>(V >> (8 * i) & 0xFF);
    };
    const auto U16 = [&](uint16_t V) { B += {static_cast<char>(V & 0xFF), static_cast<char>(V >> 8)}; };
    // Two bytes for each mono 16-bit sample.
    const uint32_t Data = Samples * 2;
    // The 44-byte header: the RIFF size counts all after its first 8 bytes, a 16-byte fmt chunk
    // for PCM (1) in one channel, a byte rate of Rate * 2, block align 2 and 16 bits, then the
    // data chunk's size.
    B += "RIFF", U32(36 + Data), B += "WAVEfmt ", U32(16), U16(1), U16(1), U32(Rate), U32(Rate * 2), U16(2),
        U16(16), B += "data", U32(Data);
    B.append(reinterpret_cast<const char*>(Pcm.data()), Data);
    std::ofstream(Path, std::ios::binary) << B;
}

// A picture that shows where it is: a gradient with a dark block in its upper left quarter.
std::string Pattern(TTempPictures& Files, const std::string& Name, QColor Colour) {
    // The diagonal gradient and the dark block make a wrong position or scale show up in the frame
    // comparison.
    QImage Image(320, 240, QImage::Format_RGB32);
    QPainter P(&Image);
    QLinearGradient G(0, 0, 320, 240);
    G.setColorAt(0, Colour);
    G.setColorAt(1, Colour.lighter(160));
    P.fillRect(Image.rect(), G);
    P.fillRect(QRect(20, 20, 100, 80), QColor(20, 20, 20));
    P.end();
    return Files.Save(Name, Image);
}

// Mean absolute channel difference, and the smallest difference that 99 % of channel values do not
// exceed.
struct TDifference {
    double Mean = 0;
    int P99 = 0;
};

// Compares each red, green and blue value of A with B at the same place, three values a pixel, so
// B must be at least as large as A; a histogram of the 256 possible differences gives the
// percentile without sorting.
TDifference Compare(const QImage& A, const QImage& B) {
    std::array<int64_t, 256> Counts{};
    int64_t Sum = 0, N = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            for (const int D : {std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)),
                                std::abs(qBlue(P) - qBlue(Q))}) {
                ++Counts[static_cast<size_t>(D)];
                Sum += D;
                ++N;
            }
        }
    TDifference Out{static_cast<double>(Sum) / static_cast<double>(N), 0};
    int64_t Seen = 0;
    for (int D = 0; D < 256; ++D)
        if ((Seen += Counts[static_cast<size_t>(D)]) >= N * 99 / 100) {
            Out.P99 = D;
            break;
        }
    return Out;
}

// A show of four slides: red from 0, blue from 1 s, green fading in from 3 s to 3.5 s, red again from
// 5 s, and 1 s at the end; its music starts at 1 s and clicks at 0, 2 and 4 s of the tune, on the slide
// changes.
class VideoExportTest : public ::testing::Test {
  protected:
    TTempPictures Files;
    TTestShow Show;
    TSSSoundList Sounds;
    // SoundFiles[i] is the file of the sound whose Index is i.
    std::vector<std::string> SoundFiles;
    std::unique_ptr<TShowTimeline> Timeline;
    std::unique_ptr<TFileArtwork> Artwork;

    void SetUp() override {
        const std::string Red = Pattern(Files, "red", QColor(200, 30, 30)),
                          Blue = Pattern(Files, "blue", QColor(30, 30, 200)),
                          Green = Pattern(Files, "green", QColor(30, 160, 30));
        Show.Add({Red}).AddAction(0, 1, 0, 1000, 0, 0)->AddFixedPosition(0, 0);
        Show.Add({Blue}).AddAction(0, 2, 1000, 10, 0, 0)->AddFixedPosition(0, 0);
        Show.Add({Green}).AddAction(0, 3, 3000, 500, 0, 0)->AddAlpha(0, 100);
        Show.Add({Red}).AddAction(0, 4, 5000, 10, 0, 0)->AddFixedPosition(0, 0);
        const std::string Tune = (Files.Folder() / "clicks.wav").string();
        WriteClickTrack(Tune, 5000, {0, 2000, 4000});
        // The tune's clicks at 0, 2000 and 4000 ms, started at 1000 ms, sound at 1, 3 and 5 s of
        // the video, on the changes to blue, green and red.
        AddMusic(Tune, 1000, 5000);
    }

    void AddMusic(const std::string& File, int32_t Start, int32_t Duration) {
        Sounds.push_back(std::make_unique<TSSSound>());
        // The Index ties the sound to the file pushed with it; Start and Duration are in ms.
        Sounds.back()->Index = static_cast<int32_t>(SoundFiles.size());
        Sounds.back()->AddAction(Start, Duration);
        SoundFiles.push_back(File);
    }

    TVideoShow Video(TShowEnding Ending = {}) {
        // 990 ms after the last slide's 10 ms action at 5000 ms ends the show at 6000 ms, the 6 s
        // the tests count on.
        Timeline = std::make_unique<TShowTimeline>(Show.Slides, Sounds, 1000 - 10, Ending);
        Artwork = std::make_unique<TFileArtwork>(Show.Pictures);
        // The TVideoShow is built from the fixture's timeline and artwork, which stay until the
        // next call replaces them.
        return {*Timeline, *Artwork, QColor(0, 0, 0), SoundFiles};
    }

    std::string PathOf(const std::string& Name) const { return (Files.Folder() / Name).string(); }

    // The files of the folder, but for the pictures and the tune of the show.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> Out;
        // Any file an export leaves counts, whatever its name; only the show's own .png and .wav
        // files are skipped.
        for (const auto& E : std::filesystem::directory_iterator(Files.Folder())) {
            const std::string Ext = E.path().extension().string();
            if (Ext != ".png" && Ext != ".wav") Out.push_back(E.path().filename().string());
        }
        return Out;
    }
};

TEST_F(VideoExportTest, TheVideoHasTheFormatAskedTheRenderersFramesAndTheMusicOnTime) {
    TVideoFormat Format;
    Format.Width = 320, Format.Height = 240, Format.FramesPerSecond = 25;
    const std::string File = PathOf("show.mp4");
    std::vector<int64_t> Progress;
    // The callback gets each frame number and the total, and returning true lets the export go on.
    const TVideoResult R = ExportVideo(Video(), Format, File, [&](int64_t Frame, int64_t Frames) {
        Progress.push_back(Frame);
        EXPECT_EQ(Frames, 150);
        return true;
    });
    EXPECT_TRUE(R.Warnings.empty());
    EXPECT_EQ(R.Frames, 150);  // 6 s at 25 frames a second
    // 151 calls with the last at 150, one more call than there are frames.
    ASSERT_EQ(Progress.size(), 151u);
    EXPECT_EQ(Progress.back(), 150);

    const std::string Probe = OutputOf(
        "ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt,r_frame_rate,"
        "sample_rate,channels:format=duration -of default=nw=1 " +
        Quoted(File));
    for (const char* Expected : {"codec_name=h264", "width=320", "height=240", "pix_fmt=yuv420p",
                                 "r_frame_rate=25/1", "codec_name=aac", "sample_rate=44100", "channels=2"})
        EXPECT_NE(Probe.find(Expected), std::string::npos) << Expected << " in\n" << Probe;
    const size_t At = Probe.find("duration=");
    ASSERT_NE(At, std::string::npos);
    // 9 is the length of "duration="; stod reads the seconds after it, which must be within 0.03
    // of 6.
    EXPECT_NEAR(std::stod(Probe.substr(At + 9)), 6.0, 0.03);
    // The index stands before the media data, so that the video plays while it downloads.
    const std::string Head = OutputOf("head -c 4096 " + Quoted(File));
    EXPECT_LT(Head.find("moov"), Head.find("mdat"));

    // The frames in the middle of the fade and after it, decoded by ffmpeg, are the renderer's.
    TStageRenderer Renderer(*Timeline, *Artwork, 320, 240, QColor(0, 0, 0));
    // At 25 frames a second a frame lasts 40 ms: frame 81 is at 3240 ms, inside the fade from 3000
    // to 3500 ms, and frame 100 at 4000 ms, after it.
    for (const int Frame : {81, 100}) {
        const std::string Png = PathOf("frame" + std::to_string(Frame) + ".png");
        // The select filter picks one frame by number; its comma is escaped for the filter syntax,
        // inside single quotes for the shell.
        OutputOf("ffmpeg -nostdin -v error -y -i " + Quoted(File) + " -vf 'select=eq(n\\," +
                 std::to_string(Frame) + ")' -frames:v 1 " + Quoted(Png));
        const QImage Decoded(QString::fromStdString(Png));
        ASSERT_EQ(Decoded.size(), QSize(320, 240)) << Frame;
        const TDifference D =
            Compare(Decoded.convertToFormat(QImage::Format_RGB32), Renderer.Frame(Frame * 40.0));
        // Lossy H.264 and yuv420p colour leave small differences; a mean of 2 and a 99th
        // percentile of 10 allow them but not a wrong frame.
        EXPECT_LE(D.Mean, 2.0) << Frame;
        EXPECT_LE(D.P99, 10) << Frame;
    }

    // The clicks of the tune sound at the slide changes, within a frame.
    const std::string Pcm =
        OutputOf("ffmpeg -nostdin -v error -i " + Quoted(File) + " -f f32le -ac 1 -ar 44100 -");
    // Mono 32-bit floats at 44100 Hz; any trailing bytes short of a whole float are dropped.
    std::vector<float> Samples(Pcm.size() / sizeof(float));
    std::memcpy(Samples.data(), Pcm.data(), Samples.size() * sizeof(float));
    std::vector<double> Onsets;
    // An onset is a loud sample after a third of a second without one (the encoder smears a little sound
    // before each click, never a loud one).
    for (size_t I = 0, LastLoud = 0; I < Samples.size(); ++I) {
        if (std::abs(Samples[I]) < 0.25f) continue;
        // An onset needs 44100 / 3 = 14700 samples since the last loud one; the first loud sample
        // always counts.
        if (Onsets.empty() || I - LastLoud > 44100 / 3) Onsets.push_back(static_cast<double>(I) / 44100);
        LastLoud = I;
    }
    ASSERT_EQ(Onsets.size(), 3u);
    // Expected at 1, 3 and 5 s, within 0.04 s, one frame at 25 frames a second.
    for (size_t K = 0; K < 3; ++K) EXPECT_NEAR(Onsets[K], 1.0 + 2.0 * static_cast<double>(K), 0.04) << K;
}

TEST_F(VideoExportTest, MusicThatCannotBeDecodedIsLeftOutWithAWord) {
    const std::string Noise = PathOf("noise.mp3");
    // 5000 bytes of x named as an MP3, so only its decoding can fail.
    std::ofstream(Noise) << std::string(5000, 'x');
    SoundFiles[0] = Noise;
    TVideoFormat Format;
    Format.Width = 160, Format.Height = 120, Format.FramesPerSecond = 10;
    const TVideoResult R = ExportVideo(Video(), Format, PathOf("quiet.mp4"));
    ASSERT_EQ(R.Warnings.size(), 1u);
    EXPECT_NE(R.Warnings[0].find("cannot be decoded"), std::string::npos);
    EXPECT_NE(R.Warnings[0].find("noise.mp3"), std::string::npos);
    const std::string Probe = OutputOf("ffprobe -v error -show_entries stream=codec_name -of default=nw=1 " +
                                       Quoted(PathOf("quiet.mp4")));
    // Exactly one stream line: the video has no audio stream at all.
    EXPECT_EQ(Probe, "codec_name=h264\n");
}

TEST_F(VideoExportTest, ReplaysAreRoundsOfTheShowWithTheirMusic) {
    TVideoFormat Format;
    Format.Width = 160, Format.Height = 120, Format.FramesPerSecond = 10;
    // With this ending the 6 s show plays twice: 12 s at 10 frames a second is 120 frames.
    const TVideoResult R = ExportVideo(Video({false, 1}), Format, PathOf("twice.mp4"));
    EXPECT_EQ(R.Frames, 120);
    const std::string Pcm = OutputOf("ffmpeg -nostdin -v error -i " + Quoted(PathOf("twice.mp4")) +
                                     " -f f32le -ac 1 -ar 44100 -");
    // The clicks of the second round come 6 s after those of the first.
    const auto* Samples = reinterpret_cast<const float*>(Pcm.data());
    // Peak absolute sample between From and To seconds, stopping at the end of the decoded sound.
    const auto Loud = [&](double From, double To) {
        float Peak = 0;
        for (auto I = static_cast<size_t>(From * 44100);
             I < static_cast<size_t>(To * 44100) && I < Pcm.size() / 4; ++I)
            Peak = std::max(Peak, std::abs(Samples[I]));
        return Peak;
    };
    // The second round's first click, 1 s into its 6 s, at 7 s.
    EXPECT_GT(Loud(6.95, 7.1), 0.2f);
    // Just before it there is no click, so the second round's music does not start early.
    EXPECT_LT(Loud(6.3, 6.9), 0.05f);
}

TEST_F(VideoExportTest, SongsCrossfadeWithoutAGapOrAClick) {
    // A 440 Hz song from 1 s to 4 s and a 660 Hz one from 2 s, crossfading over the second between them.
    Sounds.clear();
    SoundFiles.clear();
    for (const char* Tone : {"440", "660"}) {
        const std::string File = PathOf(std::string(Tone) + ".wav");
        // sox writes 3 s of each sine in stereo at -6 dB; the test stops if sox fails.
        ASSERT_EQ(std::system(("sox -D -n -r 44100 -c 2 " + Quoted(File) + " synth 3 sine " + Tone +
                               " gain -6 2>/dev/null")
                                  .c_str()),
                  0);
        // 440 Hz from 1000 ms and 660 Hz from 3000 ms, each for 3000 ms, so they overlap from 3 to
        // 4 s.
        AddMusic(File, Tone == std::string("440") ? 1000 : 3000, 3000);
    }
    // The fades go in as attributes of each sound's action: 1000 ms out for the 440 Hz song and in
    // for the 660 Hz one, over the same second.
    Sounds[0]->Actions[0]->Attributes += " fadeout=\"1000\"";
    Sounds[1]->Actions[0]->Attributes += " fadein=\"1000\"";
    TVideoFormat Format;
    Format.Width = 160, Format.Height = 120, Format.FramesPerSecond = 10;
    ExportVideo(Video(), Format, PathOf("crossfade.mp4"));
    const std::string Pcm = OutputOf("ffmpeg -nostdin -v error -i " + Quoted(PathOf("crossfade.mp4")) +
                                     " -f f32le -ac 1 -ar 44100 -");
    const auto* Samples = reinterpret_cast<const float*>(Pcm.data());
    const size_t Count = Pcm.size() / 4;
    // The level of a tone (Hz) or of everything (0) over 20 ms from At seconds.
    const auto Level = [&](double At, double Hz) {
        // 882 samples are 20 ms at 44100 Hz.
        const auto From = static_cast<size_t>(At * 44100), N = size_t{882};
        double Re = 0, Im = 0, Sum = 0;
        for (size_t I = From; I < From + N && I < Count; ++I) {
            const double Phase = 2 * M_PI * Hz * double(I) / 44100;
            Re += Samples[I] * std::cos(Phase), Im += Samples[I] * std::sin(Phase);
            Sum += double(Samples[I]) * Samples[I];
        }
        // For a tone, the sums against a cosine and sine at Hz give its amplitude as 2 |sum| / N,
        // divided by root 2 for that tone's RMS; for 0, the RMS of all samples.
        return Hz > 0 ? 2 * std::hypot(Re, Im) / N / std::sqrt(2.0) : std::sqrt(Sum / N);
    };
    // At 2.5 s only the 440 Hz song plays, giving the level the crossfade is held to.
    const double Steady = Level(2.5, 0);
    ASSERT_GT(Steady, 0.1);
    // Every 20 ms across the crossfade the level stays above half of it, so there is neither a gap
    // nor a dip.
    for (double At = 2.9; At < 4.1; At += 0.02) EXPECT_GT(Level(At, 0), Steady / 2) << "at " << At << " s";
    // the first fades out and the second in over that second
    EXPECT_GT(Level(3.2, 440), 2 * Level(3.2, 660));
    // Near the middle of the crossfade the two tones are about equal, within a fifth of the steady
    // level.
    EXPECT_NEAR(Level(3.49, 440), Level(3.49, 660), Steady * 0.2);
    EXPECT_GT(Level(3.8, 660), 2 * Level(3.8, 440));
}

TEST_F(VideoExportTest, CancelledOrFailedExportsLeaveNothingBehind) {
    TVideoFormat Format;
    Format.Width = 320, Format.Height = 240, Format.FramesPerSecond = 25;
    // Refusing from frame 40 cancels the export; it must throw EVideoCancelled and leave no file.
    EXPECT_THROW(ExportVideo(Video(), Format, PathOf("cancelled.mp4"),
                             [](int64_t Frame, int64_t) { return Frame < 40; }),
                 EVideoCancelled);
    EXPECT_TRUE(Leftovers().empty());

    // A full disk: writes beyond 20 kB fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Was{};
    getrlimit(RLIMIT_FSIZE, &Was);
    rlimit Small = Was;
    Small.rlim_cur = 20000;
    // Files this process writes may not grow beyond 20000 bytes.
    setrlimit(RLIMIT_FSIZE, &Small);
    EXPECT_THROW(ExportVideo(Video(), Format, PathOf("full.mp4")), ESWFError);
    // Restored before the check so later exports write freely; SIGXFSZ stays ignored.
    setrlimit(RLIMIT_FSIZE, &Was);
    EXPECT_TRUE(Leftovers().empty());

    EXPECT_THROW(ExportVideo(Video(), Format, PathOf("missing-folder/show.mp4")), ESWFError);
}

TEST_F(VideoExportTest, OneWorkerOrSeveralMakeTheSameVideo) {
    TVideoFormat Format;
    Format.Width = 320, Format.Height = 240, Format.FramesPerSecond = 25;
    std::vector<std::string> Pixels;
    for (const int Workers : {1, 2, 3}) {
        TVideoShow Shown = Video();
        // Only the number of workers differs between the three exports.
        Shown.Workers = Workers;
        const std::string File = PathOf("workers" + std::to_string(Workers) + ".mp4");
        const TVideoResult R = ExportVideo(Shown, Format, File);
        EXPECT_EQ(R.Frames, 150) << Workers;
        const std::string Probe = OutputOf(
            "ffprobe -v error -count_frames -select_streams v -show_entries "
            "stream=nb_read_frames:format=duration "
            "-of default=nw=1 " +
            Quoted(File));
        EXPECT_NE(Probe.find("nb_read_frames=150"), std::string::npos) << Workers << "\n" << Probe;
        // Matches a duration printed as 6.0 followed by any further digits.
        EXPECT_NE(Probe.find("duration=6.0"), std::string::npos) << Workers << "\n" << Probe;
        Pixels.push_back(
            OutputOf("ffmpeg -nostdin -v error -i " + Quoted(File) + " -f rawvideo -pix_fmt yuv420p -"));
        // 150 frames of 320 x 240 in yuv420p: a full luma plane and two quarter-size chroma
        // planes, 115200 bytes a frame, 17280000 in all.
        EXPECT_EQ(Pixels.back().size(), 150u * 320 * 240 * 3 / 2) << Workers;
    }
    // Byte-equal decoded pixels: neither the frames nor their encoding depend on the number of
    // workers.
    EXPECT_TRUE(Pixels[1] == Pixels[0]);
    EXPECT_TRUE(Pixels[2] == Pixels[0]);
}

TEST_F(VideoExportTest, CancellingAtAnyFrameWithAnyWorkersLeavesNothing) {
    TVideoFormat Format;
    Format.Width = 160, Format.Height = 120, Format.FramesPerSecond = 25;
    for (const int Workers : {1, 2})
        for (const int64_t At : {0, 1, 75, 149}) {
            TVideoShow Shown = Video();
            Shown.Workers = Workers;
            int64_t Last = -1;
            EXPECT_THROW(ExportVideo(Shown, Format, PathOf("cancelled.mp4"),
                                     [&](int64_t Frame, int64_t) {
                                         Last = Frame;
                                         // Returns false first at frame At, so that is where the
                                         // export must stop.
                                         return Frame < At;
                                     }),
                         EVideoCancelled)
                << Workers << " workers, frame " << At;
            // The callback is not called again after it refused.
            EXPECT_EQ(Last, At);
            EXPECT_TRUE(Leftovers().empty()) << Workers << " workers, frame " << At;
        }
}

TEST(VideoFormat, SizesAndFrameRatesAreCheckedWithMessages) {
    // Error holds part of the expected message; MadeW and MadeH are the size made, and Note
    // whether one note is expected.
    struct Case {
        int W, H, Fps;
        const char* Error;  // nullptr: accepted
        int MadeW, MadeH;
        bool Note;
    } Cases[] = {
        {1280, 720, 30, nullptr, 1280, 720, false},
        {1281, 721, 30, nullptr, 1280, 720, true},
        {16, 16, 1, nullptr, 16, 16, false},
        {0, 0, 30, "too small", 0, 0, false},
        {100000, 100000, 30, "too large", 0, 0, false},
        {4096, 4096, 30, "too large", 0, 0, false},
        {1280, 720, 0, "from 1 to 120 frames per second", 0, 0, false},
        {1280, 720, 1000, "from 1 to 120 frames per second", 0, 0, false},
    };
    // Odd sizes are brought down to even, 1281 x 721 to 1280 x 720, with one note; 0 x 0, a side
    // of 100000 and 4096 x 4096 are refused for size, and 0 or 1000 frames a second for rate.
    for (const Case& C : Cases) {
        std::vector<std::string> Notes;
        if (C.Error) {
            try {
                CheckVideoFormat(C.W, C.H, C.Fps, Notes);
                // Reached only when no ESWFError was thrown.
                ADD_FAILURE() << C.W << "x" << C.H << "@" << C.Fps << " accepted";
            } catch (const ESWFError& E) {
                EXPECT_NE(std::string(E.what()).find(C.Error), std::string::npos) << E.what();
            }
            continue;
        }
        const TVideoFormat F = CheckVideoFormat(C.W, C.H, C.Fps, Notes);
        EXPECT_EQ(F.Width, C.MadeW);
        EXPECT_EQ(F.Height, C.MadeH);
        EXPECT_EQ(Notes.size(), C.Note ? 1u : 0u);
        if (C.Note) {
            EXPECT_NE(Notes[0].find("even sizes: the video is made at 1280 x 720"), std::string::npos);
        }
    }
}

}  // namespace
