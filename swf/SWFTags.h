// Tag records: control, display-list, bitmap, sound, sprite and action-container tags.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SWFActions.h"
#include "SWFFilters.h"
#include "SWFObject.h"

// Tag 0 has no fields and declares no body writer or reader of its own, so what it writes and
// reads comes entirely from TSWFObject.
class TSWFEnd : public TSWFObject {
  public:
    TSWFEnd() { TagID = 0; }
    SWF_RECORD_COPY(TSWFEnd)
};

// Tag 1 declares nothing beyond its tag ID, so it likewise relies on the TSWFObject defaults for
// its body.
class TSWFShowFrame : public TSWFObject {
  public:
    TSWFShowFrame() { TagID = 1; }
    SWF_RECORD_COPY(TSWFShowFrame)
};

// ---- Control tags -----------------------------------------------------------------------------------------

class TSWFSetBackgroundColor : public TSWFObject {
  public:
    // WriteTagBody writes this colour through Rec() and WriteRGB, so the body is just the colour
    // value.
    TSWFRGB Color;
    TSWFSetBackgroundColor() { TagID = 9; }
    SWF_RECORD_COPY(TSWFSetBackgroundColor)
    void WriteTagBody(TBitsEngine& BE) override { BE.WriteRGB(Color.Rec()); }
    void ReadFromStream(TBitsEngine& BE) override;
};

