// The template built into the programs: its three parts read back as SWF movies and meet what the engine
// relies on when it merges them.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "BitsEngine.h"
#include "SWFActions.h"
#include "SWFReader.h"
#include "SWFTags.h"
#include "ScriptListing.h"
#include "Stream.h"

const std::vector<uint8_t>& BuiltInTemplateResource();

namespace {

// Part Index (0 player, 1 preloader, 2 navigation bar) as a whole SWF file: a header, then the part's
// tag stream with its bytes complemented back.
std::unique_ptr<TSWFStreamReader> ReadPart(int Index) {
    const std::vector<uint8_t>& Resource = BuiltInTemplateResource();
    size_t At = 0, Length = 0;
    for (int I = 0; I <= Index; ++I) {
        At += Length;
        EXPECT_LE(At + 3, Resource.size());
        Length = Resource[At] | Resource[At + 1] << 8 | Resource[At + 2] << 16;
        At += 3;
    }
    EXPECT_LE(At + Length, Resource.size());
    TMemoryStream File;
    const uint8_t Start[] = {'F', 'W', 'S', 8, 0, 0, 0, 0};
    File.Write(Start, sizeof Start);
    TBitsEngine BE(File);
    BE.WriteRect(TRect{0, 0, 640 * 20, 480 * 20});
    const uint8_t RateAndCount[] = {0, 0, 0, 0};
    File.Write(RateAndCount, sizeof RateAndCount);
    for (size_t I = 0; I < Length; ++I) {
        const uint8_t Byte = static_cast<uint8_t>(~Resource[At + I]);
        File.Write(&Byte, 1);
    }
    File.SetPosition(0);
    auto Reader = std::make_unique<TSWFStreamReader>(File);
    Reader->ReadTags(true, true);
    EXPECT_TRUE(Reader->IsValid) << "part " << Index;
    return Reader;
}

TSWFPlaceObject2* Placement(TSWFTagInfo& Tag) {
    return Tag.TagID == 26 ? dynamic_cast<TSWFPlaceObject2*>(Tag.SWFObject) : nullptr;
}

// The first frame script of the sprite placed under Name, as a listing.
std::string ClipScript(TSWFStreamReader& Part, const std::string& Name) {
    auto* Sprite = dynamic_cast<TSWFDefineSprite*>(Part.FindObjectByName(Name));
    if (!Sprite) return "no sprite";
    for (const auto& Tag : Sprite->ControlTags)
        if (auto* D = dynamic_cast<TSWFDoAction*>(Tag.get()); D && D->TagID == 12)
            return Listing(D->Actions());
    return "no script";
}

TEST(BuiltInTemplate, PlayerKeepsItsIDsBelow1000AndLeavesDepth1000Free) {
    auto Player = ReadPart(0);
    bool Container = false;
    for (const auto& Tag : Player->TagList) {
        if (Tag->SWFObject) Tag->SWFObject->VisitDefinedIDs([](uint16_t& ID) { EXPECT_LT(ID, 1000); });
        if (TSWFPlaceObject2* P = Placement(*Tag)) {
            EXPECT_NE(P->Depth, 1000);
            Container |= P->HasName && P->Name() == "ScriptContainer";
        }
    }
    EXPECT_TRUE(Container);
}

// The preloader shows itself at depth 1 only, which the engine empties when the show begins, and its
// clip's script takes "color" from the engine. The bar's top-level objects are placed with PlaceObject2
// and never removed by depth, so that raising their depths keeps them together; its clip's script takes
// the bar's settings.
TEST(BuiltInTemplate, PreloaderAndNavigationBarClipsCarryTheirScripts) {
    struct Case {
        int Index;
        const char* Name;
        const char* Reads;  // a setting the script reads, among its constant pool
    };
    for (const Case& C : {Case{1, "PRELOADER", " color "}, Case{2, "CONTROLLER", " anchors "}}) {
        auto Part = ReadPart(C.Index);
        std::set<uint16_t> Depths;
        int Frames = 0;
        for (const auto& Tag : Part->TagList) {
            EXPECT_NE(Tag->TagID, 4) << C.Name << ": PlaceObject";
            EXPECT_NE(Tag->TagID, 70) << C.Name << ": PlaceObject3";
            EXPECT_NE(Tag->TagID, 5) << C.Name << ": RemoveObject";
            EXPECT_NE(Tag->TagID, 28) << C.Name << ": RemoveObject2";
            if (TSWFPlaceObject2* P = Placement(*Tag)) Depths.insert(P->Depth);
            Frames += Tag->TagID == 1;
        }
        EXPECT_EQ(Frames, 1) << C.Name;
        if (C.Index == 1) {
            EXPECT_EQ(Depths, std::set<uint16_t>{1});
        }
        const std::string Script = ClipScript(*Part, C.Name);
        EXPECT_NE(Script.find(C.Reads), std::string::npos) << C.Name << ": " << Script.substr(0, 200);
    }
}

}  // namespace
