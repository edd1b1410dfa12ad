/*
 * Builds one SWF movie from an owned list of objects (characters, placements, labels, frame
 * actions and records) and writes them as the tags of the body. Characters take consecutive IDs
 * from NextCharacterID and, like every timeline object, enter the list through InsertObject.
 * InsertObject appends in add mode 0; in other modes it inserts at InsertIndex_, which
 * SetCurrentFrame derives from the code-1 records that close frames. ShowFrame always appends and
 * closes a frame, and MoveDefinitions moves definitions to an earlier frame. BuildBody settles the
 * version first, then writes the movie-wide records, every object in list order and a closing
 * record, and recounts FrameCount from what it wrote.
 */
#include "FlashMovie.h"

#include <cmath>

#include "FlashCanvas.h"
#include "FlashExternalMovie.h"
#include "FlashImage.h"
#include "FlashSprite.h"
#include "SWFReader.h"

// Only objects of library level 0 are treated as plain records whose TagID is compared; a null
// object or any object of another level gives false.
bool IsSWFRecord(const TBasedSWFObject* Object, uint16_t TagID) {
    if (!Object || Object->LibraryLevel() != 0) return false;
    auto* Record = dynamic_cast<const TSWFObject*>(Object);
    return Record && Record->TagID == TagID;
}

int TFlashVisualObject::UnitFactor() const {
    // With IgnoreMovieUnits set or no owner the factor is 1, so coordinates are taken as twips;
    // otherwise the owning movie's factor multiplies them.
    return (IgnoreMovieUnits || !Owner_) ? 1 : Owner_->UnitFactor();
}

TFlashStreamSoundSlot& TFlashStreamSoundSlot::operator=(const TFlashStreamSoundSlot& Other) {
    if (this == &Other) return *this;
    // Each slot owns a clone of the other slot's object rather than sharing it; an empty source
    // leaves this slot empty.
    Object_ = Other.Object_ ? Other.Object_->Clone() : nullptr;
    // Recomputed from the clone so it points into this slot's own object; it is null if the clone
    // is not a TFlashStreamSound.
    Sound_ = dynamic_cast<TFlashStreamSound*>(Object_.get());
    return *this;
}

TFlashMovie::TFlashMovie(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, float FrameRate,
                         bool PixelUnits)
    : TBasedSWFStream(Left, Top, Right, Bottom, FrameRate, PixelUnits) {}

TFlashMovie::~TFlashMovie() = default;

// ---- Characters -------------------------------------------------------------------------------------------

TFlashSprite* TFlashMovie::AddSprite(TFlashVisualObject* Content) {
    TFlashSprite* Sprite = RegisterCharacter(std::make_unique<TFlashSprite>(this));
    Sprites_.Add(Sprite);
    // The content goes into the sprite's own timeline at depth 1, not into the movie's.
    if (Content) Sprite->PlaceObject(Content, 1);
    return Sprite;
}

TFlashExternalMovie* TFlashMovie::AddExternalMovie(const std::string& FileName, uint8_t Mode, bool AutoID) {
    return AddExternalMovie(std::make_unique<TSWFStreamReader>(FileName), Mode, AutoID);
}

TFlashExternalMovie* TFlashMovie::AddExternalMovie(TStream& Stream, uint8_t Mode, bool AutoID) {
    return AddExternalMovie(std::make_unique<TSWFStreamReader>(Stream), Mode, AutoID);
}

