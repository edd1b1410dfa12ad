/*
 * Checks the SWF reader by building movies tag by tag, saving them as plain or compressed files
 * and loading them back. TMovieBytes, Bitmap and Place produce the input bytes, and Load reads the
 * header and then the tags. The tests then inspect tag entries, frame numbers, header fields and
 * the body the reader rebuilds. Later tests drive the edits on the loaded tag list: lookup by name
 * and ID, deletion, renumbering and moving definitions.
 */
#include <gtest/gtest.h>

#include "SWFReader.h"
#include "SWFTags.h"
#include "TestUtil.h"

namespace {
// A movie written tag by tag through the records, as bytes of an FWS file.
class TMovieBytes : public TBasedSWFStream {
  public:
    TMovieBytes() : TBasedSWFStream(0, 0, 100, 100, 12, true) {}
    int FrameTagIndex(int) override { return 0; }
    void BuildBody() override {}
    void MoveDefinitions(int, int, int) override {}
    template <class T>
    T& Add(std::unique_ptr<T> Tag) {
        // Each tag is serialized into the body at once, and Kept then owns the object, so the
        // returned reference stays valid.
        TBitsEngine BE(BodyStream());
        Tag->WriteToStream(BE);
        T& Ref = *Tag;
        Kept.push_back(std::move(Tag));
        return Ref;
    }
    TBytes File() {
        TMemoryStream S;
        SaveToStream(S);
        return S.TakeBytes();
    }
    std::vector<std::unique_ptr<TSWFObject>> Kept;
};

std::unique_ptr<TSWFDefineBitsLossless> Bitmap(uint16_t ID) {
    auto B = std::make_unique<TSWFDefineBitsLossless>();
    B->CharacterID = ID;
    B->BitmapWidth = B->BitmapHeight = 1;
    B->Data().Write("\x78\x9c", 2);
    return B;
}

std::unique_ptr<TSWFPlaceObject2> Place(uint16_t ID, uint16_t Depth, const std::string& Name = "") {
    auto P = std::make_unique<TSWFPlaceObject2>();
    P->SetCharacterID(ID);
    P->Depth = Depth;
    if (!Name.empty()) P->SetName(Name);
    return P;
}

void Load(TSWFStreamReader& R, const TBytes& File) {
    TMemoryStream S(File);
    R.LoadFromStream(S);
    // The header must be accepted before the tags are read. The first argument of true makes
    // records, which the lookups and edits below reach through SWFObject.
    ASSERT_TRUE(R.IsValid);
    R.ReadTags(true, false);
}
}  // namespace

TEST(Reader, Signatures) {
    struct Case {
        const char* Bytes;
        bool Valid;
    };
    for (const Case& C : {Case{"46 57 53", false}, Case{"5A 57 53 0A 00 00 00 00", false},
                          Case{"46 57 53 08", true}, Case{"43 57 53 08", true}, Case{"", false}}) {
        TSWFStreamReader R;
        TMemoryStream S(FromHex(C.Bytes));
        EXPECT_EQ(R.CheckSignature(S), C.Valid) << C.Bytes;
    }
    // A valid signature with a truncated header is an error, not a crash.
    TSWFStreamReader R;
    // The header announces 32 bytes, more than the nine given, so loading must throw instead of
    // reading past the end.
    TMemoryStream S(FromHex("46 57 53 08 20 00 00 00 78"));
    EXPECT_THROW(R.LoadFromStream(S), ESWFError);
}

TEST(Reader, FramesHeadersAndCompressedFiles) {
    TMovieBytes M;
    M.Add(Bitmap(1));
    M.Add(std::make_unique<TSWFShowFrame>());
    auto Label = std::make_unique<TSWFFrameLabel>();
    Label->Name = "first";
    M.Add(std::move(Label));
    M.Add(std::make_unique<TSWFShowFrame>());
    M.Add(std::make_unique<TSWFRemoveObject2>());
    M.Add(std::make_unique<TSWFEnd>());
    M.FrameCount = 2;
    TBytes Plain = M.File();
    M.SetCompressed(true);
    TBytes Packed = M.File();

    TSWFStreamReader P, C;
    Load(P, Plain);
    Load(C, Packed);
    EXPECT_TRUE(C.Compressed());
    EXPECT_EQ(C.Version(), 6);
    EXPECT_EQ(P.FrameSize, C.FrameSize);
    EXPECT_EQ(C.FrameCount, 2);
    // The frame rate is stored as 8.8 fixed point, so the 12 given to TMovieBytes reads back as
    // 0x0C00.
    EXPECT_EQ(C.FrameRateWord(), 0x0C00);
    EXPECT_EQ(static_cast<TMemoryStream&>(P.BodyStream()).Bytes(),
              static_cast<TMemoryStream&>(C.BodyStream()).Bytes());
    ASSERT_EQ(P.TagList.size(), 6u);
    // A ShowFrame belongs to the frame it closes. The bitmap and the first ShowFrame are frame 1,
    // the label and the second ShowFrame frame 2, and RemoveObject2 and End frame 3.
    const uint16_t Frames[] = {1, 1, 2, 2, 3, 3};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(P.TagInfo(i).Frame, Frames[i]) << i;
    EXPECT_TRUE(P.TagInfo(0).LongHeader);  // DefineBitsLossless
    EXPECT_EQ(P.TagInfo(0).ByteSize(), P.TagInfo(0).Length + 6);
    EXPECT_FALSE(P.TagInfo(2).LongHeader);
    // Traced from these calls: frame 0 gives the first tag, and frame 2 gives the second ShowFrame
    // at index 3. A frame past the end gives End at index 5.
    EXPECT_EQ(P.FrameTagIndex(0), 0);
    EXPECT_EQ(P.FrameTagIndex(2), 3);
    EXPECT_EQ(P.FrameTagIndex(9), 5);

    // Entries without records copy their bytes; the body comes back byte for byte either way.
    TBytes Body(static_cast<TMemoryStream&>(P.BodyStream()).Bytes());
    for (bool Records : {false, true}) {
        TSWFStreamReader R;
        Load(R, Plain);
        R.ReadTags(Records, false);
        R.BuildBody();
        EXPECT_EQ(static_cast<TMemoryStream&>(R.BodyStream()).Bytes(), Body);
    }
}

