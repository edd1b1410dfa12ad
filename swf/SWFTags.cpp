/*
 * Parses and encodes the bodies of SWF tag records: control tags, object placement with clip
 * actions, action scripts, bitmaps, sounds and sprites. Each ReadFromStream mirrors its
 * WriteTagBody field for field, with optional fields present by flags or, where the format has no
 * flag, by whether bytes remain. ReadTagRecord runs a record's reader over a bounded view of its
 * body and keeps unread bytes as TrailingBytes. It falls back to a raw TSWFByteCodeTag when
 * reading throws or, with VerifyWriteBack, when the re-encoded body differs. Action lists pass the
 * same test on their own, and sprites read their nested tags through ReadTagRecord with a context
 * of their own.
 */
#include "SWFTags.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "MD5.h"

namespace {
// Takes every byte left in the bounded body; an empty remainder gives an empty vector without a
// read.
std::vector<uint8_t> ReadRest(TBitsEngine& BE) {
    std::vector<uint8_t> Bytes(static_cast<size_t>(BE.Stream->Remaining()));
    if (!Bytes.empty()) BE.ReadBytes(Bytes.data(), Bytes.size());
    return Bytes;
}

// Bytes written for a record body by its own writer, for comparisons with the bytes that were read.
std::vector<uint8_t> BodyBytes(TSWFObject& Record) {
    TMemoryStream S;
    TBitsEngine BE(S);
    Record.WriteTagBody(BE);
    // A partial last byte is padded as WriteFramed pads it, so the compared length is the one the
    // tag would get; TrailingBytes are not included, and the caller appends them.
    BE.FlushLastByte(true);
    return S.TakeBytes();
}

void WriteBytes(TBitsEngine& BE, const std::vector<uint8_t>& Bytes) {
    if (!Bytes.empty()) BE.WriteBytes(Bytes.data(), Bytes.size());
}
}  // namespace

// ---- Control tags -----------------------------------------------------------------------------------------

void TSWFSetBackgroundColor::ReadFromStream(TBitsEngine& BE) {
    // Only the three colour bytes are parsed; anything after them becomes TrailingBytes in
    // ReadTagRecord.
    recRGB C = BE.ReadRGB();
    Color = TSWFRGB(C.R, C.G, C.B);
}

void TSWFFrameLabel::WriteTagBody(TBitsEngine& BE) {
    BE.WriteString(Name);
    // The anchor marker is a single byte 1 after the name's string.
    if (IsAnchor) BE.WriteByte(1);
}

void TSWFFrameLabel::ReadFromStream(TBitsEngine& BE) {
    Name = BE.ReadString(0);
    IsAnchor = false;
    // Only a body with exactly one byte left after the name is tested for the marker; two or more
    // leftover bytes stay unread as they are.
    if (BE.Stream->Remaining() == 1) {
        int64_t At = BE.Stream->Position();
        if (BE.ReadByte() == 1)
            IsAnchor = true;
        else
            BE.Stream->SetPosition(At);  // an unknown byte is kept as a trailing byte
    }
}

void TSWFProtect::SetDigest(const std::string& D) {
    Digest_ = D;
    // The written digest is these string bytes plus a terminating zero.
    DigestBytes_.assign(D.begin(), D.end());
    DigestBytes_.push_back(0);
    HasDigest_ = true;
}

void TSWFProtect::WriteTagBody(TBitsEngine& BE) {
    // A non-empty Password_ replaces any stored or read digest on every write, through MD5Crypt
    // with an empty second argument.
    if (!Password_.empty()) SetDigest(MD5Crypt(Password_, ""));
    // Without a digest or a password the body stays empty, the reserved word included.
    if (!HasDigest_) return;
    BE.WriteWord(Reserved_);
    WriteBytes(BE, DigestBytes_);
}

void TSWFProtect::ReadFromStream(TBitsEngine& BE) {
    // An empty body leaves HasDigest_ unset, so the record writes back empty.
    if (BE.Stream->Remaining() == 0) return;
    Reserved_ = BE.ReadWord();
    // DigestBytes_ keeps every remaining byte, the zero and anything past it included, so it
    // writes back unchanged. Digest_ holds only the text before the first zero, or all of it when
    // there is none.
    DigestBytes_ = ReadRest(BE);
    auto Zero = std::find(DigestBytes_.begin(), DigestBytes_.end(), 0);
    Digest_.assign(DigestBytes_.begin(), Zero);
    HasDigest_ = true;
}

void TSWFAssetList::Add(const std::string& Name, uint16_t ID) {
    for (auto& E : Entries)
        if (strcasecmp(E.Name.c_str(), Name.c_str()) == 0) {
            E.ID = ID;
            return;
        }
    Entries.push_back({ID, Name});
}

int TSWFAssetList::IndexOf(const std::string& Name) const {
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Name == Name) return static_cast<int>(i);
    return -1;
}

void TSWFAssetList::Write(TBitsEngine& BE) const {
    BE.WriteWord(static_cast<uint16_t>(Entries.size()));
    for (const auto& E : Entries) {
        BE.WriteWord(E.ID);
        BE.WriteString(E.Name);
    }
}

// Entries are taken as they stand in the file, duplicates included, so that they write back unchanged.
void TSWFAssetList::Read(TBitsEngine& BE) {
    Entries.clear();
    uint16_t Count = BE.ReadWord();
    for (uint16_t i = 0; i < Count; ++i) {
        TEntry E;
        E.ID = BE.ReadWord();
        E.Name = BE.ReadString(0);
        Entries.push_back(std::move(E));
    }
}

void TSWFExportAssets::VisitReferences(const TIDVisitor& V) {
    // IDs are passed by reference, so a visitor can renumber the exported characters in place.
    for (auto& E : Assets.Entries) V(E.ID);
}

void TSWFImportAssets::WriteTagBody(TBitsEngine& BE) {
    BE.WriteString(URL);
    Assets.Write(BE);
}