TFlashExternalMovie* TFlashMovie::AddExternalMovie(std::unique_ptr<TSWFStreamReader> Reader, uint8_t Mode,
                                                   bool AutoID) {
    // Checked before registration, so a rejected mode uses up no character ID.
    if (Mode > 3) throw ESWFError("Unknown import mode " + std::to_string(Mode));
    TFlashExternalMovie* Movie =
        RegisterCharacter(std::make_unique<TFlashExternalMovie>(std::move(Reader), Mode));
    const uint16_t ID = Movie->CharacterID();
    Movie->Reader().ReadTags(true, false);
    // The range reserved after the movie's ID: one per counted character, plus one in mode 3.
    // Example: ID 5 with 10 characters gives 16, or 17 in mode 3.
    uint32_t Next = ID + Movie->CharacterCount() + 1 + (Mode == 3 ? 1 : 0);
    if (AutoID) {
        // Records that define IDs without being counted as characters still get IDs of the range.
        uint16_t After = Movie->RenumberIDs(Mode == 3 ? ID + 1 : ID);
        // Renumbering may hand out more IDs than were counted, so the larger end wins.
        Next = std::max<uint32_t>(Next, After);
    }
    // Overrides the increment made by RegisterCharacter; the clamp keeps a range past 65535 from
    // wrapping to a low ID.
    NextCharacterID = static_cast<uint16_t>(std::min<uint32_t>(Next, 0xFFFF));
    if (Mode == 3) Sprites_.Add(Movie->Sprite());
    return Movie;
}

// ---- Timeline ---------------------------------------------------------------------------------------------

void TFlashMovie::InsertObject(std::unique_ptr<TBasedSWFObject> Object) {
    const int Count = static_cast<int>(ObjectList_.Count());
    // -1 is resolved to the last element here, which is -1 again for an empty list; the clamp
    // below then turns it into 0.
    if (InsertIndex_ == -1) InsertIndex_ = Count - 1;
    // In mode 0, or while the insertion point is at the list's end and no frame has been closed
    // yet, the object is simply appended.
    if (AddMode_ != 0 && (InsertIndex_ < Count - 1 || FrameCount != 0)) {
        // Count itself is a valid position and means inserting at the end.
        InsertIndex_ = std::clamp(InsertIndex_, 0, Count);
        // Only the first object after the insertion point was set walks back to the frame's ShowFrame; the
        // objects that follow it keep their call order behind it.
        if (AddMode_ == 2 && WalkToFrameStart_) {
            // Moves back until the index sits on a code-1 record or reaches 0; an index at or past
            // Count also moves back.
            while (InsertIndex_ > 0 && (InsertIndex_ >= Count || !IsSWFRecord(ObjectList_[InsertIndex_], 1)))
                --InsertIndex_;
        }
        // Cleared so that only the first object after SetCurrentFrame walks; it is armed again by
        // the next SetCurrentFrame.
        WalkToFrameStart_ = false;
        ObjectList_.Insert(static_cast<size_t>(InsertIndex_), std::move(Object));
        // The next object goes after this one, so objects keep their call order.
        ++InsertIndex_;
        return;
    }
    ObjectList_.Add(std::move(Object));
    // Afterwards the insertion point names the object just appended.
    InsertIndex_ = static_cast<int>(ObjectList_.Count()) - 1;
}

TFlashPlaceObject* TFlashMovie::PlaceObject(TFlashIDObject* Character, uint16_t Depth) {
    // Tracks the highest depth used by placements made through this method only.
    MaxDepth_ = std::max(MaxDepth_, Depth);
    return AddFlashObject(std::make_unique<TFlashPlaceObject>(this, Character, Depth));
}

TSWFObject* TFlashMovie::RemoveObject(uint16_t Depth, TFlashIDObject* Character) {
    // Without a character the depth alone identifies what is removed; with one, its ID is written
    // as well.
    if (!Character) {
        auto R = std::make_unique<TSWFRemoveObject2>();
        R->Depth = Depth;
        return AddFlashObject(std::move(R));
    }
    auto R = std::make_unique<TSWFRemoveObject>();
    R->CharacterID = Character->CharacterID();
    R->Depth = Depth;
    return AddFlashObject(std::move(R));
}

TSWFExportAssets* TFlashMovie::ExportAssets(const std::string& Name, uint16_t CharacterID) {
    auto E = std::make_unique<TSWFExportAssets>();
    // Each call adds its own export record with a single entry.
    E->Assets.Entries.push_back({CharacterID, Name});
    return AddFlashObject(std::move(E));
}