// End and ShowFrame have no body, but a file may still give them the 32-bit length: each keeps the header
// it was read with.
TEST(Reader, EmptyTagsKeepTheHeaderTheyWereReadWith) {
    // By the expectations below, these bytes hold a ShowFrame with a long header, a ShowFrame with
    // a short one, then End long and End short, all of length 0.
    const TBytes Body = FromHex("7F 00 00 00 00 00 40 00 3F 00 00 00 00 00 00 00");
    TMovieBytes M;
    M.BodyStream().Write(Body.data(), Body.size());
    TSWFStreamReader R;
    Load(R, M.File());
    ASSERT_EQ(R.TagList.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(R.TagInfo(i).TagID, i < 2 ? 1 : 0) << i;
        EXPECT_EQ(R.TagInfo(i).LongHeader, i % 2 == 0) << i;
    }
    R.BuildBody();
    EXPECT_EQ(Hex(static_cast<TMemoryStream&>(R.BodyStream()).Bytes()), Hex(Body));
}

TEST(Reader, CompressedLengthBeyondTheDataFails) {
    TMovieBytes M;
    M.Add(std::make_unique<TSWFEnd>());
    M.SetCompressed(true);
    TBytes File = M.File();
    File[7] = 0xF0;  // claims about 4 GB
    TSWFStreamReader R;
    TMemoryStream S(File);
    try {
        R.LoadFromStream(S);
        FAIL() << "no error";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find("before the length its header gives"), std::string::npos)
            << E.what();
    }
    // A fresh file is needed because byte 7 was changed above. The same reader R is used again
    // after its failed load.
    File = M.File();
    File[12] ^= 0x55;  // corrupt deflate data
    TMemoryStream S2(File);
    EXPECT_THROW(R.LoadFromStream(S2), ESWFError);
}

TEST(Reader, FindsDefinitionsByName) {
    TMovieBytes M;
    M.Add(Bitmap(1));
    M.Add(Bitmap(2));
    auto Sprite = std::make_unique<TSWFDefineSprite>();
    Sprite->SpriteID = 3;
    Sprite->ControlTags.Add(Place(2, 1, "CONTROLLER"));
    M.Add(std::move(Sprite));
    auto Exports = std::make_unique<TSWFExportAssets>();
    Exports->Assets.Add("Missing", 77);
    Exports->Assets.Add("First", 1);
    M.Add(std::move(Exports));
    M.Add(Place(3, 1, "holder"));
    M.Add(std::make_unique<TSWFEnd>());
    TSWFStreamReader R;
    Load(R, M.File());
    auto IDOf = [](TSWFObject* O) {
        uint16_t ID = 0;
        if (O) O->VisitDefinedIDs([&](uint16_t& V) { ID = V; });
        return ID;
    };
    // A name given to a placement, inside a sprite or at top level, leads to the definition of the
    // placed character, and an export name leads to its ID. An exported ID with no definition
    // gives null, and names must match in case.
    EXPECT_EQ(IDOf(R.FindObjectByName("CONTROLLER")), 2);
    EXPECT_EQ(IDOf(R.FindObjectByName("First")), 1);
    EXPECT_EQ(IDOf(R.FindObjectByName("holder")), 3);
    EXPECT_EQ(R.FindObjectByName("Missing"), nullptr);
    EXPECT_EQ(R.FindObjectByName("controller"), nullptr);
    // Gives the position in TagList of the tag that defines the ID, so bitmap 2, the second tag,
    // is at 1. An ID that no tag defines gives -1.
    EXPECT_EQ(R.FindIndexByID(2), 1);
    EXPECT_EQ(R.FindIndexByID(9), -1);
}