void TSWFImportAssets::ReadFromStream(TBitsEngine& BE) {
    URL = BE.ReadString(0);
    Assets.Read(BE);
}

void TSWFImportAssets::VisitDefinedIDs(const TIDVisitor& V) {
    // Each imported entry gives its ID to a character in this file, so these count as definitions
    // rather than references.
    for (auto& E : Assets.Entries) V(E.ID);
}

void TSWFImportAssets2::WriteTagBody(TBitsEngine& BE) {
    BE.WriteString(URL);
    // The two reserved bytes between the URL and the asset list are kept so that they write back
    // as read.
    BE.WriteByte(Reserved1);
    BE.WriteByte(Reserved2);
    Assets.Write(BE);
}

void TSWFImportAssets2::ReadFromStream(TBitsEngine& BE) {
    URL = BE.ReadString(0);
    Reserved1 = BE.ReadByte();
    Reserved2 = BE.ReadByte();
    Assets.Read(BE);
}

void TSWFScriptLimits::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(MaxRecursionDepth);
    BE.WriteWord(ScriptTimeoutSeconds);
}

void TSWFScriptLimits::ReadFromStream(TBitsEngine& BE) {
    MaxRecursionDepth = BE.ReadWord();
    ScriptTimeoutSeconds = BE.ReadWord();
}

void TSWFSetTabIndex::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(Depth);
    BE.WriteWord(TabIndex);
}

void TSWFSetTabIndex::ReadFromStream(TBitsEngine& BE) {
    Depth = BE.ReadWord();
    TabIndex = BE.ReadWord();
}

void TSWFFileAttributes::WriteTagBody(TBitsEngine& BE) {
    BE.WriteByte(Flags);
    // The three reserved bytes are stored and written verbatim.
    BE.WriteBytes(Reserved, 3);
}

void TSWFFileAttributes::ReadFromStream(TBitsEngine& BE) {
    Flags = BE.ReadByte();
    BE.ReadBytes(Reserved, 3);
}

void TSWFProductInfo::WriteTagBody(TBitsEngine& BE) {
    BE.WriteDWord(ProductID);
    BE.WriteDWord(Edition);
    BE.WriteByte(MajorVersion);
    BE.WriteByte(MinorVersion);
    BE.WriteDWord(BuildLow);
    BE.WriteDWord(BuildHigh);
    BE.WriteBytes(CompilationDate, 8);
}

void TSWFProductInfo::ReadFromStream(TBitsEngine& BE) {
    ProductID = BE.ReadDWord();
    Edition = BE.ReadDWord();
    MajorVersion = BE.ReadByte();
    MinorVersion = BE.ReadByte();
    BuildLow = BE.ReadDWord();
    BuildHigh = BE.ReadDWord();
    BE.ReadBytes(CompilationDate, 8);
}

void TSWFDefineScalingGrid::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    BE.WriteRect(Splitter.Rect());
}

void TSWFDefineScalingGrid::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    Splitter.SetRect(BE.ReadRect());
}

void TSWFDefineBinaryData::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    // The reserved double word sits between the ID and the opaque data.
    BE.WriteDWord(Reserved);
    WriteData(BE);
}

void TSWFDefineBinaryData::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    Reserved = BE.ReadDWord();
    ReadRestAsData(BE);
}

// ---- Display-list tags ------------------------------------------------------------------------------------

void TSWFRemoveObject::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    BE.WriteWord(Depth);
}

void TSWFRemoveObject::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    Depth = BE.ReadWord();
}

void TSWFPlaceObject::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    BE.WriteWord(Depth);
    BE.WriteMatrix(Matrix.Rec());
    // The colour transform is written when asked for or when its add or multiply part is set. This
    // tag's form carries no alpha terms, so HasAlpha is cleared on a copy.
    if (UseColorTransform || ColorTransform.HasAdd || ColorTransform.HasMult) {
        recColorTransform CX = ColorTransform.Rec();
        CX.HasAlpha = 0;
        BE.WriteColorTransform(CX);
    }
}

void TSWFPlaceObject::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    Depth = BE.ReadWord();
    Matrix.SetRec(BE.ReadMatrix());
    // This tag has no flag for the transform, so its presence is taken from bytes left after the
    // matrix; a transform read this way sets UseColorTransform and so writes back.
    UseColorTransform = BE.Stream->Remaining() > 0;
    if (UseColorTransform) ColorTransform.SetRec(BE.ReadColorTransform(false));
}

void WriteClipEventFlags(TBitsEngine& BE, uint32_t Events, uint8_t FormatVersion) {
    // Bits 0 to 15 come first. From version 6 on, five zero bits, bits 16 to 18 and eight zero
    // bits follow, for 32 bits in all instead of 16.
    for (int i = 0; i < 16; ++i) BE.WriteBit(Events & (1u << i));
    if (FormatVersion >= 6) {
        BE.WriteBits(0u, 5);
        for (int i = 16; i < 19; ++i) BE.WriteBit(Events & (1u << i));
        BE.WriteBits(0u, 8);
    }
    // Padding to a byte boundary keeps the following size field or record byte-aligned.
    BE.FlushLastByte(true);
}

uint32_t ReadClipEventFlags(TBitsEngine& BE, uint8_t FormatVersion) {
    uint32_t Events = 0;
    for (int i = 0; i < 16; ++i)
        if (BE.GetBit()) Events |= 1u << i;
    if (FormatVersion >= 6) {
        BE.GetBits(5);
        for (int i = 16; i < 19; ++i)
            if (BE.GetBit()) Events |= 1u << i;
        BE.GetBits(8);
    }
    // Unread bits of the last byte are dropped, mirroring the padding on write.
    BE.FlushLastByte(false);
    return Events;
}

void TSWFClipActionRecord::SetKeyCode(uint8_t K) {
    KeyCode_ = K;
    // A non-zero key sets ceKeyPress and zero clears it, since the key byte is written only with
    // that flag.
    EventFlags = K ? (EventFlags | ceKeyPress) : (EventFlags & ~static_cast<uint32_t>(ceKeyPress));
}

