// Picture and sound tags written straight into a memory body must come out exactly as tags framed through
// their own buffer (a file target takes that path).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "SWFTags.h"
#include "Stream.h"

namespace {

// Writes Tag after three filler bytes, so that its header starts at a nonzero offset. The tag goes
// either into a memory stream or into a temporary file that is read back afterwards.
std::vector<uint8_t> Framed(TSWFObject& Tag, bool ToMemory) {
    const uint8_t Before[3] = {1, 2, 3};
    if (ToMemory) {
        TMemoryStream S;
        S.Write(Before, sizeof Before);
        TBitsEngine BE(S);
        Tag.WriteToStream(BE);
        return S.Bytes();
    }
    const std::string Path = (std::filesystem::temp_directory_path() / "pictavo-framing.bin").string();
    {
        TFileStream F(Path, TFileStream::Mode::Create);
        F.Write(Before, sizeof Before);
        TBitsEngine BE(F);
        Tag.WriteToStream(BE);
    }
    TMemoryStream S;
    S.LoadFromFile(Path);
    std::filesystem::remove(Path);
    return S.Bytes();
}

TEST(Framing, InPlaceBodiesEqualBufferedBodies) {
    struct Case {
        const char* Name;
        size_t DataSize;
        std::function<std::unique_ptr<TSWFDataObject>()> Make;
        // 2 for a short tag header, 6 for a long one, whose 6-bit length field holds 63 and is
        // followed by a 32-bit length.
        size_t HeaderSize;
    };
    auto Sound = [] {
        auto T = std::make_unique<TSWFDefineSound>();
        T->SoundID = 7;
        T->SoundFormat = 1;
        T->SoundSampleCount = 1234;
        return T;
    };
    auto JPEG3 = [] {
        auto T = std::make_unique<TSWFDefineBitsJPEG3>();
        T->CharacterID = 9;
        const uint8_t Alpha[5] = {0x78, 0x9C, 3, 0, 0};
        T->AlphaData().Write(Alpha, sizeof Alpha);
        return T;
    };
    auto Lossless = [] {
        auto T = std::make_unique<TSWFDefineBitsLossless>();
        T->BitmapWidth = T->BitmapHeight = 2;
        return T;
    };
    // Body sizes straddle the short header's limit and the 16-bit range (70000). The lossless tag
    // keeps the long header even with a 4-byte body.
    const Case Cases[] = {
        {"short sound", 10, Sound, 2},
        {"long sound", 200, Sound, 6},
        {"empty sound", 0, Sound, 2},
        {"jpeg3", 100, JPEG3, 6},
        {"lossless, always long", 4, Lossless, 6},
        {"big sound", 70000, Sound, 6},
    };
    for (const Case& C : Cases) {
        auto Tag = C.Make();
        for (size_t i = 0; i < C.DataSize; ++i) {
            const uint8_t Byte = static_cast<uint8_t>(i * 7);
            Tag->Data().Write(&Byte, 1);
        }
        const std::vector<uint8_t> Memory = Framed(*Tag, true), File = Framed(*Tag, false);
        EXPECT_EQ(Memory, File) << C.Name;
        EXPECT_EQ(Memory.size(), 3 + C.HeaderSize + static_cast<size_t>(Tag->BodySize)) << C.Name;
        // The first header word, read low byte first, is the tag code shifted left by 6 bits. Its
        // low 6 bits hold the length, or 63 for a long header.
        EXPECT_EQ(Memory[3] | Memory[4] << 8, Tag->TagID << 6 | (C.HeaderSize == 6 ? 63 : Tag->BodySize))
            << C.Name;
    }
}

}  // namespace