TFlashActionScript& TFlashMovie::FrameActions() {
    // Made on first use and kept outside the list until FlushFrameActions or ShowFrame moves it
    // in.
    if (!FrameActions_) FrameActions_ = std::make_unique<TFlashActionScript>(this);
    return *FrameActions_;
}

void TFlashMovie::FlushFrameActions() {
    // Goes in at the insertion point and leaves the holder empty, so the next FrameActions call
    // starts a new script.
    if (FrameActions_) AddFlashObject(std::move(FrameActions_));
}

void TFlashMovie::ShowFrame(uint16_t Count) {
    if (Count == 0) Count = 1;
    // Label, pending actions and ShowFrames are appended with Add, bypassing AddMode and the
    // insertion point.
    if (!FrameLabel_.empty()) {
        auto Label = std::make_unique<TSWFFrameLabel>();
        Label->Name = FrameLabel_;
        ObjectList_.Add(std::move(Label));
        FrameLabel_.clear();
    }
    if (FrameActions_) ObjectList_.Add(std::move(FrameActions_));
    // Several ShowFrames in a row make the extra frames empty.
    for (uint16_t i = 0; i < Count; ++i) ObjectList_.Add(std::make_unique<TSWFShowFrame>());
    FrameCount = static_cast<uint16_t>(FrameCount + Count);
    // Example: with FrameCount 0, ShowFrame(3) leaves FrameCount 3 and CurrentFrame_ 2.
    CurrentFrame_ = FrameCount - 1;
}

void TFlashMovie::SetAddMode(uint8_t Mode) {
    // Setting the current mode again does nothing, except mode 3, which always recomputes the
    // insertion point.
    if (Mode == AddMode_ && AddMode_ != 3) return;
    AddMode_ = Mode;
    if (Mode != 0) {
        SetCurrentFrame(CurrentFrame_);
    } else {
        // Back to mode 0: the last frame and the end of the list.
        CurrentFrame_ = FrameCount - 1;
        InsertIndex_ = static_cast<int>(ObjectList_.Count()) - 1;
    }
}

void TFlashMovie::SetCurrentFrame(int Frame) {
    // In mode 0 or on an empty list nothing changes, not even CurrentFrame_.
    if (AddMode_ == 0 || ObjectList_.Empty()) return;
    WalkToFrameStart_ = true;
    // Missing frames are created first. Example: FrameCount 2 and Frame 4 add three ShowFrames,
    // leaving FrameCount 5 and CurrentFrame_ 4.
    if (Frame >= FrameCount) {
        while (FrameCount <= Frame) ShowFrame(1);
        CurrentFrame_ = FrameCount - 1;
        InsertIndex_ = static_cast<int>(ObjectList_.Count()) - 1;
        return;
    }
    // Mode 1 targets the Frame-th code-1 record itself; other modes target the position just after
    // the (Frame-1)-th, or 0 for frame 0.
    if (AddMode_ == 1)
        InsertIndex_ = FrameTagIndex(Frame);
    else
        InsertIndex_ = Frame > 0 ? FrameTagIndex(Frame - 1) + 1 : 0;
    CurrentFrame_ = Frame;
}

// Counts code-1 records from 1. Example: for [A, S, B, S] frame 2 gives 3, and frame 5 also gives
// 3, the last index, since fewer records exist.
int TFlashMovie::FrameTagIndex(int Frame) {
    if (Frame <= 0 || ObjectList_.Empty()) return 0;
    int Seen = 0;
    for (size_t i = 0; i < ObjectList_.Count(); ++i)
        if (IsSWFRecord(ObjectList_[i], 1) && ++Seen == Frame) return static_cast<int>(i);
    return static_cast<int>(ObjectList_.Count()) - 1;
}