void TSWFClipActionRecord::Write(TBitsEngine& BE, uint8_t FormatVersion) const {
    WriteClipEventFlags(BE, EventFlags, FormatVersion);
    // The size double word is written as zero and patched once the record's end is known, so the
    // stream must allow seeking back.
    int64_t SizeAt = BE.Stream->Position();
    BE.WriteDWord(0);
    if (EventFlags & ceKeyPress) BE.WriteByte(KeyCode_);
    WriteActions(BE, Actions);
    // An end zero is appended unless the list already ends with one.
    if (!ActionsEndWithZero(Actions)) BE.WriteByte(0);
    BE.FlushLastByte(true);
    int64_t End = BE.Stream->Position();
    BE.Stream->SetPosition(SizeAt);
    // The size counts everything after the size field: a key byte, three action bytes and an end
    // zero give 5.
    BE.WriteDWord(static_cast<uint32_t>(End - SizeAt - 4));
    BE.Stream->SetPosition(End);
}

void TSWFClipActionRecord::Read(TBitsEngine& BE, uint8_t FormatVersion, bool ParseActions) {
    EventFlags = ReadClipEventFlags(BE, FormatVersion);
    uint32_t Size = BE.ReadDWord();
    // A size larger than the rest of the body throws, which through ReadTagRecord leaves the whole
    // tag raw.
    if (Size > BE.Stream->Remaining()) throw ESWFError("Clip action record runs past the end of the tag");
    int64_t End = BE.Stream->Position() + Size;
    // The key byte is read only with the flag and a non-zero size, and it counts toward Size.
    if ((EventFlags & ceKeyPress) && Size > 0) {
        KeyCode_ = BE.ReadByte();
    }
    // Everything else up to End is action bytes, end zero included.
    std::vector<uint8_t> Bytes(static_cast<size_t>(End - BE.Stream->Position()));
    if (!Bytes.empty()) BE.ReadBytes(Bytes.data(), Bytes.size());
    Actions.Clear();
    // Parsed actions are kept only when re-encoding them with the end zero reproduces the bytes
    // exactly. ESWFError from parsing is swallowed here, while other exceptions propagate.
    if (ParseActions && !Bytes.empty()) {
        TBoundedReadStream S(Bytes.data(), Bytes.size());
        TBitsEngine AE(S);
        try {
            ReadActions(AE, Actions, static_cast<int64_t>(Bytes.size()));
            TMemoryStream Check;
            TBitsEngine CE(Check);
            WriteActions(CE, Actions);
            if (!ActionsEndWithZero(Actions)) CE.WriteByte(0);
            if (Check.Bytes() == Bytes) return;
        } catch (const ESWFError&) {
        }
        Actions.Clear();  // actions that do not parse or re-encode exactly are kept as bytes
    }
    if (Bytes.size() == 1 && Bytes[0] == 0) return;  // a record without actions
    // Any other content is kept whole as a single raw action entry.
    auto Raw = std::make_unique<TSWFActionByteCode>();
    Raw->SetBytes(std::move(Bytes));
    Actions.Add(std::move(Raw));
}

TSWFClipActionRecord* TSWFClipActions::AddRecord(uint32_t Events) {
    auto R = std::make_unique<TSWFClipActionRecord>();
    R->EventFlags = Events;
    // The record's flags are also merged into AllEventFlags, though Write ORs in every record's
    // flags anyway.
    AllEventFlags |= Events;
    return Records.Add(std::move(R));
}

void TSWFClipActions::Write(TBitsEngine& BE, uint8_t FormatVersion) const {
    BE.WriteWord(0);
    // The all-events field is the stored union plus each record's flags, so records added without
    // AddRecord still appear in it.
    uint32_t All = AllEventFlags;
    for (const auto& R : Records) All |= R->EventFlags;
    WriteClipEventFlags(BE, All, FormatVersion);
    for (const auto& R : Records) R->Write(BE, FormatVersion);
    // The terminator is as wide as the event flags: a word below version 6, a double word from 6
    // on.
    if (FormatVersion < 6)
        BE.WriteWord(0);
    else
        BE.WriteDWord(0);
}

void TSWFClipActions::Read(TBitsEngine& BE, uint8_t FormatVersion, bool ParseActions) {
    // The leading reserved word is discarded; Write puts zero back.
    BE.ReadWord();
    AllEventFlags = ReadClipEventFlags(BE, FormatVersion);
    Records.Clear();
    for (;;) {
        int64_t At = BE.Stream->Position();
        // A zero flags field is the list terminator and stays consumed; any other value is rewound
        // so the record reads its own flags.
        if (ReadClipEventFlags(BE, FormatVersion) == 0) break;
        BE.Stream->SetPosition(At);
        auto R = std::make_unique<TSWFClipActionRecord>();
        R->Read(BE, FormatVersion, ParseActions);
        Records.Add(std::move(R));
    }
}

TSWFMatrix& TSWFPlaceObject2::Matrix() {
    // Calling this accessor sets HasMatrix, even when it is only used for reading; WriteTagBody
    // calls it only when the flag is already set.
    if (!Matrix_) Matrix_.emplace();
    HasMatrix = true;
    return *Matrix_;
}

TSWFColorTransform& TSWFPlaceObject2::ColorTransform() {
    if (!ColorTransform_) {
        ColorTransform_.emplace();
        // A newly created transform is marked as having alpha, as this tag always writes its
        // transform with alpha.
        ColorTransform_->HasAlpha = true;
    }
    HasColorTransform = true;
    return *ColorTransform_;
}

TSWFClipActions& TSWFPlaceObject2::ClipActions() {
    if (!ClipActions_) ClipActions_.emplace();
    // Like the other accessors, this switches the clip-actions flag on.
    HasClipActions = true;
    return *ClipActions_;
}

