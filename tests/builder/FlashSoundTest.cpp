#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FlashMovie.h"
#include "FlashSound.h"
#include "FlashSprite.h"
#include "SWFReader.h"
#include "SWFTags.h"
#include "SoundFixtures.h"

namespace {

// ---- Helpers ----------------------------------------------------------------------------------------------

std::string Lame(const std::string& Name, const std::string& Args, int Rate = 44100, int Channels = 2) {
    auto& F = TSoundFixtures::Get();
    return F.Make(Name, "lame -S " + Args + " '" + F.Source(Rate, Channels, 16) + "' {out}");
}

// Three tones one after the other, and a chord: what the ADPCM round trips listen to.
std::string Tones(int Channels) {
    return TSoundFixtures::Get().Make(
        "tones-" + std::to_string(Channels) + ".wav",
        "sox -n -r 44100 -c " + std::to_string(Channels) +
            " -b 16 {out} synth 0.7 sine 440 : synth 0.7 sine 880 : synth 0.7 sine 1320 : synth 0.7 sine 330 "
            "sine 495 gain -3");
}

std::string Written(const std::string& Name, const TBytes& Bytes) {
    const std::string Path = (TSoundFixtures::Get().Dir() / Name).string();
    WriteBytes(Path, Bytes);
    return Path;
}

// The size of the ID3v2 tag a file starts with, from its synchsafe size field.
size_t ID3v2Size(const TBytes& File) {
    if (File.size() < 10 || std::memcmp(File.data(), "ID3", 3) != 0) return 0;
    return 10 + (size_t(File[6]) << 21 | size_t(File[7]) << 14 | size_t(File[8]) << 7 | File[9]);
}

// The bytes of the "data" chunk of a plain WAV file.
TBytes WAVData(const TBytes& File) {
    for (size_t Pos = 12; Pos + 8 <= File.size();) {
        const uint32_t Size =
            File[Pos + 4] | File[Pos + 5] << 8 | File[Pos + 6] << 16 | uint32_t(File[Pos + 7]) << 24;
        if (std::memcmp(&File[Pos], "data", 4) == 0)
            return TBytes(File.begin() + long(Pos + 8),
                          File.begin() + long(std::min<size_t>(Pos + 8 + Size, File.size())));
        Pos += 8 + Size + (Size & 1);
    }
    return {};
}

// 16-bit samples of a PCM WAV file (8-bit samples centred and scaled).
std::vector<int16_t> WAVSamples(const std::string& Path, int Bits) {
    const TBytes D = WAVData(ReadBytes(Path));
    std::vector<int16_t> S;
    if (Bits == 8)
        for (uint8_t B : D) S.push_back(int16_t((B - 128) * 256));
    else
        for (size_t i = 0; i + 1 < D.size(); i += 2) S.push_back(int16_t(D[i] | D[i + 1] << 8));
    return S;
}

TBytes BuiltFile(TFlashMovie& M) {
    M.BuildBody();
    TMemoryStream S;
    M.SaveToStream(S);
    return S.TakeBytes();
}

std::unique_ptr<TSWFStreamReader> ReadBack(const TBytes& File) {
    TMemoryStream S{TBytes(File)};
    auto R = std::make_unique<TSWFStreamReader>(S);
    R->ReadTags(true, false);
    return R;
}

template <class T>
std::vector<T*> RecordsOf(const TSWFStreamReader& R) {
    std::vector<T*> Out;
    for (const auto& Info : R.TagList)
        if (auto* Record = dynamic_cast<T*>(Info->SWFObject)) Out.push_back(Record);
    return Out;
}

// The movie's one DefineSound, read back from the written file.
TSWFDefineSound DefineSoundOf(TFlashMovie& M) {
    auto R = ReadBack(BuiltFile(M));
    EXPECT_TRUE(R->IsValid);
    auto Sounds = RecordsOf<TSWFDefineSound>(*R);
    EXPECT_EQ(Sounds.size(), 1u);
    return Sounds.empty() ? TSWFDefineSound() : *Sounds[0];
}

// The offset in sample frames that best lines Got up with Ref (Got[i + Offset] ~ Ref[i]), within +-Range
// frames: the least squared error over a window around frame Center, where the tones change (a pure tone
// alone would line up equally well one period later).
long BestOffset(const std::vector<int16_t>& Ref, const std::vector<int16_t>& Got, int Channels, long Center,
                long Range) {
    const long Window = 4096 * Channels, From = Center * Channels - Window / 2;
    long Best = 0;
    double BestError = 1e300;
    for (long Offset = -Range; Offset <= Range; ++Offset) {
        double Error = 0;
        for (long i = From; i < From + Window; ++i) {
            const long j = i + Offset * Channels;
            const double G = j >= 0 && j < long(Got.size()) ? Got[size_t(j)] : 0;
            Error += (Ref[size_t(i)] - G) * (Ref[size_t(i)] - G);
        }
        if (Error < BestError) BestError = Error, Best = Offset;
    }
    return Best;
}

std::vector<int16_t> Shifted(const std::vector<int16_t>& Got, long Offset, size_t Count) {
    std::vector<int16_t> Out(Count, 0);
    for (size_t i = 0; i < Count; ++i)
        if (long j = long(i) + Offset; j >= 0 && j < long(Got.size())) Out[i] = Got[size_t(j)];
    return Out;
}

bool HaveFFmpeg() {
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// ---- DefineSound through AddSound -------------------------------------------------------------------------

// An ID3v2.3 tag of Size bytes, header included, padded with zeros.
TBytes ID3v2Tag(uint32_t Size) {
    TBytes T(Size, 0);
    std::memcpy(T.data(), "ID3\x03", 4);
    for (int i = 0; i < 4; ++i) T[6 + i] = uint8_t((Size - 10) >> (21 - 7 * i) & 127);
    return T;
}

// A file built from an MP3 without tags, behind an ID3v2 tag of TagSize bytes (none for 0) and Junk bytes.
std::string WithJunk(const std::string& Name, uint32_t TagSize, size_t Junk) {
    TBytes File = TagSize ? ID3v2Tag(TagSize) : TBytes();
    for (size_t i = 0; i < Junk; ++i) File.push_back(uint8_t(i * 7 + 1));  // no 0xFF: no false sync
    const TBytes MP3 = ReadBytes(Lame("plain.mp3", "-t -b 128"));
    File.insert(File.end(), MP3.begin(), MP3.end());
    return Written(Name, File);
}

enum class TDataIs { FileRange, RawPCM, ADPCM };

struct TSoundCase {
    const char* Name;
    std::function<std::string()> File;
    int ADPCMBits;  // -1 keeps the 4 bits set at creation
    uint8_t Format, Rate, Size, Type;
    int MinVersion;
    TDataIs Data;
    size_t Junk = 0, Tail = 0;  // FileRange: bytes between the ID3v2 tag and the data, after the data
};

class AddSoundTest : public ::testing::TestWithParam<TSoundCase> {};

// The DefineSound a movie writes for each kind of file: its fields and its data.
TEST_P(AddSoundTest, WritesDefineSound) {
    const TSoundCase& C = GetParam();
    const std::string Path = C.File();
    TFlashMovie M(0, 0, 100, 100, 12, true);
    M.NextCharacterID = 7;
    TFlashSound* Sound = M.AddSound(Path);
    ASSERT_FALSE(Sound->IsEmpty());
    EXPECT_EQ(Sound->ADPCMBits(), 4);
    EXPECT_EQ(Sound->SeekSamples(), 0);
    if (C.ADPCMBits >= 0) Sound->SetADPCMBits(C.ADPCMBits);
    EXPECT_EQ(Sound->MinVersion(), C.MinVersion);
    ASSERT_EQ(M.Sounds().Count(), 1u);
    EXPECT_EQ(M.Sounds().Item(0), Sound);

    const TSWFDefineSound Tag = DefineSoundOf(M);
    EXPECT_EQ(Tag.SoundID, 7);
    EXPECT_EQ(Tag.SoundFormat, C.Format);
    EXPECT_EQ(Tag.SoundRate, C.Rate);
    EXPECT_EQ(Tag.SoundSize, C.Size);
    EXPECT_EQ(Tag.SoundType, C.Type);
    EXPECT_EQ(Tag.SoundSampleCount, Sound->SampleCount());
    EXPECT_EQ(Tag.SeekSamples, 0);
    const TBytes& Data = Tag.DataStream()->Bytes();
    const TBytes File = ReadBytes(Path);
    switch (C.Data) {
        case TDataIs::FileRange: {
            const size_t Begin = ID3v2Size(File) + C.Junk;
            EXPECT_EQ(Data, TBytes(File.begin() + long(Begin), File.end() - long(C.Tail)));
            // Sample count and duration agree with ffprobe within one MP3 frame.
            const double Probed = ProbeDuration(Path), Frame = Sound->Reader().SamplesPerFrame;
            EXPECT_NEAR(Tag.SoundSampleCount, Probed * Sound->SampleRate(), Frame);
            EXPECT_NEAR(Sound->Reader().Duration, Probed, Frame / Sound->SampleRate());
            break;
        }
        case TDataIs::RawPCM:
            EXPECT_EQ(Data, WAVData(File));
            EXPECT_EQ(Tag.SoundSampleCount, WAVData(File).size() / (C.Size + 1) / (C.Type + 1));
            break;
        case TDataIs::ADPCM: {
            const auto Source = WAVSamples(Path, Sound->Reader().Format.BitsPerSample);
            ASSERT_EQ(Tag.SoundSampleCount * (C.Type + 1u), Source.size());
            const auto Decoded = ReferenceADPCMDecode(Data, C.Type + 1, Tag.SoundSampleCount);
            EXPECT_GE(SNR(Source, Decoded), 25);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AddSoundTest,
    ::testing::Values(
        TSoundCase{"MP3WithID3v2AndID3v1",
                   [] {
                       return Lame("tags.mp3",
                                   "-b 128 --add-id3v2 --pad-id3v2-size 2048 --tt Title --ta Artist");
                   },
                   -1, 2, 3, 1, 1, 4, TDataIs::FileRange, 0, 128},
        TSoundCase{"MP3Stereo44k", [] { return Lame("s44.mp3", "-b 128"); }, -1, 2, 3, 1, 1, 4,
                   TDataIs::FileRange},
        TSoundCase{"MP3VBRXing", [] { return Lame("vbr.mp3", "-V 4"); }, -1, 2, 3, 1, 1, 4,
                   TDataIs::FileRange},
        TSoundCase{"MP3JunkAfterID3v2", [] { return WithJunk("junk.mp3", 2048, 500); }, -1, 2, 3, 1, 1, 4,
                   TDataIs::FileRange, 500},
        TSoundCase{"MP3JunkAtStart", [] { return WithJunk("junk0.mp3", 0, 1200); }, -1, 2, 3, 1, 1, 4,
                   TDataIs::FileRange, 1200},
        TSoundCase{"MP3MonoMPEG2", [] { return Lame("m22.mp3", "-m m -b 64", 22050, 1); }, -1, 2, 2, 1, 0, 4,
                   TDataIs::FileRange},
        TSoundCase{"PCM8Mono22kAsADPCM", [] { return TSoundFixtures::Get().Source(22050, 1, 8, 0.5); }, -1, 1,
                   2, 1, 0, 1, TDataIs::ADPCM},
        TSoundCase{"PCM8Mono22kRaw", [] { return TSoundFixtures::Get().Source(22050, 1, 8, 0.5); }, 0, 0, 2,
                   0, 0, 1, TDataIs::RawPCM},
        TSoundCase{"PCM16Stereo44kAsADPCM", [] { return Tones(2); }, -1, 1, 3, 1, 1, 1, TDataIs::ADPCM},
        TSoundCase{"PCM16Stereo11kRaw", [] { return TSoundFixtures::Get().Source(11025, 2, 16, 0.5); }, 1, 0,
                   1, 1, 1, 1, TDataIs::RawPCM}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Files that cannot be used give an empty sound that is still written: uncompressed, no data, no samples.
// Files cut inside their audio keep what they hold.
TEST(FlashSoundTest, DamagedAndMissingFiles) {
    const TBytes MP3 = ReadBytes(Lame("plain.mp3", "-t -b 128"));
    const TBytes WAV = ReadBytes(TSoundFixtures::Get().Source(22050, 1, 16, 0.5));
    const auto Cut = [](const TBytes& B, size_t N) { return TBytes(B.begin(), B.begin() + long(N)); };
    struct TCase {
        const char* Name;
        std::string File;
        bool Empty;
    };
    const TCase Cases[] = {
        {"missing file", (TSoundFixtures::Get().Dir() / "none.mp3").string(), true},
        {"no file name", "", true},
        {"other extension", Written("plain.txt", MP3), true},
        // Its one whole frame decodes.
        {"MP3 cut before its second frame", Written("cut1.mp3", Cut(MP3, 600)), false},
        {"MP3 of zeros", Written("zeros.mp3", TBytes(20000, 0)), true},
        {"WAV cut in the RIFF header", Written("cut1.wav", Cut(WAV, 10)), true},
        {"WAV cut before its data chunk", Written("cut2.wav", Cut(WAV, 36)), true},
        {"MP3 cut in the middle", Written("cut2.mp3", Cut(MP3, MP3.size() / 2)), false},
        {"WAV cut in the middle of its data", Written("cut3.wav", Cut(WAV, WAV.size() / 2 + 1)), false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFlashMovie M(0, 0, 100, 100, 12, true);
        TFlashSound* Sound = M.AddSound(C.File);
        EXPECT_EQ(Sound->IsEmpty(), C.Empty);
        const TSWFDefineSound Tag = DefineSoundOf(M);
        EXPECT_EQ(Tag.SoundID, 1);
        if (C.Empty) {
            EXPECT_EQ(Tag.SoundFormat, 0);
            EXPECT_EQ(Tag.SoundSize, 0);
            EXPECT_EQ(Tag.SoundRate, 0);
            EXPECT_EQ(Tag.SoundSampleCount, 0u);
            EXPECT_EQ(Tag.DataSize(), 0);
        } else {
            EXPECT_GT(Tag.SoundSampleCount, 1000u);
            EXPECT_GT(Tag.DataSize(), 1000);
        }
    }
    // The WAV cut in its data holds the whole sample frames before the cut.
    TFlashMovie M(0, 0, 100, 100, 12, true);
    EXPECT_EQ(M.AddSound(Written("cut4.wav", Cut(WAV, 44 + 1001)))->SampleCount(), 500u);
}

// A copy writes the same DefineSound and stream blocks, also once the original is gone; loading another
// file keeps the chosen ADPCM bits.
TEST(FlashSoundTest, CopiesAndReloads) {
    const auto Tag = [](TFlashSound& S) {
        TMemoryStream Out;
        TBitsEngine BE(Out);
        S.WriteToStream(BE);
        return Out.TakeBytes();
    };
    const auto Blocks = [](TFlashSound& S) {
        TSWFSoundStreamHead2 H;
        S.FillStreamHead(H, 10);
        TMemoryStream Out;
        TBitsEngine BE(Out);
        for (int i = 0; i < 3; ++i) S.WriteStreamBlock(BE);
        return Out.TakeBytes();
    };
    const std::string Path = TSoundFixtures::Get().Source(22050, 1, 16, 0.5);
    auto Original = std::make_unique<TFlashSound>(nullptr, Path);
    Original->SetCharacterID(3);
    Original->SetADPCMBits(3);
    const TBytes ExpectedTag = Tag(*Original), ExpectedBlocks = Blocks(*Original);
    ASSERT_GT(ExpectedBlocks.size(), 1000u);
    auto Copy = Original->Clone();
    Original.reset();
    auto& Sound = dynamic_cast<TFlashSound&>(*Copy);
    EXPECT_EQ(Sound.CharacterID(), 3);
    EXPECT_EQ(Tag(Sound), ExpectedTag);
    EXPECT_EQ(Blocks(Sound), ExpectedBlocks);

    Sound.LoadFromFile(Lame("s44.mp3", "-b 128"));
    EXPECT_EQ(Sound.SoundFormat(), 2);
    EXPECT_EQ(Sound.ADPCMBits(), 3);
    Sound.LoadFromFile(Path);
    EXPECT_EQ(Tag(Sound), ExpectedTag);
}

// Sounds are definitions that MoveDefinitions brings in front of what uses them.
TEST(FlashSoundTest, MovesToTheFrontWithTheDefinitions) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    TFlashSprite* Sprite = M.AddSprite();
    TFlashSound* Sound = M.AddSound(TSoundFixtures::Get().Source(22050, 1, 8, 0.5));
    M.ExportAssets("Sound0", Sound->CharacterID());
    M.MoveDefinitions(0, 0, 0);
    ASSERT_EQ(M.ObjectList().Count(), 3u);
    EXPECT_EQ(M.ObjectList()[0], Sound);
    EXPECT_EQ(M.ObjectList()[1], Sprite);
}

// ---- Streaming sound of the movie and of a sprite ---------------------------------------------------------

struct TStreamCase {
    const char* Name;
    std::function<std::string()> File;
    bool InSprite;
    uint16_t StartFrame;
    uint8_t Compression;
    int MinVersion;
};

class StreamSoundTest : public ::testing::TestWithParam<TStreamCase> {};

// The head comes before every other tag of its timeline, and each frame from the start frame on has one
// block, right before its ShowFrame.
TEST_P(StreamSoundTest, HeadFirstAndOneBlockPerFrame) {
    const TStreamCase& C = GetParam();
    constexpr int Frames = 6;
    TFlashMovie M(0, 0, 100, 100, 12, true);
    M.SetVersion(3);
    TFlashSound* Sound;
    if (C.InSprite) {
        TFlashSprite* Sprite = M.AddSprite();
        Sound = SetStreamSoundFile(*Sprite, C.File());
        EXPECT_FALSE(Sound->Loop());
        for (int i = 0; i < Frames; ++i) Sprite->ShowFrame();
        M.PlaceObject(Sprite, 1);
        M.ShowFrame();
    } else {
        Sound = SetStreamSoundFile(M, C.File());
        EXPECT_TRUE(Sound->Loop());
        M.PlaceObject(M.AddSprite(), 1);
        for (int i = 0; i < Frames; ++i) M.ShowFrame();
    }
    Sound->StartFrame = C.StartFrame;
    ASSERT_FALSE(Sound->IsEmpty());

    auto R = ReadBack(BuiltFile(M));
    ASSERT_TRUE(R->IsValid);
    EXPECT_EQ(R->Version(), C.MinVersion);
    std::vector<TSWFObject*> Timeline;
    if (C.InSprite) {
        auto Sprites = RecordsOf<TSWFDefineSprite>(*R);
        ASSERT_EQ(Sprites.size(), 1u);
        for (const auto& Inner : Sprites[0]->ControlTags) Timeline.push_back(Inner.get());
        EXPECT_EQ(RecordsOf<TSWFSoundStreamBlock>(*R).size(), 0u);
    } else {
        for (const auto& Info : R->TagList) Timeline.push_back(Info->SWFObject);
    }
    ASSERT_FALSE(Timeline.empty());
    auto* Head = dynamic_cast<TSWFSoundStreamHead2*>(Timeline[0]);
    ASSERT_NE(Head, nullptr);
    EXPECT_EQ(Head->StreamSoundCompression, C.Compression);
    EXPECT_EQ(Head->StreamSoundRate, 3);
    EXPECT_EQ(Head->PlaybackSoundRate, 3);
    EXPECT_EQ(Head->StreamSoundSampleCount, 3675);
    std::vector<uint16_t> Codes, Expected;
    for (size_t i = 1; i < Timeline.size(); ++i) {
        ASSERT_NE(Timeline[i]->TagID, 45);
        if (Timeline[i]->TagID == 19 || Timeline[i]->TagID == 1) Codes.push_back(Timeline[i]->TagID);
    }
    for (int f = 0; f < Frames; ++f) {
        if (f >= C.StartFrame) Expected.push_back(19);
        Expected.push_back(1);
    }
    EXPECT_EQ(Codes, Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Timelines, StreamSoundTest,
    ::testing::Values(TStreamCase{"MovieADPCM", [] { return Tones(1); }, false, 0, 1, 3},
                      TStreamCase{"MovieMP3FromFrame2", [] { return Lame("s44.mp3", "-b 128"); }, false, 2, 2,
                                  4},
                      TStreamCase{"SpriteADPCMFromFrame1", [] { return Tones(2); }, true, 1, 1, 3},
                      TStreamCase{"SpriteMP3", [] { return Lame("s44.mp3", "-b 128"); }, true, 0, 2, 4}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Independent decoders ---------------------------------------------------------------------------------

// A movie streaming one sound from the first frame for as many frames as the sound lasts.
std::string StreamMovie(const std::string& Name, const std::string& SoundFile, int Frames) {
    TFlashMovie M(0, 0, 100, 100, 12, true);
    SetStreamSoundFile(M, SoundFile);
    M.PlaceObject(M.AddSprite(), 1);
    for (int i = 0; i < Frames; ++i) M.ShowFrame();
    return Written(Name, BuiltFile(M));
}

// ffmpeg decodes the movie's ADPCM stream to the source tones (44.1 kHz, 4 bits, 3675 samples a frame).
TEST(SoundDecoderTest, FFmpegDecodesTheADPCMStream) {
    if (!HaveFFmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    for (const int Channels : {1, 2}) {
        SCOPED_TRACE(Channels);
        const std::string Source = Tones(Channels);
        const auto Ref = WAVSamples(Source, 16);
        const size_t Frames = Ref.size() / Channels;
        const std::string Movie =
            StreamMovie("adpcm-" + std::to_string(Channels) + ".swf", Source, int((Frames + 3674) / 3675));
        const auto Got = FFmpegPCM(Movie);
        ASSERT_GE(Got.size(), Ref.size() - 3675u * Channels);
        const long Offset = BestOffset(Ref, Got, Channels, 30870, 2048);  // the first tone ends at 0.7 s
        const double Quality = SNR(Ref, Shifted(Got, Offset * Channels, Ref.size()));
        RecordProperty("SNR" + std::to_string(Channels), std::to_string(Quality));
        std::printf("ADPCM stream, %d channel(s), ffmpeg decode: offset %ld frames, SNR %.1f dB\n", Channels,
                    Offset, Quality);
        EXPECT_GE(Quality, 25);
    }
}

// The event sound's ADPCM, decoded by the reference decoder, is the source within the same quality.
TEST(SoundDecoderTest, ReferenceDecodesTheADPCMDefineSound) {
    for (const int Bits : {2, 3, 4, 5}) {
        SCOPED_TRACE(Bits);
        TFlashMovie M(0, 0, 100, 100, 12, true);
        M.AddSound(Tones(1))->SetADPCMBits(Bits);
        const TSWFDefineSound Tag = DefineSoundOf(M);
        const auto Ref = WAVSamples(Tones(1), 16);
        const auto Got = ReferenceADPCMDecode(Tag.DataStream()->Bytes(), 1, Tag.SoundSampleCount);
        const double Quality = SNR(Ref, Got);
        std::printf("ADPCM DefineSound, %d bits, reference decode: SNR %.1f dB\n", Bits, Quality);
        EXPECT_GE(Quality, Bits == 2 ? 20 : 25);
        EXPECT_EQ(Got.size(), Ref.size());
    }
}

// ffmpeg decodes the movie's MP3 stream to the samples it decodes from the MP3 file itself.
TEST(SoundDecoderTest, FFmpegDecodesTheMP3Stream) {
    if (!HaveFFmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    for (const char* Args : {"-t -b 128", "-t -V 4"}) {
        SCOPED_TRACE(Args);
        const std::string MP3 =
            Lame(std::string("stream") + (Args[4] == 'b' ? "-cbr" : "-vbr") + ".mp3", Args);
        const auto Ref = FFmpegPCM(MP3);
        ASSERT_GT(Ref.size(), 100000u);
        const std::string Movie = StreamMovie("mp3.swf", MP3, int((Ref.size() / 2 + 3674) / 3675));
        const auto Got = FFmpegPCM(Movie);
        ASSERT_GE(Got.size(), Ref.size() - 2 * 3675);
        const size_t N = std::min(Ref.size(), Got.size());
        EXPECT_TRUE(std::equal(Ref.begin(), Ref.begin() + long(N), Got.begin()));
    }
}

}  // namespace