TEST(Reader, DeletesANamedObjectAndItsDefinition) {
    TMovieBytes M;
    M.Add(Bitmap(1));
    auto Sprite = std::make_unique<TSWFDefineSprite>();
    Sprite->SpriteID = 5;
    M.Add(std::move(Sprite));
    M.Add(Place(1, 1, "picture"));
    M.Add(Place(5, 2, "ScriptContainer"));
    M.Add(std::make_unique<TSWFShowFrame>());
    M.Add(std::make_unique<TSWFEnd>());
    TSWFStreamReader R;
    Load(R, M.File());
    R.DeleteByName(true, true, "ScriptContainer");
    std::vector<uint16_t> Codes;
    for (const auto& T : R.TagList) Codes.push_back(T->TagID);
    // The ScriptContainer placement and sprite 5 are both gone. The bitmap, the picture placement,
    // ShowFrame and End remain in their order.
    EXPECT_EQ(Codes, (std::vector<uint16_t>{20, 26, 1, 0}));
    EXPECT_EQ(dynamic_cast<TSWFPlaceObject2*>(R.TagInfo(1).SWFObject)->Name(), "picture");
    // A placement without a definition is a clear error.
    TMovieBytes N;
    N.Add(Place(9, 1, "orphan"));
    TSWFStreamReader O;
    Load(O, N.File());
    EXPECT_THROW(O.DeleteByName(true, true, "orphan"), ESWFError);
}

TEST(Reader, RenumbersCharactersAndTheirReferences) {
    TMovieBytes M;
    M.Add(Bitmap(1));
    M.Add(Bitmap(3));
    auto Sprite = std::make_unique<TSWFDefineSprite>();
    Sprite->SpriteID = 7;
    Sprite->ControlTags.Add(Place(3, 1));
    M.Add(std::move(Sprite));
    M.Add(Place(7, 1));
    M.Add(Place(7, 2));
    M.Add(Place(42, 3));  // not defined here: left alone
    auto Exports = std::make_unique<TSWFExportAssets>();
    Exports->Assets.Add("Sprite", 7);
    M.Add(std::move(Exports));
    M.Add(std::make_unique<TSWFEnd>());
    TSWFStreamReader R;
    Load(R, M.File());
    // New IDs follow the tag order from 2000: bitmap 1 becomes 2000, bitmap 3 becomes 2001 and
    // sprite 7 becomes 2002. The result is the next free ID, 2003.
    EXPECT_EQ(R.RenumberIDs(2000), 2003);
    auto PlacedID = [&](size_t i) {
        return dynamic_cast<TSWFPlaceObject2*>(R.TagInfo(i).SWFObject)->CharacterID();
    };
    EXPECT_EQ(PlacedID(3), 2002);
    EXPECT_EQ(PlacedID(4), 2002);
    EXPECT_EQ(PlacedID(5), 42);
    auto* S = dynamic_cast<TSWFDefineSprite*>(R.TagInfo(2).SWFObject);
    EXPECT_EQ(S->SpriteID, 2002);
    EXPECT_EQ(dynamic_cast<TSWFPlaceObject2*>(S->ControlTags[0])->CharacterID(), 2001);
    EXPECT_EQ(dynamic_cast<TSWFExportAssets*>(R.TagInfo(6).SWFObject)->Assets.Entries[0].ID, 2002);
    // A refused character keeps its ID.
    TSWFStreamReader Q;
    Load(Q, M.File());
    // Refusing the sprite (tag code 39) keeps its ID 7, so only the bitmaps take 100 and 101, and
    // the next ID is 102.
    Q.OnRenumber = [](TSWFObject& O, bool& Change) { Change = O.TagID != 39; };
    EXPECT_EQ(Q.RenumberIDs(100), 102);
    EXPECT_EQ(dynamic_cast<TSWFPlaceObject2*>(Q.TagInfo(3).SWFObject)->CharacterID(), 7);
}

TEST(Reader, MovesDefinitionsToAnEarlierFrame) {
    TMovieBytes M;
    M.Add(std::make_unique<TSWFShowFrame>());
    M.Add(Place(1, 1));
    M.Add(Bitmap(1));
    M.Add(std::make_unique<TSWFShowFrame>());
    M.Add(Bitmap(2));
    M.Add(std::make_unique<TSWFShowFrame>());
    M.Add(std::make_unique<TSWFEnd>());
    M.FrameCount = 3;
    TSWFStreamReader R;
    Load(R, M.File());
    R.MoveDefinitions(0, 2, -1);
    std::vector<uint16_t> Codes;
    for (const auto& T : R.TagList) Codes.push_back(T->TagID);
    // Both bitmaps, from frames 2 and 3, now stand before the first ShowFrame in their old order,
    // ahead of the placement of character 1.
    EXPECT_EQ(Codes, (std::vector<uint16_t>{20, 20, 1, 26, 1, 1, 0}));
}