int TSWFPlaceObject2::MinVersion() const {
    // Without clip actions the floor is 3; with them it is the record's FormatVersion, but at
    // least 5.
    if (!WritesClipActions()) return 3;
    return std::max<int>(FormatVersion, 5);
}

void TSWFPlaceObject2::SetReadContext(const TSWFReadContext& C) {
    // The file's version decides the width of the clip-event flags on read.
    FormatVersion = C.Version;
    ParseActions = C.ParseActions;
}

void TSWFPlaceObject2::WriteTagBody(TBitsEngine& BE) {
    // The clip-actions flag comes from WritesClipActions rather than from HasClipActions, and the
    // eight flag bits fill the first byte in this order.
    bool WithClipActions = WritesClipActions();
    BE.WriteBit(WithClipActions);
    BE.WriteBit(HasClipDepth);
    BE.WriteBit(HasName);
    BE.WriteBit(HasRatio);
    BE.WriteBit(HasColorTransform);
    BE.WriteBit(HasMatrix);
    BE.WriteBit(HasCharacter);
    BE.WriteBit(Move);
    // The extra-flag, class-name and after-clip-depth hooks let PlaceObject3 insert its fields at
    // their places in the shared layout.
    WriteExtraFlags(BE);
    BE.WriteWord(Depth);
    WriteClassName(BE);
    if (HasCharacter) BE.WriteWord(CharacterID_);
    if (HasMatrix) BE.WriteMatrix(Matrix().Rec());
    if (HasColorTransform) {
        recColorTransform CX = ColorTransform().Rec();
        CX.HasAlpha = 1;
        BE.WriteColorTransform(CX);
    }
    if (HasRatio) BE.WriteWord(Ratio_);
    if (HasName) BE.WriteString(Name_);
    if (HasClipDepth) BE.WriteWord(ClipDepth_);
    WriteAfterClipDepth(BE);
    if (WithClipActions) {
        // Writing raises the stored FormatVersion to at least MinVersion. Clip actions read from
        // an older file are therefore written with the version-dependent flags of the raised
        // version, and the record keeps that version.
        FormatVersion = static_cast<uint8_t>(std::max<int>(FormatVersion, MinVersion()));
        ClipActions_->Write(BE, FormatVersion);
    }
}

void TSWFPlaceObject2::ReadFromStream(TBitsEngine& BE) {
    HasClipActions = BE.GetBit();
    HasClipDepth = BE.GetBit();
    HasName = BE.GetBit();
    HasRatio = BE.GetBit();
    HasColorTransform = BE.GetBit();
    HasMatrix = BE.GetBit();
    HasCharacter = BE.GetBit();
    Move = BE.GetBit();
    // The rest of the flag byte is dropped before the extra-flags hook and the depth word.
    BE.FlushLastByte(false);
    ReadExtraFlags(BE);
    Depth = BE.ReadWord();
    ReadClassName(BE);
    if (HasCharacter) CharacterID_ = BE.ReadWord();
    if (HasMatrix) {
        // Fields are created directly rather than through the accessors, because their flags are
        // already set from the bits.
        Matrix_.emplace();
        Matrix_->SetRec(BE.ReadMatrix());
    }
    if (HasColorTransform) {
        ColorTransform_.emplace();
        ColorTransform_->SetRec(BE.ReadColorTransform(true));
    }
    if (HasRatio) Ratio_ = BE.ReadWord();
    if (HasName) Name_ = BE.ReadString(0);
    if (HasClipDepth) ClipDepth_ = BE.ReadWord();
    ReadAfterClipDepth(BE);
    if (HasClipActions) {
        ClipActions_.emplace();
        ClipActions_->Read(BE, FormatVersion, ParseActions);
    }
}

int TSWFPlaceObject3::MinVersion() const {
    int V = TSWFPlaceObject2::MinVersion();
    if (AsPlaceObject2) return V;
    // Writing as PlaceObject2 keeps the base floor; otherwise it is at least 8, or 9 with an image
    // or a class name.
    return std::max(V, (HasImage || HasClassName) ? 9 : 8);
}

TSWFFilterList& TSWFPlaceObject3::SurfaceFilterList() {
    HasFilterList = true;
    return Filters_;
}

void TSWFPlaceObject3::WriteTagBody(TBitsEngine& BE) {
    // The code is chosen here because WriteFramed emits the header only after the body, so the
    // header carries this choice.
    TagID = AsPlaceObject2 ? 26 : 70;
    TSWFPlaceObject2::WriteTagBody(BE);
}

void TSWFPlaceObject3::WriteExtraFlags(TBitsEngine& BE) {
    if (AsPlaceObject2) return;
    BE.WriteBit(Reserved);
    BE.WriteBit(HasOpaqueBackground);
    BE.WriteBit(HasVisible);
    BE.WriteBit(HasImage);
    BE.WriteBit(HasClassName);
    BE.WriteBit(HasCacheAsBitmap);
    BE.WriteBit(HasBlendMode);
    // An empty filter list gets no flag, matching WriteAfterClipDepth, which then writes no list.
    BE.WriteBit(HasFilterList && !Filters_.Empty());
}

void TSWFPlaceObject3::ReadExtraFlags(TBitsEngine& BE) {
    Reserved = BE.GetBit();
    HasOpaqueBackground = BE.GetBit();
    HasVisible = BE.GetBit();
    HasImage = BE.GetBit();
    HasClassName = BE.GetBit();
    HasCacheAsBitmap = BE.GetBit();
    HasBlendMode = BE.GetBit();
    HasFilterList = BE.GetBit();
    BE.FlushLastByte(false);
}

void TSWFPlaceObject3::WriteClassName(TBitsEngine& BE) {
    if (AsPlaceObject2) return;
    // The class name sits after the depth and before the character ID.
    if (HasClassName) BE.WriteString(ClassName_);
}

