// Damaged and hostile metafiles: cut short, mutated, or made to lie (record sizes past the end, counts in the
// billions, handles out of range, a singular world transform, a path never ended, a font name of 500 bytes).
// Each one is read and drawn by both outputs without a crash, without hanging, and without taking more memory
// than such a small file can need; a file that is no metafile gives a message naming it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>

#include "FlashCanvas.h"
#include "MetafileFixtures.h"
#include "MetafilePainter.h"

// What this test program holds through operator new, and the most it held since the meter was reset.
namespace {
// Held counts the bytes this program holds through operator new, measured with malloc_usable_size,
// so a block counts its usable size rather than the size asked for; Peak only rises, and only in
// Take.
std::atomic<int64_t> Held{0}, Peak{0};

void* Take(size_t Size) {
    // A request of zero still takes one byte, so each new returns its own pointer; a failed malloc
    // throws std::bad_alloc as operator new must.
    void* P = std::malloc(Size ? Size : 1);
    if (!P) throw std::bad_alloc();
    const int64_t Now = Held += static_cast<int64_t>(malloc_usable_size(P));
    // Raises Peak to Now unless it already stands at or above Now; a failed compare_exchange_weak
    // reloads Old, so the loop ends once Peak is at least Now.
    for (int64_t Old = Peak.load(); Now > Old && !Peak.compare_exchange_weak(Old, Now);) {
    }
    return P;
}

void Give(void* P) noexcept {
    if (!P) return;
    // Subtracts the same usable size Take added for this block, so Held returns to its earlier
    // value once every block taken since then is freed.
    Held -= static_cast<int64_t>(malloc_usable_size(P));
    std::free(P);
}
}  // namespace

// Replacing the global forms sends every plain and array allocation through the meter; the sized
// deletes ignore the size and count with malloc_usable_size, matching Take.
void* operator new(size_t Size) {
    return Take(Size);
}
void* operator new[](size_t Size) {
    return Take(Size);
}
void operator delete(void* P) noexcept {
    Give(P);
}
void operator delete[](void* P) noexcept {
    Give(P);
}
void operator delete(void* P, size_t) noexcept {
    Give(P);
}
void operator delete[](void* P, size_t) noexcept {
    Give(P);
}

