/*
 * Turns sound bytes into the public fields that describe them, from a file chosen by extension,
 * from bytes in memory, or from decoded samples rewritten as 16-bit little-endian PCM. Load sends
 * MP3 bytes to LoadMP3 and the rest to LoadWAV, and an exception during parsing calls Clear, so
 * the reader ends up filled or with Kind None. LoadWAV walks the RIFF chunks and lets ReadFormat
 * check the format block. It then counts sample frames, decodes MS ADPCM into Decoded_, or hands
 * an MPEG data chunk to LoadMP3 at its offset in the file.
 */
#include "WaveReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "ADPCM.h"

namespace {

// Little-endian reads; the caller must make sure the bytes lie inside the buffer.
uint16_t Word(const uint8_t* B) {
    return static_cast<uint16_t>(B[0] | B[1] << 8);
}
uint32_t DWord(const uint8_t* B) {
    return uint32_t(Word(B)) | uint32_t(Word(B + 2)) << 16;
}
bool Is(const uint8_t* B, const char* ID) {
    return std::memcmp(B, ID, 4) == 0;
}

constexpr uint16_t FormatExtensible = 0xFFFE;

}  // namespace

TWaveReader::TWaveReader(const std::string& FileName) : FileName(FileName) {
    std::string Ext = std::filesystem::path(FileName).extension().string();
    // Upper-casing makes ".mp3" and ".Mp3" match alike.
    for (auto& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    if (Ext != ".MP3" && Ext != ".WAV") return;
    try {
        File_.LoadFromFile(FileName);
    } catch (const std::exception&) {
        return;  // a missing or unreadable file leaves the sound empty
    }
    Load(Ext == ".MP3");
}

TWaveReader::TWaveReader(std::vector<uint8_t> Bytes, bool MP3) : File_(std::move(Bytes)) {
    Load(MP3);
}

TWaveReader::TWaveReader(const std::string& FileName, const TDecodedPCM& PCM) : FileName(FileName) {
    // Samples left over from an incomplete last frame are dropped, since Bytes holds whole frames
    // only.
    const size_t Frames = PCM.Channels > 0 ? PCM.Samples.size() / PCM.Channels : 0;
    if (Frames == 0 || Frames > UINT32_MAX || PCM.SampleRate == 0) return;
    std::vector<uint8_t> Bytes(2 * Frames * PCM.Channels);
    // Each sample goes out low byte first: -2 becomes 0xFFFE and is written FE FF.
    for (size_t i = 0; i < Bytes.size() / 2; ++i) {
        const auto V = static_cast<uint16_t>(PCM.Samples[i]);
        Bytes[2 * i] = static_cast<uint8_t>(V & 0xFF);
        Bytes[2 * i + 1] = static_cast<uint8_t>(V >> 8);
    }
    File_ = TMemoryStream(std::move(Bytes));
    Kind = TSoundKind::PCM;
    Format.FormatTag = FormatPCM;
    Format.Channels = PCM.Channels;
    Format.SamplesPerSec = PCM.SampleRate;
    Format.BitsPerSample = 16;
    Format.BlockAlign = static_cast<uint16_t>(2 * PCM.Channels);
    Format.AvgBytesPerSec = PCM.SampleRate * Format.BlockAlign;
    SampleCount = static_cast<uint32_t>(Frames);
    DataSize = File_.Size();
    Duration = double(SampleCount) / PCM.SampleRate;
}

// Frame positions count from the end of the ID3v2 tag of the bytes TMPEGaudio parsed, which begin
// at MPEGBase_ in the file.
const uint8_t* TWaveReader::FrameBytes(const TMP3FrameInfo& Frame) const {
    return File_.Memory() + MPEGBase_ + MPEG->ID3v2.Size() + Frame.Position;
}

void TWaveReader::Clear() {
    Kind = TSoundKind::None;
    Format = TWaveFormat();
    MPEG.reset();
    Duration = 0;
    DataOffset = DataSize = 0;
    SampleCount = SamplesPerFrame = FrameLength = FrameCount = AvgBitRate = 0;
    Decoded_.clear();
}

void TWaveReader::Load(bool MP3) {
    try {
        if (MP3)
            LoadMP3(0, File_.Size());
        else
            LoadWAV();
    } catch (const std::exception&) {
        Clear();
    }
}

// Offset and Size bound the MP3 bytes: the whole file, or the data chunk of a WAV file.
void TWaveReader::LoadMP3(int64_t Offset, int64_t Size) {
    TBoundedReadStream Stream(File_.Memory() + Offset, static_cast<size_t>(Size));
    auto Audio = std::make_unique<TMPEGaudio>();
    if (!Audio->LoadFromStream(Stream)) return Clear();
    const TMP3Header& H = Audio->FirstHeader;
    const int64_t Start = Audio->DataOffset();
    // The audio bytes run from the first frame up to an ID3v1 tag at the end; if none are left,
    // the reader is emptied.
    const int64_t Bytes = Size - Start - Audio->ID3v1.Size();
    if (Bytes <= 0) return Clear();
    Kind = TSoundKind::MP3;
    MPEGBase_ = Offset;
    DataOffset = Offset + Start;
    DataSize = Bytes;
    Format.Channels = H.Channels();
    Format.SamplesPerSec = H.SampleRate();
    Format.BitsPerSample = 16;
    // A cut file holds fewer frames than its VBR header counts; the frames present are all a movie carries.
    const double Present = double(Audio->AudioFrames) * H.SamplesPerFrame() / H.SampleRate();
    Duration = Audio->AudioFrames > 0 ? std::min(Audio->Duration(), Present) : Audio->Duration();
    // For example, 44100 Hz over 2.5 s gives 110250 samples per channel.
    SampleCount = static_cast<uint32_t>(std::nearbyint(H.SampleRate() * Duration));
    SamplesPerFrame = H.SamplesPerFrame();
    FrameLength = Audio->FirstFrameLength;
    FrameCount = std::min<uint32_t>(Audio->FrameCount(), static_cast<uint32_t>(Size / FrameLength));
    AvgBitRate = Audio->BitRate();
    MPEG = std::move(Audio);
}

// Walks the RIFF chunks of the "WAVE" form: odd sizes are padded, unknown chunks skipped, a "data" chunk
// longer than the file is cut to the bytes present, a "fmt " chunk longer than the file refuses the file.
void TWaveReader::LoadWAV() {
    const uint8_t* B = File_.Memory();
    const uint64_t Size = static_cast<uint64_t>(File_.Size());
    // Bytes that are not a RIFF WAVE form leave Kind None.
    if (Size < 12 || !Is(B, "RIFF") || !Is(B + 8, "WAVE")) return;
    bool HaveFormat = false, HaveData = false;
    uint64_t DataStart = 0, DataBytes = 0;
    // Only the first "fmt " and the first "data" chunk count; the walk stops once both are found
    // or when no 8-byte chunk header fits.
    for (uint64_t Pos = 12; Pos + 8 <= Size && !(HaveFormat && HaveData);) {
        const uint64_t Body = Pos + 8, ChunkSize = DWord(B + Pos + 4);
        if (Is(B + Pos, "fmt ") && !HaveFormat) {
            if (ChunkSize > Size - Body || !ReadFormat(B + Body, static_cast<uint32_t>(ChunkSize))) return;
            HaveFormat = true;
        } else if (Is(B + Pos, "data") && !HaveData) {
            HaveData = true;
            DataStart = Body;
            DataBytes = std::min(ChunkSize, Size - Body);
        }
        // An odd size is padded by one byte: a 17-byte chunk moves Pos to Body plus 18.
        Pos = Body + ChunkSize + (ChunkSize & 1);
    }
    if (!HaveFormat || !HaveData) return;

    const uint32_t Rate = Format.SamplesPerSec;
    const uint16_t Channels = Format.Channels;
    switch (Format.FormatTag) {
        case FormatPCM: {
            const uint32_t FrameBytes = Channels * Format.BitsPerSample / 8u;
            // For example, 16-bit stereo has 4-byte frames, so 10 data bytes give SampleCount 2
            // and DataBytes 8.
            SampleCount = static_cast<uint32_t>(std::min<uint64_t>(DataBytes / FrameBytes, UINT32_MAX));
            DataBytes = uint64_t(SampleCount) * FrameBytes;  // whole sample frames only
            Kind = TSoundKind::PCM;
            break;
        }
        case FormatMSADPCM: {
            TMSADPCMFormat F{Channels, Format.BlockAlign, Format.SamplesPerBlock, Format.Coefficients};
            Decoded_ = DecodeMSADPCM(B + DataStart, DataBytes, F);
            // Traced: 2048 bytes with BlockAlign 1024 and 2036 samples per block state 4070
            // frames. The count is then kept between 0 and what decoding produced, and the decoded
            // samples are cut to match.
            const int64_t Stated =
                static_cast<int64_t>(DataBytes * Format.SamplesPerBlock / Format.BlockAlign) - 2;
            SampleCount = static_cast<uint32_t>(
                std::clamp<int64_t>(Stated, 0, static_cast<int64_t>(Decoded_.size() / Channels)));
            Decoded_.resize(size_t(SampleCount) * Channels);
            Kind = TSoundKind::MSADPCM;
            break;
        }
        // LoadMP3 sets its own offset, size and duration, so this case returns before the
        // assignments that follow the switch.
        case FormatMPEGLayer3:
            LoadMP3(static_cast<int64_t>(DataStart), static_cast<int64_t>(DataBytes));
            Format.FormatTag = FormatMPEGLayer3;
            // A failed MP3 parse is cleared again, so the tag just set does not remain.
            if (IsEmpty()) Clear();
            return;
        default:
            return;
    }
    if (SampleCount == 0) return Clear();
    DataOffset = static_cast<int64_t>(DataStart);
    DataSize = static_cast<int64_t>(DataBytes);
    Duration = double(SampleCount) / Rate;
}

// Reads the format block; false for formats a SWF sound cannot carry (more than two channels, PCM of other
// than 8 or 16 bits, float, a-law, mu-law, MPEG Layer I/II).
bool TWaveReader::ReadFormat(const uint8_t* B, uint32_t Size) {
    if (Size < 16) return false;
    TWaveFormat& F = Format;
    F.FormatTag = Word(B);
    F.Channels = Word(B + 2);
    F.SamplesPerSec = DWord(B + 4);
    F.AvgBytesPerSec = DWord(B + 8);
    F.BlockAlign = Word(B + 12);
    F.BitsPerSample = Word(B + 14);
    // Extra is the stated extension size capped to the bytes present: Size 20 with a stated 32
    // gives 2.
    const uint16_t Extra =
        Size >= 18 ? std::min<uint16_t>(Word(B + 16), static_cast<uint16_t>(Size - 18)) : 0;
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first word of its sub-format GUID.
    if (F.FormatTag == FormatExtensible && Extra >= 22) F.FormatTag = Word(B + 24);
    if (F.Channels < 1 || F.Channels > 2 || F.SamplesPerSec == 0) return false;
    switch (F.FormatTag) {
        case FormatPCM:
            return F.BitsPerSample == 8 || F.BitsPerSample == 16;
        case FormatMSADPCM: {
            // Each channel's block header takes 7 bytes, and at least one byte of samples must
            // follow.
            if (F.BlockAlign < 7 * F.Channels + 1) return false;
            if (Extra >= 4) {
                F.SamplesPerBlock = Word(B + 18);
                // Coefficient pairs are read only as far as the extension holds them.
                const size_t Count = std::min<size_t>(Word(B + 20), (Extra - 4) / 4);
                for (size_t i = 0; i < Count; ++i)
                    F.Coefficients.push_back({static_cast<int16_t>(Word(B + 22 + 4 * i)),
                                              static_cast<int16_t>(Word(B + 24 + 4 * i))});
            }
            // Each byte after the headers holds two 4-bit samples, and each channel adds two
            // header samples: mono BlockAlign 1024 gives (1024 − 7) × 2 + 2 = 2036.
            const uint32_t BlockSamples =
                std::min<uint32_t>((F.BlockAlign - 7u * F.Channels) * 2 / F.Channels + 2, UINT16_MAX);
            // A missing or impossible samples-per-block value is replaced by that computed count.
            if (F.SamplesPerBlock < 2 || F.SamplesPerBlock > BlockSamples)
                F.SamplesPerBlock = static_cast<uint16_t>(BlockSamples);
            if (F.BitsPerSample == 0) F.BitsPerSample = 4;
            return true;
        }
        case FormatMPEGLayer3:
            return true;
        default:
            return false;
    }
}