// Flash writes the class name only with its own flag, also for placements of images by character.
void TSWFPlaceObject3::ReadClassName(TBitsEngine& BE) {
    if (HasClassName) ClassName_ = BE.ReadString(0);
}

void TSWFPlaceObject3::WriteAfterClipDepth(TBitsEngine& BE) {
    if (AsPlaceObject2) return;
    // The optional fields follow the clip depth in this order: filters, blend mode, bitmap cache,
    // visibility, background colour.
    if (HasFilterList && !Filters_.Empty()) Filters_.WriteToStream(BE);
    if (HasBlendMode) BE.WriteByte(BlendMode);
    // A player reads the bitmap-cache, visibility and background fields whenever their flags say so.
    if (HasCacheAsBitmap) BE.WriteByte(BitmapCache);
    if (HasVisible) BE.WriteByte(Visible);
    if (HasOpaqueBackground) BE.WriteRGBA(BackgroundColor.PackedRGBA());
}

void TSWFPlaceObject3::ReadAfterClipDepth(TBitsEngine& BE) {
    if (HasFilterList) Filters_.ReadFromStream(BE);
    if (HasBlendMode) BlendMode = BE.ReadByte();
    // Some writers set the bitmap-cache flag without its byte at the very end of the tag.
    if (HasCacheAsBitmap && BE.Stream->Remaining() > 0) BitmapCache = BE.ReadByte();
    if (HasVisible) Visible = BE.ReadByte();
    if (HasOpaqueBackground) BackgroundColor.Read(BE, true);
}

// ---- Action containers ------------------------------------------------------------------------------------

TSWFDoAction::TSWFDoAction(const TSWFDoAction& O)
    : TSWFObject(O), ParseActions(O.ParseActions), Own_(O.Actions()), NoEndByte_(O.NoEndByte_) {}

TSWFDoAction& TSWFDoAction::operator=(const TSWFDoAction& O) {
    if (this == &O) return *this;
    TSWFObject::operator=(O);
    ParseActions = O.ParseActions;
    Actions() = O.Actions();
    NoEndByte_ = O.NoEndByte_;
    return *this;
}

void TSWFDoAction::WriteTagBody(TBitsEngine& BE) {
    WriteActions(BE, Actions());
    // The end zero is left out only for a body that was read without one.
    if (!NoEndByte_) BE.WriteByte(0);
}

void TSWFDoAction::ReadFromStream(TBitsEngine& BE) {
    ReadActionBody(BE);
}

void TSWFDoAction::ReadActionBody(TBitsEngine& BE) {
    // The whole rest of the body is taken, end zero included.
    std::vector<uint8_t> Bytes = ReadRest(BE);
    TSWFActionList& List = Actions();
    List.Clear();
    NoEndByte_ = false;
    if (ParseActions) {
        TBoundedReadStream S(Bytes.data(), Bytes.size());
        TBitsEngine AE(S);
        try {
            ReadActions(AE, List, static_cast<int64_t>(Bytes.size()));
            TMemoryStream Check;
            TBitsEngine CE(Check);
            WriteActions(CE, List);
            // The check always appends an end zero, so a body read without one never stays parsed
            // and goes to the raw path.
            CE.WriteByte(0);
            if (Check.Bytes() == Bytes) return;
        } catch (const ESWFError&) {
        }
        List.Clear();  // a script that does not parse or re-encode exactly is kept as bytes
    }
    // A final zero is dropped because WriteTagBody adds it back, while a body without one sets
    // NoEndByte_ so that none is added. A 5-byte body ending in zero keeps 4 raw bytes, and an
    // empty body writes back empty.
    if (!Bytes.empty() && Bytes.back() == 0)
        Bytes.pop_back();
    else
        NoEndByte_ = true;
    // A body that was only the end zero leaves an empty list.
    if (Bytes.empty()) return;
    auto Raw = std::make_unique<TSWFActionByteCode>();
    Raw->SetBytes(std::move(Bytes));
    List.Add(std::move(Raw));
}

void TSWFDoInitAction::WriteTagBody(TBitsEngine& BE) {
    // The sprite ID word comes before the shared action body.
    BE.WriteWord(SpriteID);
    TSWFDoAction::WriteTagBody(BE);
}

void TSWFDoInitAction::ReadFromStream(TBitsEngine& BE) {
    SpriteID = BE.ReadWord();
    ReadActionBody(BE);
}

// ---- Bitmap tags ------------------------------------------------------------------------------------------

namespace {
bool StartsWithSOI(const uint8_t* P, size_t N) {
    return N >= 2 && P[0] == 0xFF && P[1] == 0xD8;
}
}  // namespace

void TSWFJPEGData::AssignFrom(const TBasedSWFObject& Source) {
    TSWFDataObject::AssignFrom(Source);
}

void TSWFJPEGData::WriteJPEG(TBitsEngine& BE) {
    if (OnDataWrite) {
        OnDataWrite(BE);
        return;
    }
    // With no data stream, the unframed path writes just SOI and EOI.
    const uint8_t* P = Data_ ? Data_->Memory() : nullptr;
    size_t N = Data_ ? Data_->Bytes().size() : 0;
    // Framed data was read as bytes that the marker framing would not reproduce, so it is written
    // back exactly.
    if (Framed) {
        BE.WriteBytes(P, N);
        return;
    }
    static const uint8_t SOI[2] = {0xFF, 0xD8}, EOI[2] = {0xFF, 0xD9};
    // The branches undo ReadJPEG's two unwrapping cases. Data starting with SOI was read after an
    // EOI SOI prefix, which is written before it; other data was read from inside an SOI ... EOI
    // pair and is wrapped in one again.
    if (StartsWithSOI(P, N)) {
        BE.WriteBytes(EOI, 2);
        BE.WriteBytes(SOI, 2);
        BE.WriteBytes(P, N);
    } else {
        BE.WriteBytes(SOI, 2);
        if (N) BE.WriteBytes(P, N);
        BE.WriteBytes(EOI, 2);
    }
}

