/*
 * Turns a music file, or a TWaveReader already read, into a sound character that is written either
 * as a DefineSound tag or as a stream head followed by one block per frame. Each sound shares its
 * reader and owns a TSoundData built over that reader, so the data is always replaced before the
 * reader it points into. An empty reader still gives a writable sound. The free functions install
 * a new sound as the streaming sound of the movie or of a sprite.
 */
#include "FlashSound.h"

#include "FlashSprite.h"
#include "MovieMusic.h"
#include "SWFTags.h"

TFlashSound::TFlashSound(TFlashMovie* Owner, const std::string& FileName) : FileName_(FileName) {
    Owner_ = Owner;
    Reader_ = ReadMovieMusic(FileName);
    Data_ = std::make_unique<TSoundData>(*Reader_);
}

TFlashSound::TFlashSound(TFlashMovie* Owner, const std::string& FileName,
                         std::shared_ptr<const TWaveReader> Reader)
    : FileName_(FileName) {
    Owner_ = Owner;
    Reader_ = std::move(Reader);
    Data_ = std::make_unique<TSoundData>(*Reader_);
}

TFlashSound::TFlashSound(const TFlashSound& Other) : TFlashIDObject(Other), TFlashStreamSound(Other) {
    *this = Other;
}

TFlashSound& TFlashSound::operator=(const TFlashSound& Other) {
    // Self-assignment would otherwise rebuild Data_ from data that is about to be destroyed.
    if (this == &Other) return *this;
    AssignCharacter(Other);
    StartFrame = Other.StartFrame;
    FileName_ = Other.FileName_;
    // The copied data refers to the shared reader, which both sounds keep alive.
    Data_ = std::make_unique<TSoundData>(*Other.Data_);
    Reader_ = Other.Reader_;
    return *this;
}

TFlashSound::~TFlashSound() = default;

void TFlashSound::Assign(const TBasedSWFObject& Source) {
    *this = dynamic_cast<const TFlashSound&>(Source);
}

std::unique_ptr<TBasedSWFObject> TFlashSound::Clone() const {
    return std::make_unique<TFlashSound>(*this);
}

void TFlashSound::LoadFromFile(const std::string& FileName) {
    // Reader and data are built in locals first, so a read that throws leaves this sound
    // unchanged; the settings are copied from the old data before the swap.
    auto Reader = ReadMovieMusic(FileName);
    auto Data = std::make_unique<TSoundData>(*Reader);
    Data->SetADPCMBits(ADPCMBits());
    Data->SeekSamples = SeekSamples();
    Data->Loop = Loop();
    FileName_ = FileName;
    // Data_ is replaced before Reader_, so the old data is destroyed while the reader it refers to
    // is still alive.
    Data_ = std::move(Data);
    Reader_ = std::move(Reader);
}

// An empty sound is written with its own fields (uncompressed, no data): an ADPCM sound without even the
// code-size bits would be no valid ADPCM data.
void TFlashSound::WriteToStream(TBitsEngine& BE) {
    TSWFDefineSound Tag;
    Tag.SoundID = CharacterID();
    Data_->FillDefineSound(Tag);
    if (IsEmpty()) {
        Tag.SoundFormat = SoundFormat();
        Tag.SoundSize = SoundSize();
    }
    Tag.WriteToStream(BE);
}

void TFlashSound::FillStreamHead(TSWFSoundStreamHead2& Head, float FrameRate) {
    Data_->FillStreamHead(Head, FrameRate);
    if (IsEmpty()) {
        Head.StreamSoundCompression = SoundFormat();
        Head.StreamSoundSize = Head.PlaybackSoundSize = SoundSize();
    }
}

TFlashSound* TFlashMovie::AddSound(const std::string& FileName) {
    TFlashSound* Sound = RegisterCharacter(std::make_unique<TFlashSound>(this, FileName));
    Sounds_.Add(Sound);
    return Sound;
}

TFlashSound* TFlashMovie::AddSound(const std::string& FileName, std::shared_ptr<const TWaveReader> Reader) {
    TFlashSound* Sound = RegisterCharacter(std::make_unique<TFlashSound>(this, FileName, std::move(Reader)));
    Sounds_.Add(Sound);
    return Sound;
}

TFlashSound* SetStreamSoundFile(TFlashMovie& Movie, const std::string& FileName) {
    // Only the main timeline's stream is set to loop; the sprite version leaves Loop as the new
    // data has it.
    TFlashSound* Sound = Movie.SetStreamSound(std::make_unique<TFlashSound>(&Movie, FileName));
    Sound->SetLoop(true);
    return Sound;
}

TFlashSound* SetStreamSoundFile(TFlashSprite& Sprite, const std::string& FileName) {
    // The sprite's owner movie becomes the sound's owner, so the sound belongs to the movie rather
    // than to the sprite.
    return Sprite.SetStreamSound(std::make_unique<TFlashSound>(Sprite.Owner(), FileName));
}
