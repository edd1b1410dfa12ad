#include "MusicLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "../builder/SoundFixtures.h"
#include "PublishFixture.h"
#include "SlideshowPublisher.h"
#include "WaveReader.h"

using namespace publishtest;

namespace {

TEST(MusicLengthText, MinutesAndSecondsOfAWaveFile) {
    TTempFolder Temp;
    WriteSilentWave(Temp / "long.wav", 61600);
    WriteSilentWave(Temp / "short.wav", 4400);
    WriteFile(Temp / "noise.mp3", std::string(3000, 'x'));
    WriteFile(Temp / "text.wav", "RIFF");
    const std::pair<std::string, const char*> Cases[] = {
        {Temp / "long.wav", "01:02"},  // to the nearest second
        {Temp / "short.wav", "00:04"}, {Temp / "noise.mp3", "00:00"},
        {Temp / "text.wav", "00:00"},  {Temp / "missing.wav", "00:00"},
    };
    for (const auto& [File, Text] : Cases) EXPECT_EQ(MusicLengthText(File), Text) << File;
    // The text the music line shows is the one publishing reads back.
    EXPECT_EQ(ParseMusicLength(MusicLengthText(Temp / "long.wav")), 62000);
}

// Music the movie's own readers do not take is as long as it decodes to; music that gives no sound says why.
TEST(MusicLengthText, DecodedMusicAndItsProblems) {
    TSoundFixtures& F = TSoundFixtures::Get();
    const std::string Deep = F.Make("deep.wav", "sox -n -r 96000 -c 6 -b 24 {out} synth 3.4 sine 440");
    const std::string Flac = F.Make("long.flac", "sox -n -r 48000 -c 1 {out} synth 75.6 sine 440");
    const std::string Picture = F.Make("picture.mp3", "convert -size 8x8 xc:red png:{out}");
    const std::tuple<std::string, const char*, bool> Cases[] = {
        {Deep, "00:03", false}, {Flac, "01:16", false}, {Picture, "00:00", true}};
    for (const auto& [File, Text, Refused] : Cases) {
        std::string Problem = "unset";
        EXPECT_EQ(MusicLengthText(File, &Problem), Text) << File;
        EXPECT_EQ(Problem.empty(), !Refused) << File << ": " << Problem;
    }
}

// An MP3 cut short keeps the header that counts the frames of the whole file (60 s): the music line and the
// movie's sound get the length of the frames that are there, as a decoder plays them.
TEST(MusicLengthText, CutMP3IsAsLongAsTheFramesItHolds) {
    TSoundFixtures& F = TSoundFixtures::Get();
    const std::string Wave = F.Source(22050, 1, 16, 60);
    const std::pair<const char*, const char*> Encodings[] = {{"cbr", "-b 64"}, {"vbr", "-V 6"}};
    for (const auto& [Name, Options] : Encodings) {
        SCOPED_TRACE(Name);
        const std::string Whole = F.Make(std::string("whole-") + Name + ".mp3",
                                         std::string("lame --quiet ") + Options + " '" + Wave + "' {out}");
        const TBytes Bytes = ReadBytes(Whole);
        const std::string Cut = (F.Dir() / (std::string("cut-") + Name + ".mp3")).string();
        publishtest::WriteBytes(
            Cut, TBytes(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Bytes.size() * 3 / 10)));

        const TWaveReader Reader(Cut);
        ASSERT_EQ(Reader.Kind, TSoundKind::MP3);
        ASSERT_TRUE(Reader.MPEG->VBR.Present);
        ASSERT_NEAR(Reader.MPEG->Duration(), 60, 0.5) << "the header promises the whole file";
        const double Decoded = double(FFmpegPCM(Cut).size()) / Reader.Format.SamplesPerSec;
        ASSERT_NEAR(Decoded, 18, 1.5);
        const double Frame = double(Reader.SamplesPerFrame) / Reader.Format.SamplesPerSec;
        EXPECT_NEAR(Reader.Duration, Decoded, 2 * Frame);
        EXPECT_NEAR(Reader.SampleCount, Decoded * Reader.Format.SamplesPerSec, 2.0 * Reader.SamplesPerFrame);
        EXPECT_NEAR(ParseMusicLength(MusicLengthText(Cut)), std::lround(Decoded) * 1000, 1000);
        EXPECT_NEAR(ParseMusicLength(MusicLengthText(Whole)), 60000, 1000) << "a whole file keeps its length";
    }
}

}  // namespace