// Data holds the image without the framing markers; bytes that the framing would not reproduce (PNG or GIF
// data, unusual marker sequences) are kept whole and written back as they are.
void TSWFJPEGData::ReadJPEG(TBitsEngine& BE, int64_t Count) {
    std::vector<uint8_t> B(static_cast<size_t>(Count));
    if (Count) BE.ReadBytes(B.data(), B.size());
    const size_t N = B.size();
    Framed = false;
    // First case: EOI and SOI followed by data that itself starts with SOI, and only the four-byte
    // prefix is stripped. EOI, SOI, SOI, X, EOI keeps SOI, X, EOI.
    if (N >= 6 && B[0] == 0xFF && B[1] == 0xD9 && B[2] == 0xFF && B[3] == 0xD8 &&
        StartsWithSOI(&B[4], N - 4)) {
        Data_ = std::make_shared<TMemoryStream>(std::vector<uint8_t>(B.begin() + 4, B.end()));
    } else if (N >= 4 && StartsWithSOI(B.data(), N) && B[N - 2] == 0xFF && B[N - 1] == 0xD9 &&
               !StartsWithSOI(&B[2], N - 2)) {
        // Second case: data wrapped in one SOI ... EOI pair. It must not start with a second SOI,
        // so that WriteJPEG sees no SOI at the start of Data and wraps it again instead of adding
        // the prefix.
        Data_ = std::make_shared<TMemoryStream>(std::vector<uint8_t>(B.begin() + 2, B.end() - 2));
    } else {
        // Anything else, short bodies included, is kept whole with Framed set.
        Framed = true;
        Data_ = std::make_shared<TMemoryStream>(std::move(B));
    }
}

void TSWFDefineBits::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    WriteJPEG(BE);
}

void TSWFDefineBits::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    ReadJPEG(BE, BE.Stream->Remaining());
}

TMemoryStream& TSWFDefineBitsJPEG3::AlphaData() {
    if (!AlphaData_) AlphaData_ = std::make_shared<TMemoryStream>();
    return *AlphaData_;
}

void TSWFDefineBitsJPEG3::AssignFrom(const TBasedSWFObject& Source) {
    TSWFDefineBits::AssignFrom(Source);
    if (AlphaData_) AlphaData_ = std::make_shared<TMemoryStream>(AlphaData_->Bytes());
}

void TSWFDefineBitsJPEG3::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    // The double word before the image is patched with the image's byte length once the image is
    // written, and the alpha bytes follow it.
    int64_t OffsetAt = BE.Stream->Position();
    BE.WriteDWord(0);
    WriteJPEG(BE);
    BE.FlushLastByte(true);
    int64_t End = BE.Stream->Position();
    BE.Stream->SetPosition(OffsetAt);
    // Only the image bytes after the offset field are counted; a partial last byte is padded first
    // so the count is whole.
    BE.WriteDWord(static_cast<uint32_t>(End - OffsetAt - 4));
    BE.Stream->SetPosition(End);
    if (OnAlphaWrite)
        OnAlphaWrite(BE);
    else if (AlphaData_ && AlphaData_->Size())
        BE.WriteBytes(AlphaData_->Memory(), AlphaData_->Bytes().size());
}

void TSWFDefineBitsJPEG3::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    uint32_t Offset = BE.ReadDWord();
    // The offset may not exceed what remains. Everything after the image part is alpha data,
    // stored as a new stream even when it is empty.
    if (Offset > BE.Stream->Remaining()) throw ESWFError("DefineBitsJPEG3: alpha data offset beyond the tag");
    ReadJPEG(BE, Offset);
    AlphaData_ = std::make_shared<TMemoryStream>(ReadRest(BE));
}

void TSWFDefineBitsLossless::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(CharacterID);
    BE.WriteByte(BitmapFormat);
    BE.WriteWord(BitmapWidth);
    BE.WriteWord(BitmapHeight);
    // The colour-table size byte is present only for format 3, on read and on write alike.
    if (BitmapFormat == 3) BE.WriteByte(BitmapColorTableSize);
    WriteData(BE);
}

void TSWFDefineBitsLossless::ReadFromStream(TBitsEngine& BE) {
    CharacterID = BE.ReadWord();
    BitmapFormat = BE.ReadByte();
    BitmapWidth = BE.ReadWord();
    BitmapHeight = BE.ReadWord();
    if (BitmapFormat == 3) BitmapColorTableSize = BE.ReadByte();
    ReadRestAsData(BE);
}

// ---- Sound tags -------------------------------------------------------------------------------------------

int TSWFDefineSound::MinVersion() const {
    if (SoundFormat == 2 || SoundFormat == 3) return 4;
    if (SoundFormat == 6) return 6;
    return 1;
}

void TSWFDefineSound::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(SoundID);
    // Format, rate, size and type share one byte as 4, 2, 1 and 1 bits.
    BE.WriteBits(static_cast<uint32_t>(SoundFormat), 4);
    BE.WriteBits(static_cast<uint32_t>(SoundRate), 2);
    BE.WriteBits(static_cast<uint32_t>(SoundSize), 1);
    BE.WriteBits(static_cast<uint32_t>(SoundType), 1);
    BE.WriteDWord(SoundSampleCount);
    // SeekSamples is present only for format 2.
    if (SoundFormat == 2) BE.WriteWord(SeekSamples);
    WriteData(BE);
}

void TSWFDefineSound::ReadFromStream(TBitsEngine& BE) {
    SoundID = BE.ReadWord();
    SoundFormat = static_cast<uint8_t>(BE.GetBits(4));
    SoundRate = static_cast<uint8_t>(BE.GetBits(2));
    SoundSize = static_cast<uint8_t>(BE.GetBits(1));
    SoundType = static_cast<uint8_t>(BE.GetBits(1));
    BE.FlushLastByte(false);
    SoundSampleCount = BE.ReadDWord();
    if (SoundFormat == 2) SeekSamples = BE.ReadWord();
    ReadRestAsData(BE);
}