namespace {

namespace fs = std::filesystem;

// Reads the bytes and draws them through the vector canvas and the picture output; returns the most memory
// held above what was held before.
int64_t DrawBoth(const std::vector<uint8_t>& Bytes) {
    const int64_t Before = Held.load();
    // Resetting Peak to the current Held makes the result only the growth during this call: with 1
    // MiB held before and a peak of 3 MiB while drawing, it returns 2 MiB.
    Peak = Before;
    {
        // The metafile lives in this inner scope and is destroyed before the final read; that
        // cannot lower the result because Peak never falls.
        TMetafile M;
        try {
            // A load failure must be an ESWFError whose message contains the name given here; any
            // other exception leaves the test.
            M.LoadFromBytes(Bytes, "hostile.emf");
        } catch (const ESWFError& E) {
            EXPECT_NE(std::string(E.what()).find("hostile.emf"), std::string::npos) << E.what();
            // Nothing is drawn when the bytes do not load.
            return Peak - Before;
        }
        DrawWithBothOutputs(M);
    }
    return Peak - Before;
}

std::vector<std::vector<uint8_t>> CorpusDrawings() {
    std::vector<std::vector<uint8_t>> Out;
    const fs::path Dir = fs::path(PICTAVO_CORPUS_DIR).parent_path() / "metafiles" / "files";
    std::error_code Error;
    // The error_code form gives an empty list when the folder is missing, which the second test
    // turns into a failure.
    for (const auto& Entry : fs::directory_iterator(Dir, Error)) {
        if (Entry.file_size() > 20000) continue;  // the small ones suffice for cutting and mutating
        std::ifstream In(Entry.path(), std::ios::binary);
        Out.emplace_back(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    return Out;
}

// Little-endian 32-bit value at At.
void Set32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    // The low byte goes first, so 0x7FFFFFF0 is written as F0 FF FF 7F; At + 4 must not pass the
    // end of B.
    for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

TEST(MetafileMutationTest, HostileRecordsAreSkippedWithinSmallMemory) {
    const std::u16string LongName(250, u'X');  // 500 bytes, no terminating zero
    std::vector<uint8_t> NameBytes;
    // Each char16_t becomes its low byte and a zero, as UTF-16LE: 'X' gives 58 00.
    for (char16_t C : LongName) NameBytes.push_back(static_cast<uint8_t>(C)), NameBytes.push_back(0);
    // Handle 1, then a LOGFONT of height -20 and weight 400, then the name.
    std::vector<uint8_t> Font(32 + NameBytes.size(), 0);
    Font[0] = 1;
    // 0xFFFFFFEC, stored low byte first, is -20 in two's complement.
    Font[4] = 0xEC, Font[5] = Font[6] = Font[7] = 0xFF;
    // 0x90 + 1 * 256 = 400, the weight, 16 bytes into the LOGFONT after the 4-byte handle.
    Font[20] = 0x90, Font[21] = 1;
    // The name starts at 32: 4 bytes of handle and 28 of LOGFONT fields before it.
    std::copy(NameBytes.begin(), NameBytes.end(), Font.begin() + 32);

    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    } Cases[] = {
        {"a record size past the end", [] {
             auto B = RedRectangleEMF();
             // Writes near 2 GB into the size field 4 bytes into the record at offset 88, far past
             // the file's end.
             Set32(B, 88 + 4, 0x7FFFFFF0);
             return B;
         }()},
        {"a polygon of four billion points", TEMFFile().Record(emr::POLYGON16, {0, 0, 10, 10, 0xFFFFFFFF, 5, 5}).Finish()},
        {"polygons counted in the billions",
         TEMFFile().Record(emr::POLYPOLYGON16, {0, 0, 10, 10, 0x40000000, 0x40000000, 3, 0, 0}).Finish()},
        {"a text of four billion characters",
         TEMFFile().Raw(emr::EXTTEXTOUTW, std::vector<uint8_t>(80, 0xFF)).Finish()},
        {"a clip region of a billion rectangles",
         TEMFFile().Record(emr::EXTSELECTCLIPRGN, {48, 5, 32, 1, 0x40000000, 0, 0, 0, 0, 0, 1, 1, 5, 5}).Finish()},
        {"a gradient of a billion vertices", TEMFFile().Record(emr::GRADIENTFILL, {0, 0, 9, 9, 0x40000000, 1, 0}).Finish()},
        {"handles out of range", TEMFFile(100, 100, 4)
                                     .Pen(0xFFFFFFF0, 1, 3, 0xFF)
                                     .Brush(70000, 0, 0xFF)
                                     .Select(0x7FFFFFFF)
                                     .Select(0x80001234)
                                     .Record(emr::DELETEOBJECT, {0xFFFFFFFF})
                                     .Rectangle(1, 1, 50, 50)
                                     .Finish()},
        {"a singular world transform", TEMFFile()
                                           .Record(emr::SETWORLDTRANSFORM, {0, 0, 0, 0, 0, 0})
                                           .Record(emr::MODIFYWORLDTRANSFORM, {0, 0, 0, 0, 0, 0, 2})
                                           .Record(emr::SETWORLDTRANSFORM, {0x7F7FFFFF, 0, 0, 0x7F7FFFFF, 0, 0})
                                           .Rectangle(1, 1, 50, 50)
                                           .Finish()},
        {"a path never ended", TEMFFile()
                                   .Record(emr::BEGINPATH)
                                   .Polyline16({{0, 0}, {50, 50}, {0, 50}}, emr::POLYLINETO16)
                                   .Record(emr::FILLPATH, {0, 0, 0, 0})
                                   .Record(emr::SELECTCLIPPATH, {1})
                                   .Finish()},
        {"a font name of 500 bytes", [&] {
             TEMFFile F;
             // Select(1) picks the handle written into Font[0], so the text is drawn with the
             // 500-byte name.
             F.Raw(emr::EXTCREATEFONTINDIRECTW, Font).Select(1).Text(5, 5, u"Hi");
             return F.Finish();
         }()},
        {"extents of zero and of billions", TEMFFile()
                                                .Record(emr::SETMAPMODE, {8})
                                                .Record(emr::SETWINDOWEXTEX, {0, 0})
                                                .Record(emr::SETWINDOWEXTEX, {1, 1})
                                                .Record(emr::SETVIEWPORTEXTEX, {0x7FFFFFFF, 0x7FFFFFFF})
                                                .Pen(1, 0, 0x7FFFFFFF, 0)
                                                .Select(1)
                                                .Rectangle(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF)
                                                .Record(emr::ELLIPSE, {-0x7FFFFFFF, 0, 0x7FFFFFFF, 1})
                                                .Record(emr::ANGLEARC, {0, 0, 0xFFFFFFFF, 0, 0x7F7FFFFF})
                                                .Finish()},
        {"states saved ten thousand times", [] {
             TEMFFile F;
             // Each round saves the state and narrows the clip, giving 10000 nested states with
             // left edges cycling through 0 to 49.
             for (int i = 0; i < 10000; ++i) F.Record(emr::SAVEDC).Record(emr::INTERSECTCLIPRECT, {i % 50, 0, 99, 99});
             // The first two restores name levels past the 10000 saved; -5000 falls within them.
             F.Record(emr::RESTOREDC, {-1000000}).Record(emr::RESTOREDC, {0x7FFFFFFF}).Record(emr::RESTOREDC, {-5000});
             return F.Rectangle(0, 0, 10, 10).Finish();
         }()},
        {"a bitmap of 100000 x 100000 pixels",
         TEMFFile()
             .Record(emr::STRETCHDIBITS, {0, 0, 9, 9, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0x00CC0020, 10,
                                          10, 40, 100000, 100000, 0x00080001, 1, 4, 0, 0, 0, 0, 0x00010000})
             .Finish()},
        {"no metafile at all", std::vector<uint8_t>(64, 0x41)},
        {"a WMF with a 500-byte font name and a polygon of 32767 points", [] {
             std::vector<uint8_t> Params(18 + 500, 'Y');
             for (int i = 0; i < 18; ++i) Params[i] = 0;
             // The first 18 bytes are zero except EC FF, -20 as a 16-bit height; the 500 bytes of
             // 'Y' after them have no terminating zero.
             Params[0] = 0xEC, Params[1] = 0xFF;
             return TWMFFile(100, 100, 96)
                 .Raw(0x02FB, Params)
                 .Record(0x012D, {0})
                 .Record(0x0A32, {5, 5, 3, 0, 'a' | 'b' << 8, 'c'})
                 .Record(0x0324, {32767, 1, 1, 5, 5})
                 .Record(0x012D, {30000})
                 .Record(0x01F0, {30000})
                 .Finish();
         }()},
    };
    for (const Case& C : Cases) {
        // Names the case in any failure inside this round.
        SCOPED_TRACE(C.What);
        // 8 << 20 is 8 MiB, the growth allowed while one hostile file is read and drawn.
        EXPECT_LT(DrawBoth(C.Bytes), 8 << 20);
    }
}

TEST(MetafileMutationTest, CutAndMutatedDrawingsNeverCrash) {
    const auto Drawings = CorpusDrawings();
    ASSERT_FALSE(Drawings.empty()) << "the metafiles beside the clone";
    // A fixed seed gives the same sequence of values on every run, so a failure can be repeated.
    std::mt19937 Random(20240611);
    // Cuts step by 1 + Length / 16: every length up to 17, then ever wider gaps, so 16 goes to 18,
    // and 1600 goes to 1701.
    for (const auto& Drawing : Drawings) {
        // Cut at many lengths, the first records' edges among them.
        for (size_t Length = 0; Length < Drawing.size(); Length += 1 + Length / 16)
            DrawBoth(
                std::vector<uint8_t>(Drawing.begin(), Drawing.begin() + static_cast<std::ptrdiff_t>(Length)));
        // A few bytes changed at random, many times over.
        for (int Round = 0; Round < 150; ++Round) {
            // Each round starts from the untouched drawing, so its changes never pile onto earlier
            // rounds'.
            std::vector<uint8_t> Bytes = Drawing;
            // Rounds cycle through 1 to 8 changed bytes.
            const int Changes = 1 + Round % 8;
            for (int i = 0; i < Changes; ++i) {
                const size_t At = Random() % Bytes.size();
                // Every third round writes 0xFF, which turns sizes and counts into huge values;
                // the other rounds write random bytes.
                Bytes[At] = Round % 3 == 0 ? 0xFF : static_cast<uint8_t>(Random());
            }
            // The result is ignored: this test asks only that reading and drawing end without a
            // crash.
            DrawBoth(Bytes);
        }
    }
}

}  // namespace