bool TFlashMovie::IsMovableDefinition(const TBasedSWFObject* Object) const {
    // Level-0 records are matched against a fixed set of tag codes; other objects count only when
    // registered in the image, sound or font lists.
    if (Object->LibraryLevel() == 0) {
        static const uint16_t Codes[] = {6, 8, 21, 35, 20, 36, 10, 48, 75, 14};
        auto* Record = dynamic_cast<const TSWFObject*>(Object);
        return Record && std::find(std::begin(Codes), std::end(Codes), Record->TagID) != std::end(Codes);
    }
    // Images, sounds and fonts register themselves in their lists when they are created.
    return Images_.Contains(Object) || Sounds_.Contains(Object) || Fonts_.Contains(Object);
}

void TFlashMovie::MoveDefinitions(int ToFrame, int FromFrame, int LastFrame) {
    // Definitions are only ever moved to an earlier or the same frame.
    ToFrame = std::min(ToFrame, FromFrame);
    if (LastFrame == -1) LastFrame = FrameCount;
    // -1 means through the last frame; a non-positive or too small LastFrame shrinks the range to
    // FromFrame alone.
    if (LastFrame <= 0 || LastFrame < FromFrame) LastFrame = FromFrame;
    if (ObjectList_.Empty()) return;
    int T = FrameTagIndex(ToFrame);
    // Moved definitions go just after the record that closes ToFrame.
    if (IsSWFRecord(ObjectList_[T], 1)) ++T;
    int Start = ToFrame == FromFrame ? T + 1 : FrameTagIndex(FromFrame) + 1;
    // The record closing LastFrame + 1 is left out of the range.
    int End = FrameTagIndex(LastFrame + 1);
    if (IsSWFRecord(ObjectList_[End], 1)) --End;
    if (End <= Start) return;
    int Moved = 0;
    for (int i = Start; i <= End; ++i) {
        if (!IsMovableDefinition(ObjectList_[i])) continue;
        // The target lies before i, so the objects after i keep their indices.
        ObjectList_.Insert(static_cast<size_t>(T + Moved), ObjectList_.Extract(static_cast<size_t>(i)));
        // Each moved object goes after the previous one, so moved definitions keep their order.
        ++Moved;
    }
}

// ---- Movie-wide records -----------------------------------------------------------------------------------

TSWFRGB& TFlashMovie::BackgroundColor() {
    // Even reading through this accessor turns the record on.
    if (!BackgroundColor_) BackgroundColor_.emplace();
    HasBackgroundColor = true;
    return *BackgroundColor_;
}

TSWFFileAttributes& TFlashMovie::FileAttributes() {
    if (!FileAttributes_) FileAttributes_.emplace();
    UseFileAttributes = true;
    return *FileAttributes_;
}

void TFlashMovie::SetMetadata(const std::string& XML) {
    Metadata_ = XML;
    // Goes through FileAttributes(), so any call, even with empty XML, turns the FileAttributes
    // record on.
    FileAttributes().SetHasMetadata(!XML.empty());
}

void TFlashMovie::HeaderChanged() {
    // Only turns the correction off; lowering the version later does not turn it back on.
    if (Version_ >= 8) CorrectImageFill_ = false;
}

uint32_t TFlashMovie::Random(uint32_t Bound) {
    // Bound 0 returns 0 without drawing a number.
    return Bound ? std::uniform_int_distribution<uint32_t>(0, Bound - 1)(Random_) : 0;
}

// ---- Building the body ------------------------------------------------------------------------------------