void TSWFSoundInfo::Write(TBitsEngine& BE) const {
    // The envelope flag is set either explicitly or by any envelope entries. The eight flag bits
    // fill one byte, followed by the in point, out point, loop count and envelope as flagged.
    bool Envelopes = HasEnvelope || !Envelope.empty();
    BE.WriteBits(static_cast<uint32_t>(Reserved), 2);
    BE.WriteBit(SyncStop);
    BE.WriteBit(SyncNoMultiple);
    BE.WriteBit(Envelopes);
    BE.WriteBit(HasLoops);
    BE.WriteBit(HasOutPoint);
    BE.WriteBit(HasInPoint);
    if (HasInPoint) BE.WriteDWord(InPoint_);
    if (HasOutPoint) BE.WriteDWord(OutPoint_);
    if (HasLoops) BE.WriteWord(LoopCount_);
    if (Envelopes) {
        BE.WriteByte(static_cast<uint8_t>(Envelope.size()));
        for (const auto& E : Envelope) {
            BE.WriteDWord(E.Pos44);
            BE.WriteWord(E.LeftLevel);
            BE.WriteWord(E.RightLevel);
        }
    }
}

void TSWFSoundInfo::Read(TBitsEngine& BE) {
    Reserved = static_cast<uint8_t>(BE.GetBits(2));
    SyncStop = BE.GetBit();
    SyncNoMultiple = BE.GetBit();
    HasEnvelope = BE.GetBit();
    HasLoops = BE.GetBit();
    HasOutPoint = BE.GetBit();
    HasInPoint = BE.GetBit();
    // Unread flag bits are dropped before the byte-aligned optional fields.
    BE.FlushLastByte(false);
    if (HasInPoint) InPoint_ = BE.ReadDWord();
    if (HasOutPoint) OutPoint_ = BE.ReadDWord();
    if (HasLoops) LoopCount_ = BE.ReadWord();
    Envelope.clear();
    if (HasEnvelope) {
        uint8_t N = BE.ReadByte();
        for (int i = 0; i < N; ++i) {
            TSWFSoundEnvelope E;
            E.Pos44 = BE.ReadDWord();
            E.LeftLevel = BE.ReadWord();
            E.RightLevel = BE.ReadWord();
            Envelope.push_back(E);
        }
    }
}

void TSWFStartSound::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(SoundID);
    SoundInfo.Write(BE);
}

void TSWFStartSound::ReadFromStream(TBitsEngine& BE) {
    SoundID = BE.ReadWord();
    SoundInfo.Read(BE);
}

void TSWFStartSound2::WriteTagBody(TBitsEngine& BE) {
    BE.WriteString(SoundClassName);
    SoundInfo.Write(BE);
}

void TSWFStartSound2::ReadFromStream(TBitsEngine& BE) {
    SoundClassName = BE.ReadString(0);
    SoundInfo.Read(BE);
}

void TSWFSoundStreamHead::WriteTagBody(TBitsEngine& BE) {
    BE.WriteBits(static_cast<uint32_t>(Reserved), 4);
    BE.WriteBits(static_cast<uint32_t>(PlaybackSoundRate), 2);
    BE.WriteBits(static_cast<uint32_t>(PlaybackSoundSize), 1);
    BE.WriteBits(static_cast<uint32_t>(PlaybackSoundType), 1);
    BE.WriteBits(static_cast<uint32_t>(StreamSoundCompression), 4);
    BE.WriteBits(static_cast<uint32_t>(StreamSoundRate), 2);
    BE.WriteBits(static_cast<uint32_t>(StreamSoundSize), 1);
    BE.WriteBits(static_cast<uint32_t>(StreamSoundType), 1);
    BE.WriteWord(StreamSoundSampleCount);
    // LatencySeek is written only for compression 2 and only when the record has one, so a head
    // read without it writes back without it.
    if (StreamSoundCompression == 2 && HasLatencySeek_) BE.WriteWord(LatencySeek);
}

void TSWFSoundStreamHead::ReadFromStream(TBitsEngine& BE) {
    Reserved = static_cast<uint8_t>(BE.GetBits(4));
    PlaybackSoundRate = static_cast<uint8_t>(BE.GetBits(2));
    PlaybackSoundSize = static_cast<uint8_t>(BE.GetBits(1));
    PlaybackSoundType = static_cast<uint8_t>(BE.GetBits(1));
    StreamSoundCompression = static_cast<uint8_t>(BE.GetBits(4));
    StreamSoundRate = static_cast<uint8_t>(BE.GetBits(2));
    StreamSoundSize = static_cast<uint8_t>(BE.GetBits(1));
    StreamSoundType = static_cast<uint8_t>(BE.GetBits(1));
    BE.FlushLastByte(false);
    StreamSoundSampleCount = BE.ReadWord();
    // On read, its presence is taken from whether bytes remain after the sample count.
    HasLatencySeek_ = StreamSoundCompression == 2 && BE.Stream->Remaining() > 0;
    if (HasLatencySeek_) LatencySeek = BE.ReadWord();
}

int TSWFSoundStreamHead2::MinVersion() const {
    if (StreamSoundCompression == 2) return 4;
    if (StreamSoundCompression == 6) return 6;
    return 3;
}

void TSWFSoundStreamBlock::WriteTagBody(TBitsEngine& BE) {
    // The two words appear only for compression 2, so StreamSoundCompression has to match the
    // governing stream head before reading; the reader's context tracks that head.
    if (StreamSoundCompression == 2) {
        BE.WriteWord(SampleCount);
        BE.WriteWord(SeekSamples);
    }
    WriteData(BE);
}

void TSWFSoundStreamBlock::ReadFromStream(TBitsEngine& BE) {
    if (StreamSoundCompression == 2) {
        SampleCount = BE.ReadWord();
        SeekSamples = BE.ReadWord();
    }
    ReadRestAsData(BE);
}