class TSWFFrameLabel : public TSWFObject {
  public:
    std::string Name;
    // Setting this raises MinVersion from 3 to 6, because named anchor labels first appear in SWF
    // 6.
    bool IsAnchor = false;
    TSWFFrameLabel() { TagID = 43; }
    SWF_RECORD_COPY(TSWFFrameLabel)
    int MinVersion() const override { return IsAnchor ? 6 : 3; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

// Protect, EnableDebugger and EnableDebugger2: an optional password digest.
class TSWFProtect : public TSWFObject {
  public:
    // Tag 24, the base for both debugger tags, which reuse its body code and change only TagID and
    // MinVersion. MinVersion is 5 when HasPassword holds and 2 otherwise.
    TSWFProtect() { TagID = 24; }
    SWF_RECORD_COPY(TSWFProtect)
    int MinVersion() const override { return HasPassword() ? 5 : 2; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;

    // Holds the plain text given to SetPassword, while Digest returns Digest_. Nothing here ties
    // the two together except that both make HasPassword true.
    const std::string& Password() const { return Password_; }
    // A plain password; the digest is made from it when the record is written.
    void SetPassword(const std::string& P) { Password_ = P; }
    // The md5-crypt digest as written (without the 0 terminator).
    const std::string& Digest() const { return Digest_; }
    void SetDigest(const std::string& D);

  protected:
    // A record with no plain password can still count as protected through HasDigest_. For
    // example, an empty Password_ with HasDigest_ set gives true, so MinVersion returns 5 rather
    // than 2.
    bool HasPassword() const { return !Password_.empty() || HasDigest_; }
    std::string Password_;
    std::string Digest_;
    std::vector<uint8_t> DigestBytes_;  // the digest bytes as read, terminator included
    // Sixteen bits stored with the digest state so that the body code can keep them.
    uint16_t Reserved_ = 0;
    bool HasDigest_ = false;
};

// Tag 58 reports version 5 whether or not a password is present, overriding the password-based
// choice in TSWFProtect.
class TSWFEnableDebugger : public TSWFProtect {
  public:
    TSWFEnableDebugger() { TagID = 58; }
    SWF_RECORD_COPY(TSWFEnableDebugger)
    int MinVersion() const override { return 5; }
};

// Tag 64 reports version 6 in all cases. Its body layout comes from TSWFProtect unchanged.
class TSWFEnableDebugger2 : public TSWFProtect {
  public:
    TSWFEnableDebugger2() { TagID = 64; }
    SWF_RECORD_COPY(TSWFEnableDebugger2)
    int MinVersion() const override { return 6; }
};

// A list of names with character IDs (exports, imports, symbol classes).
class TSWFAssetList {
  public:
    // One name bound to a 16-bit character ID. The same entry type serves exports, imports and
    // symbol classes.
    struct TEntry {
        uint16_t ID = 0;
        std::string Name;
    };
    // Entries are kept in insertion order, and Add never reorders them: updating a name keeps its
    // place and changes only its ID.
    std::vector<TEntry> Entries;

    // A name already in the list (compared without regard to case) gets the new ID; a new one is appended.
    void Add(const std::string& Name, uint16_t ID);
    // The two lookups disagree on case. After Add("Clip", 1), IndexOf("clip") returns -1, yet
    // Add("clip", 2) updates that same entry instead of appending a second one.
    int IndexOf(const std::string& Name) const;  // exact comparison; -1 when absent
    void Write(TBitsEngine& BE) const;
    void Read(TBitsEngine& BE);
};

// Tag 56. Its body is nothing but the asset list, read and written by TSWFAssetList.
class TSWFExportAssets : public TSWFObject {
  public:
    TSWFAssetList Assets;
    TSWFExportAssets() { TagID = 56; }
    SWF_RECORD_COPY(TSWFExportAssets)
    int MinVersion() const override { return 5; }
    void WriteTagBody(TBitsEngine& BE) override { Assets.Write(BE); }
    void ReadFromStream(TBitsEngine& BE) override { Assets.Read(BE); }
    // Exported IDs are reported as references to characters defined elsewhere. TSWFImportAssets
    // reports its IDs through VisitDefinedIDs instead.
    void VisitReferences(const TIDVisitor& V) override;
};

// Tag 76 inherits the list body and the reference visiting of ExportAssets. Only the tag ID and a
// minimum version of 9 differ.
class TSWFSymbolClass : public TSWFExportAssets {
  public:
    TSWFSymbolClass() { TagID = 76; }
    SWF_RECORD_COPY(TSWFSymbolClass)
    int MinVersion() const override { return 9; }
};

// Tag 57. It pairs a source URL with the asset list whose IDs the import brings into the file.
class TSWFImportAssets : public TSWFObject {
  public:
    std::string URL;
    TSWFAssetList Assets;
    TSWFImportAssets() { TagID = 57; }
    SWF_RECORD_COPY(TSWFImportAssets)
    int MinVersion() const override { return 5; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    // Imported entries define the IDs they carry, so they are reported here rather than through
    // VisitReferences.
    void VisitDefinedIDs(const TIDVisitor& V) override;
};

class TSWFImportAssets2 : public TSWFImportAssets {
  public:
    // Two extra bytes this tag keeps beyond the ImportAssets fields, with defaults of 1 and 0 for
    // new records. MinVersion is not overridden, so this tag still reports 5.
    uint8_t Reserved1 = 1, Reserved2 = 0;
    TSWFImportAssets2() { TagID = 71; }
    SWF_RECORD_COPY(TSWFImportAssets2)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

class TSWFScriptLimits : public TSWFObject {
  public:
    // Two plain 16-bit fields. The record reports version 7.
    uint16_t MaxRecursionDepth = 0, ScriptTimeoutSeconds = 0;
    TSWFScriptLimits() { TagID = 65; }
    SWF_RECORD_COPY(TSWFScriptLimits)
    int MinVersion() const override { return 7; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

class TSWFSetTabIndex : public TSWFObject {
  public:
    // Binds a tab order value to the object at Depth. Requires version 7.
    uint16_t Depth = 0, TabIndex = 0;
    TSWFSetTabIndex() { TagID = 66; }
    SWF_RECORD_COPY(TSWFSetTabIndex)
    int MinVersion() const override { return 7; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

// The flag byte keeps the SWF file format's bits: 0x40 UseDirectBlit, 0x20 UseGPU, 0x10 HasMetadata,
// 0x08 ActionScript3, 0x01 UseNetwork. Reserved bits are kept as read.
class TSWFFileAttributes : public TSWFObject {
  public:
    // Use the getters and setters for the named bits. Writing Flags directly replaces every bit at
    // once, reserved ones included.
    uint8_t Flags = 0;
    // The three bytes after the flag byte, which make the body four bytes in all.
    uint8_t Reserved[3] = {0, 0, 0};
    TSWFFileAttributes() { TagID = 69; }
    SWF_RECORD_COPY(TSWFFileAttributes)
    int MinVersion() const override { return 8; }
    bool HasMetadata() const { return Flags & 0x10; }
    void SetHasMetadata(bool B) { SetFlag(0x10, B); }
    bool ActionScript3() const { return Flags & 0x08; }
    void SetActionScript3(bool B) { SetFlag(0x08, B); }
    bool UseNetwork() const { return Flags & 0x01; }
    void SetUseNetwork(bool B) { SetFlag(0x01, B); }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;

  private:
    // Only the given bit changes. For example, with Flags 0x19, SetActionScript3(false) gives 0x19
    // & ~0x08 = 0x11, and SetActionScript3(true) gives 0x19 again.
    void SetFlag(uint8_t Bit, bool B) { Flags = B ? (Flags | Bit) : (Flags & ~Bit); }
};

class TSWFMetadata : public TSWFObject {
  public:
    std::string MetaData;  // XML text
    TSWFMetadata() { TagID = 77; }
    SWF_RECORD_COPY(TSWFMetadata)
    int MinVersion() const override { return 8; }
    void WriteTagBody(TBitsEngine& BE) override { BE.WriteString(MetaData, true, true); }
    // Reads and writes the whole body as one string, so the text is the only content of tag 77.
    void ReadFromStream(TBitsEngine& BE) override { MetaData = BE.ReadString(0); }
};

class TSWFProductInfo : public TSWFObject {
  public:
    uint32_t ProductID = 0, Edition = 0;
    uint8_t MajorVersion = 0, MinorVersion = 0;
    // Two 32-bit halves of the build number, kept as separate fields.
    uint32_t BuildLow = 0, BuildHigh = 0;
    // Eight raw bytes, stored without being decoded into a time value.
    uint8_t CompilationDate[8] = {};
    TSWFProductInfo() { TagID = 41; }
    SWF_RECORD_COPY(TSWFProductInfo)
    int MinVersion() const override { return 9; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

class TSWFDefineScalingGrid : public TSWFObject {
  public:
    // The character the grid applies to. It is reported as a reference, not as a definition.
    uint16_t CharacterID = 0;
    TSWFRect Splitter;
    TSWFDefineScalingGrid() { TagID = 78; }
    SWF_RECORD_COPY(TSWFDefineScalingGrid)
    int MinVersion() const override { return 8; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitReferences(const TIDVisitor& V) override { V(CharacterID); }
};

// Tag 87. The payload lives in the TSWFDataObject base, and this class adds only the ID and a
// 32-bit reserved word. MinVersion is not overridden.
class TSWFDefineBinaryData : public TSWFDataObject {
  public:
    uint16_t CharacterID = 0;
    uint32_t Reserved = 0;
    TSWFDefineBinaryData() { TagID = 87; }
    SWF_RECORD_COPY(TSWFDefineBinaryData)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitDefinedIDs(const TIDVisitor& V) override { V(CharacterID); }
};

// ---- Display-list tags ------------------------------------------------------------------------------------

class TSWFRemoveObject : public TSWFObject {
  public:
    // Tag 5 names both the character and the depth, and reports the character as a reference.
    // RemoveObject2 below drops the ID.
    uint16_t CharacterID = 0, Depth = 0;
    TSWFRemoveObject() { TagID = 5; }
    SWF_RECORD_COPY(TSWFRemoveObject)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitReferences(const TIDVisitor& V) override { V(CharacterID); }
};

class TSWFRemoveObject2 : public TSWFObject {
  public:
    // Tag 28 removes by depth alone, so it has no reference to visit.
    uint16_t Depth = 0;
    TSWFRemoveObject2() { TagID = 28; }
    SWF_RECORD_COPY(TSWFRemoveObject2)
    int MinVersion() const override { return 3; }
    void WriteTagBody(TBitsEngine& BE) override { BE.WriteWord(Depth); }
    void ReadFromStream(TBitsEngine& BE) override { Depth = BE.ReadWord(); }
};

// Tag 4 has a fixed layout with no flag byte. UseColorTransform is the record's own switch for the
// optional colour transform.
class TSWFPlaceObject : public TSWFObject {
  public:
    uint16_t CharacterID = 0, Depth = 0;
    TSWFMatrix Matrix;
    TSWFColorTransform ColorTransform;
    bool UseColorTransform = false;
    TSWFPlaceObject() { TagID = 4; }
    SWF_RECORD_COPY(TSWFPlaceObject)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitReferences(const TIDVisitor& V) override { V(CharacterID); }
};

// Clip event flags: bit i of an event set is the i-th event of this order.
enum TSWFClipEvent : uint32_t {
    // The values follow the order given in the comment above, starting at bit 0. Add new events at
    // the end, since this order defines the bit positions.
    ceKeyUp = 1u << 0,
    ceKeyDown = 1u << 1,
    ceMouseUp = 1u << 2,
    ceMouseDown = 1u << 3,
    ceMouseMove = 1u << 4,
    ceUnload = 1u << 5,
    ceEnterFrame = 1u << 6,
    ceLoad = 1u << 7,
    ceDragOver = 1u << 8,
    ceRollOut = 1u << 9,
    ceRollOver = 1u << 10,
    ceReleaseOutside = 1u << 11,
    ceRelease = 1u << 12,
    cePress = 1u << 13,
    ceInitialize = 1u << 14,
    ceData = 1u << 15,
    ceConstruct = 1u << 16,
    ceKeyPress = 1u << 17,
    ceDragOut = 1u << 18,
};

// Both functions take the format version because the width of the clip event flag field in SWF
// differs between versions.
void WriteClipEventFlags(TBitsEngine& BE, uint32_t Events, uint8_t FormatVersion);
uint32_t ReadClipEventFlags(TBitsEngine& BE, uint8_t FormatVersion);

class TSWFClipActionRecord : public TBasedSWFObject {
  public:
    // A set of TSWFClipEvent bits. ceKeyPress is also driven by SetKeyCode.
    uint32_t EventFlags = 0;
    TSWFActionList Actions;

    SWF_RECORD_COPY(TSWFClipActionRecord)
    uint8_t KeyCode() const { return KeyCode_; }
    // Giving a key code sets the KeyPress event; clearing it clears the event.
    void SetKeyCode(uint8_t K);
    // Left empty: a record is written only through Write with a format version, which its owning
    // TSWFClipActions supplies.
    void WriteToStream(TBitsEngine&) override {}
    void Write(TBitsEngine& BE, uint8_t FormatVersion) const;
    // FormatVersion and ParseActions come from the owning placement, so the same record bytes can
    // be parsed differently depending on where the record sits.
    void Read(TBitsEngine& BE, uint8_t FormatVersion, bool ParseActions);

  private:
    // Kept private so that it changes only through SetKeyCode, which keeps the KeyPress event bit
    // in step with it.
    uint8_t KeyCode_ = 0;
};

class TSWFClipActions {
  public:
    // Stored apart from the records' own flags. WritesClipActions writes the block whenever this
    // is non-zero, even when Records is empty.
    uint32_t AllEventFlags = 0;
    TObjectList<TSWFClipActionRecord> Records;

    // Creates a record owned by Records with the given event set (0 by default) and returns a
    // pointer to it.
    TSWFClipActionRecord* AddRecord(uint32_t Events = 0);
    void Write(TBitsEngine& BE, uint8_t FormatVersion) const;
    void Read(TBitsEngine& BE, uint8_t FormatVersion, bool ParseActions);
};

// Tag 26. Each optional part pairs a Has flag with a value. The protected virtual hooks let
// TSWFPlaceObject3 insert its extra fields into the shared write and read order.
class TSWFPlaceObject2 : public TSWFObject {
  public:
    uint16_t Depth = 0;
    bool Move = false;
    // PlaceObject3's constructor raises this to 8. EffectiveFormatVersion is the value the record
    // derives from it.
    uint8_t FormatVersion = 3;
    // Serves the same purpose as the ParseActions argument of TSWFClipActions::Read and
    // TSWFClipActionRecord::Read.
    bool ParseActions = false;

    TSWFPlaceObject2() { TagID = 26; }
    SWF_RECORD_COPY(TSWFPlaceObject2)
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void SetReadContext(const TSWFReadContext& C) override;
    // A placement that only changes an existing object at Depth carries no character ID, so
    // nothing is visited unless HasCharacter is set.
    void VisitReferences(const TIDVisitor& V) override {
        if (HasCharacter) V(CharacterID_);
    }

    // The public setters set these flags but never clear them. Setting a flag to false by hand
    // leaves the stored value in place; for HasCharacter, VisitReferences then skips it.
    bool HasCharacter = false, HasMatrix = false, HasColorTransform = false, HasRatio = false,
         HasName = false, HasClipDepth = false, HasClipActions = false;
    uint16_t CharacterID() const { return CharacterID_; }
    void SetCharacterID(uint16_t ID) {
        CharacterID_ = ID;
        HasCharacter = true;
    }
    uint16_t Ratio() const { return Ratio_; }
    void SetRatio(uint16_t R) {
        Ratio_ = R;
        HasRatio = true;
    }
    const std::string& Name() const { return Name_; }
    void SetName(const std::string& N) {
        Name_ = N;
        HasName = true;
    }
    uint16_t ClipDepth() const { return ClipDepth_; }
    void SetClipDepth(uint16_t D) {
        ClipDepth_ = D;
        HasClipDepth = true;
    }
    // The first access creates the part and marks it present.
    TSWFMatrix& Matrix();
    TSWFColorTransform& ColorTransform();
    TSWFClipActions& ClipActions();
    // All three must hold: the flag set, the optional part created, and at least one record
    // present.
    bool HasClipActionRecords() const {
        return HasClipActions && ClipActions_ && !ClipActions_->Records.Empty();
    }
    // Clip actions whose only record has no events of its own (a key press handler for key code 0) read back
    // as events without records: they are written again, so the placement keeps its bytes.
    bool WritesClipActions() const {
        // For example, if ClipActions() has been accessed, AllEventFlags is ceKeyPress (1u << 17)
        // and there are no records, the first test is false but this returns true, so the block is
        // still written.
        return HasClipActionRecords() || (HasClipActions && ClipActions_ && ClipActions_->AllEventFlags != 0);
    }

  protected:
    // The second flags byte, depth, class name and filters of PlaceObject3 hook in here.
    virtual void WriteExtraFlags(TBitsEngine&) {}
    virtual void ReadExtraFlags(TBitsEngine&) {}
    virtual void WriteClassName(TBitsEngine&) {}
    virtual void ReadClassName(TBitsEngine&) {}
    virtual void WriteAfterClipDepth(TBitsEngine&) {}
    virtual void ReadAfterClipDepth(TBitsEngine&) {}
    // The version the record actually uses for its version-dependent parts, rather than the stored
    // FormatVersion field alone.
    uint8_t EffectiveFormatVersion() const;

    uint16_t CharacterID_ = 0, Ratio_ = 0, ClipDepth_ = 0;
    std::string Name_;
    // These optional parts stay empty until their accessor is first called. HasClipActionRecords
    // and WritesClipActions both check ClipActions_ before using it.
    std::optional<TSWFMatrix> Matrix_;
    std::optional<TSWFColorTransform> ColorTransform_;
    std::optional<TSWFClipActions> ClipActions_;
};

class TSWFPlaceObject3 : public TSWFPlaceObject2 {
  public:
    // Flags for the second flag byte of PlaceObject3. They are set independently of the values
    // they govern.
    bool HasImage = false, HasClassName = false, HasCacheAsBitmap = false, HasBlendMode = false,
         HasFilterList = false, HasVisible = false, HasOpaqueBackground = false, Reserved = false;
    uint8_t BlendMode = 0;
    // BitmapCache and Visible default to 1, so a new record that sets HasCacheAsBitmap or
    // HasVisible starts with caching on and the object shown.
    uint8_t BitmapCache = 1;
    uint8_t Visible = 1;
    TSWFRGBA BackgroundColor{true};
    // When set the record is written as a valid PlaceObject2 (tag 26).
    bool AsPlaceObject2 = false;

    // Tag 70 with format version 8. Both values are chosen here, before any setter can change
    // them.
    TSWFPlaceObject3() {
        TagID = 70;
        FormatVersion = 8;
    }
    SWF_RECORD_COPY(TSWFPlaceObject3)
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& BE) override;
    // Keeps TagID in step with the flag: 26 when true, 70 when false. Assigning AsPlaceObject2
    // directly leaves TagID as it was.
    void SetAsPlaceObject2(bool B) {
        AsPlaceObject2 = B;
        TagID = B ? 26 : 70;
    }
    const std::string& ClassName() const { return ClassName_; }
    // Unlike the PlaceObject2 setters, this one also clears its flag. SetClassName("") sets
    // HasClassName to false, while SetName("") still sets HasName.
    void SetClassName(const std::string& N) {
        ClassName_ = N;
        HasClassName = !N.empty();
    }
    TSWFFilterList& SurfaceFilterList();

  protected:
    // These overrides fill the hooks of TSWFPlaceObject2, so the shared write and read order also
    // covers the PlaceObject3 fields.
    void WriteExtraFlags(TBitsEngine& BE) override;
    void ReadExtraFlags(TBitsEngine& BE) override;
    void WriteClassName(TBitsEngine& BE) override;
    void ReadClassName(TBitsEngine& BE) override;
    void WriteAfterClipDepth(TBitsEngine& BE) override;
    void ReadAfterClipDepth(TBitsEngine& BE) override;

  private:
    std::string ClassName_;
    TSWFFilterList Filters_;
};

// ---- Action containers ------------------------------------------------------------------------------------

class TSWFDoAction : public TSWFObject {
  public:
    bool ParseActions = false;

    TSWFDoAction() { TagID = 12; }
    // Over an action list owned elsewhere.
    explicit TSWFDoAction(TSWFActionList* External) : External_(External) { TagID = 12; }
    // Copying is declared by hand because the record may hold External_, a pointer to a list it
    // does not own.
    TSWFDoAction(const TSWFDoAction& O);
    TSWFDoAction& operator=(const TSWFDoAction& O);
    SWF_RECORD_COPY(TSWFDoAction)
    TSWFActionList& Actions() { return External_ ? *External_ : Own_; }
    const TSWFActionList& Actions() const { return External_ ? *External_ : Own_; }
    // Passes a floor of 3 to ActionsMinVersion along with the current list, which may be external.
    int MinVersion() const override { return ActionsMinVersion(Actions(), 3); }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    // Takes only ParseActions from the read context; the other context fields are ignored here.
    void SetReadContext(const TSWFReadContext& C) override { ParseActions = C.ParseActions; }

  protected:
    void ReadActionBody(TBitsEngine& BE);
    TSWFActionList Own_;
    TSWFActionList* External_ = nullptr;
    bool NoEndByte_ = false;  // a read body that did not end with the end byte
};

// Tag 59. Its SpriteID names the sprite the actions initialise, so it is reported as a reference.
class TSWFDoInitAction : public TSWFDoAction {
  public:
    uint16_t SpriteID = 0;
    TSWFDoInitAction() { TagID = 59; }
    SWF_RECORD_COPY(TSWFDoInitAction)
    int MinVersion() const override { return std::max(6, TSWFDoAction::MinVersion()); }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitReferences(const TIDVisitor& V) override { V(SpriteID); }
};

// ---- Bitmap tags ------------------------------------------------------------------------------------------

// JPEG data framed with the extra markers SWF files carry. Data read from a file that would not write back
// the same bytes through the framing rules is kept exactly as read (Framed).
class TSWFJPEGData : public TSWFDataObject {
  public:
    // Set on read when the original bytes must be kept unchanged. It chooses between writing raw
    // bytes and writing through the framing rules.
    bool Framed = false;
    void AssignFrom(const TBasedSWFObject& Source) override;

  protected:
    void WriteJPEG(TBitsEngine& BE);
    void ReadJPEG(TBitsEngine& BE, int64_t Count);
};

// Tag 8 holds only JPEG data, with no character ID.
class TSWFJPEGTables : public TSWFJPEGData {
  public:
    TSWFJPEGTables() { TagID = 8; }
    SWF_RECORD_COPY(TSWFJPEGTables)
    void WriteTagBody(TBitsEngine& BE) override { WriteJPEG(BE); }
    // The count is whatever remains in the tag's stream, so all of the body becomes JPEG data.
    void ReadFromStream(TBitsEngine& BE) override { ReadJPEG(BE, BE.Stream->Remaining()); }
};

// Tag 6. DefineBitsLossless and DefineSound also report BodyWritesInPlace.
class TSWFDefineBits : public TSWFJPEGData {
  public:
    uint16_t CharacterID = 0;
    TSWFDefineBits() { TagID = 6; }
    SWF_RECORD_COPY(TSWFDefineBits)
    bool BodyWritesInPlace() const override { return true; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitDefinedIDs(const TIDVisitor& V) override { V(CharacterID); }
};

// Tag 21 reuses the DefineBits body code unchanged. Only the tag ID and a minimum version of 2
// differ.
class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
  public:
    TSWFDefineBitsJPEG2() { TagID = 21; }
    SWF_RECORD_COPY(TSWFDefineBitsJPEG2)
    int MinVersion() const override { return 2; }
};

class TSWFDefineBitsJPEG3 : public TSWFDefineBits {
  public:
    // An optional hook that WriteTagBody may call to emit the alpha part.
    std::function<void(TBitsEngine&)> OnAlphaWrite;
    TSWFDefineBitsJPEG3() { TagID = 35; }
    SWF_RECORD_COPY(TSWFDefineBitsJPEG3)
    int MinVersion() const override { return 3; }
    TMemoryStream& AlphaData();
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void AssignFrom(const TBasedSWFObject& Source) override;

  private:
    // Held through a shared_ptr. AlphaData() returns a reference to the stream, and AssignFrom has
    // its own override for this class.
    std::shared_ptr<TMemoryStream> AlphaData_;
};

class TSWFDefineBitsLossless : public TSWFDataObject {
  public:
    uint16_t CharacterID = 0;
    uint8_t BitmapFormat = 5;  // 3 colour-mapped, 4 15-bit, 5 24/32-bit
    uint16_t BitmapWidth = 0, BitmapHeight = 0;
    // The stored value is one less than the number of colours. A 256-colour table is stored as
    // 255, so the 8-bit field covers 1 to 256 colours.
    uint8_t BitmapColorTableSize = 0;  // colours - 1
    TSWFDefineBitsLossless() { TagID = 20; }
    SWF_RECORD_COPY(TSWFDefineBitsLossless)
    bool BodyWritesInPlace() const override { return true; }
    int MinVersion() const override { return 2; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitDefinedIDs(const TIDVisitor& V) override { V(CharacterID); }
};

// Tag 36 keeps the same fields and body code as DefineBitsLossless and requires version 3.
class TSWFDefineBitsLossless2 : public TSWFDefineBitsLossless {
  public:
    TSWFDefineBitsLossless2() { TagID = 36; }
    SWF_RECORD_COPY(TSWFDefineBitsLossless2)
    int MinVersion() const override { return 3; }
};

// ---- Sound tags -------------------------------------------------------------------------------------------

class TSWFDefineSound : public TSWFDataObject {
  public:
    // The ID this tag defines. The sample data itself lives in the TSWFDataObject base.
    uint16_t SoundID = 0;
    uint8_t SoundFormat = 0, SoundRate = 0, SoundSize = 0, SoundType = 0;
    uint32_t SoundSampleCount = 0;
    uint16_t SeekSamples = 0;
    TSWFDefineSound() { TagID = 14; }
    SWF_RECORD_COPY(TSWFDefineSound)
    bool BodyWritesInPlace() const override { return true; }
    // Computed by the class rather than fixed like most tags here.
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitDefinedIDs(const TIDVisitor& V) override { V(SoundID); }
};

struct TSWFSoundEnvelope {
    // A position counted in 44 kHz samples, with left and right levels at that point.
    uint32_t Pos44 = 0;
    uint16_t LeftLevel = 0, RightLevel = 0;
    bool operator==(const TSWFSoundEnvelope&) const = default;
};

// SOUNDINFO: how a sound is started, stopped, looped and enveloped.
class TSWFSoundInfo {
  public:
    // The Has flags decide which optional parts the record carries. The setters below keep them in
    // step with the values.
    bool SyncStop = false, SyncNoMultiple = false;
    bool HasInPoint = false, HasOutPoint = false, HasLoops = false, HasEnvelope = false;
    uint8_t Reserved = 0;  // the two top bits, kept as read
    std::vector<TSWFSoundEnvelope> Envelope;

    uint32_t InPoint() const { return InPoint_; }
    uint32_t OutPoint() const { return OutPoint_; }
    uint16_t LoopCount() const { return LoopCount_; }
    // A non-zero value sets the matching flag, zero clears it.
    void SetInPoint(uint32_t V) {
        InPoint_ = V;
        HasInPoint = V != 0;
    }
    void SetOutPoint(uint32_t V) {
        OutPoint_ = V;
        HasOutPoint = V != 0;
    }
    void SetLoopCount(uint16_t V) {
        LoopCount_ = V;
        HasLoops = V != 0;
    }
    // Sets HasEnvelope on each call. Clearing Envelope directly leaves the flag set.
    void AddEnvelope(uint32_t Pos44, uint16_t Left, uint16_t Right) {
        Envelope.push_back({Pos44, Left, Right});
        HasEnvelope = true;
    }
    void Write(TBitsEngine& BE) const;
    void Read(TBitsEngine& BE);
    // The defaulted comparison covers every member, including Reserved and the private values.
    bool operator==(const TSWFSoundInfo&) const = default;

  private:
    uint32_t InPoint_ = 0, OutPoint_ = 0;
    uint16_t LoopCount_ = 0;
};

class TSWFStartSound : public TSWFObject {
  public:
    // The sound to start, reported as a reference.
    uint16_t SoundID = 0;
    TSWFSoundInfo SoundInfo;
    TSWFStartSound() { TagID = 15; }
    SWF_RECORD_COPY(TSWFStartSound)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void VisitReferences(const TIDVisitor& V) override { V(SoundID); }
};

class TSWFStartSound2 : public TSWFObject {
  public:
    // Names the sound by class instead of by ID, so this tag reports no reference.
    std::string SoundClassName;
    TSWFSoundInfo SoundInfo;
    TSWFStartSound2() { TagID = 89; }
    SWF_RECORD_COPY(TSWFStartSound2)
    int MinVersion() const override { return 9; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
};

class TSWFSoundStreamHead : public TSWFObject {
  public:
    uint8_t Reserved = 0;  // the four top bits, kept as read
    uint8_t PlaybackSoundRate = 0, PlaybackSoundSize = 0, PlaybackSoundType = 0;
    uint8_t StreamSoundCompression = 0, StreamSoundRate = 0, StreamSoundSize = 0, StreamSoundType = 0;
    uint16_t StreamSoundSampleCount = 0;
    // When StreamSoundCompression is 2, MinVersion reports 4 instead of 1.
    uint16_t LatencySeek = 0;
    TSWFSoundStreamHead() { TagID = 18; }
    SWF_RECORD_COPY(TSWFSoundStreamHead)
    int MinVersion() const override { return StreamSoundCompression == 2 ? 4 : 1; }
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;

  private:
    bool HasLatencySeek_ = true;  // an MP3 head read without the word writes none back
};

class TSWFSoundStreamHead2 : public TSWFSoundStreamHead {
  public:
    // Tag 45 keeps the head's fields and body code but computes its own minimum version.
    TSWFSoundStreamHead2() { TagID = 45; }
    SWF_RECORD_COPY(TSWFSoundStreamHead2)
    int MinVersion() const override;
};

class TSWFSoundStreamBlock : public TSWFDataObject {
  public:
    // Not part of the block's own bytes. It comes from the read context, so a block read without
    // the stream head's context keeps 0 and decides its MP3-only fields from that.
    uint8_t StreamSoundCompression = 0;
    uint16_t SampleCount = 0, SeekSamples = 0;  // MP3 streams only
    TSWFSoundStreamBlock() { TagID = 19; }
    SWF_RECORD_COPY(TSWFSoundStreamBlock)
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    void SetReadContext(const TSWFReadContext& C) override { StreamSoundCompression = C.StreamCompression; }
};

// ---- Sprite -----------------------------------------------------------------------------------------------

class TSWFDefineSprite : public TSWFObject {
  public:
    uint16_t SpriteID = 0;
    uint16_t FrameCount = 0;
    // The nested tags, written and read as the sprite's body.
    TSWFObjectList ControlTags;
    TSWFReadContext Context;  // handed to the inner records when read

    TSWFDefineSprite() { TagID = 39; }
    SWF_RECORD_COPY(TSWFDefineSprite)
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& BE) override;
    void ReadFromStream(TBitsEngine& BE) override;
    // Stores the context for the nested records to use when read, rather than applying it to the
    // sprite itself.
    void SetReadContext(const TSWFReadContext& C) override { Context = C; }
    void VisitDefinedIDs(const TIDVisitor& V) override { V(SpriteID); }
    // Reports the references of the nested records; SpriteID is reported separately as a defined
    // ID.
    void VisitReferences(const TIDVisitor& V) override;
};

// Parses one tag body into a new record from the factory. A record that fails to parse becomes a raw tag
// carrying the failure as its message. Bytes the record left unread are kept to be written back.
std::unique_ptr<TSWFObject> ReadTagRecord(uint16_t TagCode, const uint8_t* Body, size_t Length,
                                          bool LongHeader, const TSWFReadContext& Context);