void TFlashMovie::BuildBody() {
    TStream& Body = BodyStream();
    // The body is emptied first, so building again starts from nothing.
    Body.SetSize(0);
    Body.SetPosition(0);
    if (auto* Memory = dynamic_cast<TMemoryStream*>(&Body)) {
        // Pictures are most of a slideshow's bytes: room for them up front spares the copies of a growing
        // body.
        uint64_t Hint = 64 * ObjectList_.Count();
        for (TFlashImage* Image : Images_) Hint += Image->WrittenSizeHint();
        Memory->Reserve(static_cast<size_t>(std::min<uint64_t>(Hint, uint64_t{1} << 32)));
    }
    TBitsEngine BE(Body);
    // The version is settled before anything is written: clip-event flags are written in the width of the
    // version the header will give.
    const int V = RequiredVersion();
    // The version only ever rises, and never above 255.
    if (V > Version_) SetVersion(static_cast<uint8_t>(std::min(V, 255)));

    // Movie-wide records are written in a fixed order ahead of all objects: file attributes with
    // metadata, background, stream head, protection.
    if (UseFileAttributes) {
        TSWFFileAttributes& Attributes = FileAttributes();
        Attributes.WriteToStream(BE);
        if (Attributes.HasMetadata()) {
            TSWFMetadata Meta;
            Meta.MetaData = Metadata_;
            Meta.WriteToStream(BE);
        }
    }
    if (HasBackgroundColor) {
        TSWFSetBackgroundColor Background;
        Background.Color = BackgroundColor();
        Background.WriteToStream(BE);
    }
    TFlashStreamSound* Sound = StreamSound();
    if (Sound) {
        TSWFSoundStreamHead2 Head;
        // This must happen before the loop, whose blocks continue from the state the head leaves.
        Sound->FillStreamHead(Head, FrameRate());
        Head.WriteToStream(BE);
    }
    if (Protect) {
        TSWFProtect P;
        P.SetPassword(Password);
        P.WriteToStream(BE);
    }

    int Frames = 0;
    bool HasPlacement = false;
    const size_t Count = ObjectList_.Count();
    for (size_t i = 0; i < Count; ++i) {
        // Example: with 200 objects the first reports lround(0.5) = 1 percent and the last reports
        // 100.
        if (OnProgress) OnProgress(*this, static_cast<int>(std::lround(100.0 * (i + 1) / Count)), 1);
        TBasedSWFObject* Object = ObjectList_[i];
        if (Object->LibraryLevel() == 0) {
            auto* Record = dynamic_cast<TSWFObject*>(Object);
            // Level-0 objects that are not records get 0xFFFF, which matches no code below.
            const uint16_t Code = Record ? Record->TagID : 0xFFFF;
            if (Code == 1) {
                // Each block is written before its code-1 record, starting at the sound's start
                // frame.
                if (Sound && Frames >= Sound->StreamStartFrame()) Sound->WriteStreamBlock(BE);
                ++Frames;
            }
            // These codes only record that something is placed, for the check after the loop.
            if (Code == 4 || Code == 26 || Code == 70) HasPlacement = true;
        } else if (auto* Place = dynamic_cast<TFlashPlaceObject*>(Object)) {
            Place->SetClipEventVersion(Version_);
            HasPlacement = true;
        } else if (auto* Import = dynamic_cast<TFlashExternalMovie*>(Object); Import && Import->Mode == 0) {
            // Counted from the tags: a movie rebuilt from a tag stream has no frame count in its header.
            for (const auto& Tag : Import->Reader().TagList)
                if (ImportedTagCode(*Tag) == 1) ++Frames;
        }
        // Every object is written, whichever branch above it took.
        Object->WriteToStream(BE);
    }
    // Placed content without any frame gets one ShowFrame so that it is shown.
    if (Frames == 0 && HasPlacement) {
        TSWFShowFrame().WriteToStream(BE);
        Frames = 1;
    }
    // A closing End record is appended unless the list already ends with a code-0 record.
    if (!IsSWFRecord(ObjectList_.Last(), 0)) TSWFEnd().WriteToStream(BE);
    BE.FlushLastByte(true);
    // The header's frame count becomes the frames actually written, including those of mode-0
    // imports, cut to 16 bits.
    FrameCount = static_cast<uint16_t>(Frames);
}

int TFlashMovie::RequiredVersion() {
    int V = Version_;
    if (UseFileAttributes) V = std::max(V, FileAttributes().MinVersion());
    if (StreamSound()) V = std::max(V, StreamSound()->StreamMinVersion());
    if (Protect) {
        // A temporary record, built only to learn the version that this password needs.
        TSWFProtect P;
        P.SetPassword(Password);
        V = std::max(V, P.MinVersion());
    }
    for (const auto& Object : ObjectList_) V = std::max(V, Object->MinVersion());
    return V;
}