// ---- Sprite -----------------------------------------------------------------------------------------------

int TSWFDefineSprite::MinVersion() const {
    int V = 3;
    // A sprite needs at least the version of its most demanding nested tag, and never less than 3.
    for (const auto& R : ControlTags) V = std::max(V, R->MinVersion());
    return V;
}

void TSWFDefineSprite::WriteTagBody(TBitsEngine& BE) {
    BE.WriteWord(SpriteID);
    BE.WriteWord(FrameCount);
    for (const auto& R : ControlTags) R->WriteToStream(BE);
    // An End tag is added only when the last nested record is not one, so a read sprite whose list
    // ends in its End gets no second End.
    if (ControlTags.Empty() || ControlTags.Last()->TagID != 0) BE.WriteWord(0);
}

void TSWFDefineSprite::ReadFromStream(TBitsEngine& BE) {
    SpriteID = BE.ReadWord();
    FrameCount = BE.ReadWord();
    ControlTags.Clear();
    // The outer file's compression is reset for nested tags and updated whenever a SoundStreamHead
    // is read inside the sprite.
    TSWFReadContext Inner = Context;
    Inner.StreamCompression = 0;
    // Reading stops when fewer than two bytes remain. Getting there without an End throws, and
    // ReadTagRecord then keeps the whole sprite raw. Bytes after the End stay unread and become
    // the sprite's TrailingBytes.
    while (BE.Stream->Remaining() >= 2) {
        uint16_t Header = BE.ReadWord();
        // A zero header word is the End tag.
        if (Header == 0) {
            ControlTags.Add(std::make_unique<TSWFEnd>());
            return;
        }
        // The code is the top ten bits and the length the low six, so 0x0105 is code 4 with 5
        // bytes; a length of 63 means a 32-bit length follows.
        uint16_t Code = Header >> 6;
        uint32_t Length = Header & 63;
        bool Long = Length == 63;
        if (Long) Length = BE.ReadDWord();
        // The nested length is checked against the sprite's remaining bytes before copying.
        if (Length > BE.Stream->Remaining()) throw ESWFError("Sprite tag runs past the end of the sprite");
        std::vector<uint8_t> Body(Length);
        if (Length) BE.ReadBytes(Body.data(), Length);
        // Each nested body gets the same read, trailing-byte and fallback handling as a top-level
        // tag, and keeps its header form.
        auto Record = ReadTagRecord(Code, Body.data(), Length, Long, Inner);
        if (auto* Head = dynamic_cast<TSWFSoundStreamHead*>(Record.get()))
            Inner.StreamCompression = Head->StreamSoundCompression;
        ControlTags.Add(std::move(Record));
    }
    // A sprite without its End tag must not gain one when written back.
    throw ESWFError("Sprite without End tag");
}

void TSWFDefineSprite::VisitReferences(const TIDVisitor& V) {
    for (const auto& R : ControlTags) R->VisitReferences(V);
}

// ---- Reading one tag --------------------------------------------------------------------------------------

std::unique_ptr<TSWFObject> ReadTagRecord(uint16_t TagCode, const uint8_t* Body, size_t Length,
                                          bool LongHeader, const TSWFReadContext& Context) {
    // A raw record keeps the body bytes and the header form as read. The long form is forced only
    // for bodies under 63 bytes, since longer ones take it anyway; the short form is forced
    // whenever the tag was read short.
    auto MakeRaw = [&](const std::string& Message) {
        auto Raw = std::make_unique<TSWFByteCodeTag>();
        Raw->OriginalTagID = TagCode;
        Raw->Message = Message;
        Raw->BodySize = static_cast<int32_t>(Length);
        Raw->ForceLongHeader = LongHeader && Length < 63;
        Raw->ForceShortHeader = !LongHeader;
        Raw->Data().Write(Body, Length);
        return Raw;
    };
    // TSWFObject::WriteToStream writes no body for End and ShowFrame, so such tags are kept raw
    // when they have a body.
    if ((TagCode == 0 || TagCode == 1) && Length > 0) return MakeRaw("End or ShowFrame with a body");
    std::unique_ptr<TSWFObject> Record = CreateSWFObject(TagCode);
    Record->ForceLongHeader = LongHeader && Length < 63;
    Record->ForceShortHeader = !LongHeader;
    Record->BodySize = static_cast<int32_t>(Length);
    {
        // Empty bodies are parsed too: a record that needs fields fails and stays raw, so it cannot gain
        // bytes.
        try {
            // The context is handed over before reading, so fields that depend on the version or
            // the stream compression are read with the file's settings.
            Record->SetReadContext(Context);
            TBoundedReadStream S(Body, Length);
            TBitsEngine BE(S);
            Record->ReadFromStream(BE);
            // Partial bits of the last byte read are dropped; whole bytes still unread are kept as
            // TrailingBytes, which WriteFramed writes after the body.
            BE.FlushLastByte(false);
            if (S.Remaining() > 0) Record->TrailingBytes.assign(Body + S.Position(), Body + Length);
        } catch (const std::exception& E) {
            // Any std::exception during reading turns the tag into a raw record that carries the
            // message.
            return MakeRaw(E.what());
        }
    }
    // Records that are already raw are not checked. Others are re-encoded with their trailing
    // bytes and compared with the read body, first by length, then by content when the body is not
    // empty.
    if (Context.VerifyWriteBack && dynamic_cast<TSWFByteCodeTag*>(Record.get()) == nullptr) {
        try {
            std::vector<uint8_t> Again = BodyBytes(*Record);
            if (!Record->TrailingBytes.empty())
                Again.insert(Again.end(), Record->TrailingBytes.begin(), Record->TrailingBytes.end());
            if (Again.size() != Length || (Length && std::memcmp(Again.data(), Body, Length) != 0))
                return MakeRaw("Record does not write back the bytes it was read from");
        } catch (const std::exception& E) {
            return MakeRaw(E.what());
        }
    }
    return Record;
}
