#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "FlashMovie.h"
#include "FlashSound.h"
#include "MovieMusic.h"
#include "MusicDecoder.h"
#include "MusicFiles.h"
#include "SWFReader.h"
#include "SWFTags.h"
#include "SoundFixtures.h"

namespace {

constexpr double ToneSeconds = 20, ToneHz = 440;

// A 20 s tone of 440 Hz made by sox with the given output options.
std::string Tone(const std::string& Name, const std::string& Options) {
    return TSoundFixtures::Get().Make(
        Name, "sox -n " + Options + " {out} synth " + std::to_string(ToneSeconds) + " sine 440 gain -3");
}

// The same tone encoded by ffmpeg.
std::string EncodedTone(const std::string& Name, const std::string& Options) {
    return TSoundFixtures::Get().Make(Name,
                                      "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100:"
                                      "duration=20 " +
                                          Options + " {out}");
}

// The movie's one DefineSound, read back from the written file.
TSWFDefineSound WrittenDefineSound(TFlashMovie& M) {
    M.BuildBody();
    TMemoryStream Out;
    M.SaveToStream(Out);
    TMemoryStream In(Out.TakeBytes());
    TSWFStreamReader R(In);
    R.ReadTags(true, false);
    EXPECT_TRUE(R.IsValid);
    for (const auto& Info : R.TagList)
        if (auto* Sound = dynamic_cast<TSWFDefineSound*>(Info->SWFObject)) return *Sound;
    ADD_FAILURE() << "no DefineSound";
    return {};
}

// The frequency of the first channel, from its rising zero crossings over the middle of the sound.
double Frequency(const std::vector<int16_t>& Samples, int Channels, double Rate) {
    const size_t Frames = Samples.size() / size_t(Channels), From = Frames / 4, To = 3 * Frames / 4;
    size_t First = 0, Last = 0, Crossings = 0;
    for (size_t i = From + 1; i < To; ++i)
        if (Samples[(i - 1) * Channels] < 0 && Samples[i * Channels] >= 0) {
            if (Crossings++ == 0) First = i;
            Last = i;
        }
    return Crossings < 2 ? 0 : double(Crossings - 1) * Rate / double(Last - First);
}

struct TMusicCase {
    const char* Name;
    std::function<std::string()> File;
    uint8_t Rate;  // the movie's rate code
    uint8_t Type;  // 0 mono, 1 stereo
};

class DecodedMusicTest : public ::testing::TestWithParam<TMusicCase> {};

// Music the movie cannot hold as it is plays in the movie at its pitch and length: resampled to a rate the
// movie carries, mixed down to stereo at most, encoded as ADPCM.
TEST_P(DecodedMusicTest, PlaysAtItsPitchAndLength) {
    const TMusicCase& C = GetParam();
    TFlashMovie M(0, 0, 100, 100, 12, true);
    const TFlashSound* Sound = M.AddSound(C.File());
    ASSERT_FALSE(Sound->IsEmpty());
    const TSWFDefineSound Tag = WrittenDefineSound(M);
    EXPECT_EQ(Tag.SoundFormat, 1);
    EXPECT_EQ(Tag.SoundRate, C.Rate);
    EXPECT_EQ(Tag.SoundSize, 1);
    EXPECT_EQ(Tag.SoundType, C.Type);
    const double Rate = 5512.5 * (1 << C.Rate);
    EXPECT_NEAR(Tag.SoundSampleCount / std::round(Rate), ToneSeconds, 0.05);
    const auto PCM = ReferenceADPCMDecode(Tag.DataStream()->Bytes(), C.Type + 1, Tag.SoundSampleCount);
    EXPECT_NEAR(Frequency(PCM, C.Type + 1, Rate), ToneHz, ToneHz * 0.01);
    EXPECT_NEAR(MusicSeconds(C.File()), ToneSeconds, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodedMusicTest,
    ::testing::Values(
        TMusicCase{"WAV48k", [] { return Tone("t48.wav", "-r 48000 -c 2 -b 16"); }, 3, 1},
        TMusicCase{"WAV16kMono", [] { return Tone("t16.wav", "-r 16000 -c 1 -b 16"); }, 2, 0},
        TMusicCase{"WAV96k", [] { return Tone("t96.wav", "-r 96000 -c 2 -b 16"); }, 3, 1},
        TMusicCase{"WAV8k", [] { return Tone("t8.wav", "-r 8000 -c 1 -b 16"); }, 1, 0},
        TMusicCase{"WAV24Bit", [] { return Tone("t24.wav", "-r 44100 -c 2 -b 24"); }, 3, 1},
        TMusicCase{"WAVFloat", [] { return Tone("tf.wav", "-r 44100 -c 2 -e floating-point -b 32"); }, 3, 1},
        TMusicCase{"WAVSixChannels", [] { return Tone("t6.wav", "-r 48000 -c 6 -b 16"); }, 3, 1},
        TMusicCase{"MP3At48k",
                   [] { return EncodedTone("t48.mp3", "-ar 48000 -ac 2 -c:a libmp3lame -b:a 128k"); }, 3, 1},
        TMusicCase{"FLAC", [] { return Tone("t.flac", "-r 44100 -c 2 -b 16"); }, 3, 1},
        TMusicCase{"OggVorbis", [] { return EncodedTone("t.ogg", "-ac 2 -c:a libvorbis"); }, 3, 1},
        TMusicCase{"Opus", [] { return EncodedTone("t.opus", "-ac 2 -c:a libopus"); }, 3, 1},
        TMusicCase{"M4A", [] { return EncodedTone("t.m4a", "-ac 1 -c:a aac"); }, 3, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MovieMusicTest, RatesTheMovieCarries) {
    const std::pair<uint32_t, uint32_t> Cases[] = {
        {4000, 5512},   {5512, 5512},   {8000, 11025},  {11025, 11025}, {16000, 22050}, {22050, 22050},
        {32000, 44100}, {44100, 44100}, {48000, 44100}, {96000, 44100}, {192000, 44100}};
    for (const auto& [Rate, Movie] : Cases) {
        EXPECT_EQ(MovieSoundRate(Rate), Movie) << Rate;
        EXPECT_EQ(IsMovieSoundRate(Rate), Rate == Movie) << Rate;
    }
}

// MP3 and WAV files the movie can hold are its own readers' work, byte for byte as before; a file that gives
// no sound is refused with its reason.
TEST(MovieMusicTest, KeepsWhatTheMovieHoldsAndNamesWhatGivesNoSound) {
    auto& F = TSoundFixtures::Get();
    for (const std::string& Kept : {F.Source(22050, 1, 16, 0.5), F.Source(44100, 2, 8, 0.5)}) {
        std::string Problem = "unset";
        const auto Reader = ReadMovieMusic(Kept, &Problem);
        EXPECT_EQ(Reader->Kind, TSoundKind::PCM) << Kept;
        EXPECT_EQ(Reader->DataOffset, 44) << "the file's own data chunk";
        EXPECT_EQ(Problem, "");
    }
    const std::string Picture = F.Make("picture.mp3", "convert -size 8x8 xc:red png:{out}");
    const std::string Missing = (F.Dir() / "missing.flac").string();
    for (const std::string& Refused : {Picture, Missing}) {
        std::string Problem;
        EXPECT_TRUE(ReadMovieMusic(Refused, &Problem)->IsEmpty()) << Refused;
        EXPECT_FALSE(Problem.empty()) << Refused;
        EXPECT_EQ(Problem.find(Refused), std::string::npos) << "the reason without the name: " << Problem;
        std::string LengthProblem;
        EXPECT_EQ(MusicSeconds(Refused, &LengthProblem), 0) << Refused;
        EXPECT_EQ(LengthProblem, Problem);
    }
    // Files of other names are no music, whatever they hold.
    const std::string Text = (F.Dir() / "tone.txt").string();
    std::filesystem::copy_file(Tone("t.flac", "-r 44100 -c 2 -b 16"), Text,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(ReadMovieMusic(Text)->IsEmpty());
}

TEST(MovieMusicTest, MusicFileNames) {
    for (const char* Name :
         {"a.mp3", "b.WAV", "c.Flac", "d.ogg", "e.oga", "f.opus", "g.m4a", "h.aac", "i.wma"})
        EXPECT_TRUE(IsMusicFileName(Name)) << Name;
    for (const char* Name : {"a.jpg", "mp3", "b.mp3.bak", "c.mp4", "d.txt"})
        EXPECT_FALSE(IsMusicFileName(Name)) << Name;
}

}  // namespace

namespace {

// Every frame decoded and counted, as the length was always measured.
double CountedSeconds(const std::string& File) {
    TMusicDecoder Decoder(File);
    Decoder.Start(Decoder.SourceRate(), 1);
    int64_t Frames = 0;
    for (int Got; (Got = Decoder.Read(nullptr, 8192)) > 0;) Frames += Got;
    return double(Frames) / Decoder.SourceRate();
}

}  // namespace

// The music list's length comes from the header and the file's last second, and is the counted one.
TEST_P(DecodedMusicTest, TheListedLengthIsTheCountedOne) {
    const std::string File = GetParam().File();
    TMusicDecoder Decoder(File);
    Decoder.Start(Decoder.SourceRate(), 1);
    const std::optional<double> Confirmed = Decoder.ConfirmedSeconds();
    ASSERT_TRUE(Confirmed.has_value());
    EXPECT_NEAR(*Confirmed, CountedSeconds(File), 0.001);
    EXPECT_NEAR(ListedMusicSeconds(File), MusicSeconds(File), 0.001);
}

// A file cut short (a download that stopped) still declares its whole length: its end tells otherwise, and
// it is counted.
TEST(MovieMusicTest, ACutFileIsListedWithTheLengthItHas) {
    auto& F = TSoundFixtures::Get();
    const std::string Whole =
        F.Make("whole.flac", "sox -n -r 44100 -c 2 -b 16 {out} synth 20 sine 440 gain -3");
    const std::string Cut =
        F.Make("cut.flac", "head -c " + std::to_string(std::filesystem::file_size(Whole) / 2) + " '" + Whole +
                               "' > {out}");
    TMusicDecoder Decoder(Cut);
    Decoder.Start(Decoder.SourceRate(), 1);
    EXPECT_FALSE(Decoder.ConfirmedSeconds().has_value());
    const double Counted = CountedSeconds(Cut);
    EXPECT_LT(Counted, 15);
    EXPECT_NEAR(ListedMusicSeconds(Cut), Counted, 0.001);
}
