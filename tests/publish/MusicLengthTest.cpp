#include "MusicLength.h"

#include <gtest/gtest.h>

#include "PublishFixture.h"
#include "SlideshowPublisher.h"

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

}  // namespace
