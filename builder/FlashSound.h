// A sound character: a music file (MP3 and WAV as they are, others decoded) written as a DefineSound event
// sound, or streamed by a timeline as SoundStreamHead2 and one SoundStreamBlock per frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "FlashMovie.h"
#include "FlashObject.h"
#include "SoundData.h"
#include "WaveReader.h"

class TFlashSprite;

class TFlashSound : public TFlashIDObject, public TFlashStreamSound {
  public:
    // First frame of the timeline from which a streaming sound sends its blocks.
    uint16_t StartFrame = 0;

    // A file that does not exist (or an empty name) gives an empty sound, which is still written.
    explicit TFlashSound(TFlashMovie* Owner = nullptr, const std::string& FileName = "");
    // The sound of Reader, made from FileName.
    TFlashSound(TFlashMovie* Owner, const std::string& FileName, std::shared_ptr<const TWaveReader> Reader);
    // A copy shares the parsed file (it is never changed after loading) and has its own stream state.
    TFlashSound(const TFlashSound& Other);
    TFlashSound& operator=(const TFlashSound& Other);
    ~TFlashSound() override;
    void Assign(const TBasedSWFObject& Source) override;
    std::unique_ptr<TBasedSWFObject> Clone() const override;

    // Reads a new file; the fields of the file are taken from it, ADPCMBits, SeekSamples and Loop are kept.
    void LoadFromFile(const std::string& FileName);
    const std::string& FileName() const { return FileName_; }
    const TWaveReader& Reader() const { return *Reader_; }
    bool IsEmpty() const { return Reader_->IsEmpty(); }

    // The fields taken from the file.
    uint8_t SoundFormat() const { return Data_->SoundFormat; }  // 0 uncompressed, 1 ADPCM, 2 MP3
    uint8_t SoundRate() const { return Data_->SoundRate; }
    uint8_t SoundSize() const { return Data_->SoundSize; }  // 0 8-bit, 1 16-bit
    uint8_t SoundType() const { return Data_->SoundType; }  // 0 mono, 1 stereo
    uint32_t SampleCount() const { return Data_->SampleCount; }
    uint32_t SampleRate() const { return Reader_->Format.SamplesPerSec; }

    // 0 keeps PCM as it is; 2..5 bits per ADPCM code (4 after creation).
    int ADPCMBits() const { return Data_->ADPCMBits(); }
    // Above 5 gives 5, 1 gives 0, otherwise N.
    void SetADPCMBits(int N) { Data_->SetADPCMBits(N); }
    // MP3 latency seek of DefineSound and of the first stream block.
    uint16_t SeekSamples() const { return Data_->SeekSamples; }
    void SetSeekSamples(uint16_t N) { Data_->SeekSamples = N; }
    // Streaming: start again at the end of the data.
    bool Loop() const { return Data_->Loop; }
    void SetLoop(bool Value) { Data_->Loop = Value; }

    int MinVersion() const override { return Data_->MinVersion(); }
    // The DefineSound tag.
    void WriteToStream(TBitsEngine& BE) override;

    // ---- Streaming ----------------------------------------------------------------------------------------
    // SoundStreamHead2 needs version 3 whatever the sound.
    int StreamMinVersion() const override { return std::max(MinVersion(), 3); }
    void FillStreamHead(TSWFSoundStreamHead2& Head, float FrameRate) override;
    void WriteStreamBlock(TBitsEngine& BE) override { Data_->WriteStreamBlock(BE); }
    uint16_t StreamStartFrame() const override { return StartFrame; }

  private:
    std::string FileName_;
    std::shared_ptr<const TWaveReader> Reader_;
    std::unique_ptr<TSoundData> Data_;  // refers to *Reader_
};

// The streaming sound of the main timeline, which loops, and of a sprite, which plays once.
TFlashSound* SetStreamSoundFile(TFlashMovie& Movie, const std::string& FileName);
TFlashSound* SetStreamSoundFile(TFlashSprite& Sprite, const std::string& FileName);
