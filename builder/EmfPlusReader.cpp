/*
 * Splits the data of each GDI comment that starts with the EMF+ mark into EMF+ records, stopping
 * at the first record whose size does not fit what is left of the comment. Add notes the header's
 * dual flag and resolution. It also joins object records marked as continued into one buffer held
 * by the reader and keeps them as one record. An unfinished object is dropped when another object
 * record breaks its run of parts.
 */
#include "EmfPlusReader.h"

#include <cstring>

namespace {

constexpr uint32_t EMFPlusMark = 0x2B464D45;  // "EMF+"
constexpr uint16_t Continued = 0x8000;        // an object record whose object goes on in the next record

uint16_t Get16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}
uint32_t Get32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
           static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
void Put32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = static_cast<uint8_t>(V >> (8 * i));
}

}  // namespace

TEmfPlusReader::TEmfPlusReader(const TMetafile& File) {
    for (const TMFRecord& R : File.Records()) {
        if (R.Type != emr::GDICOMMENT || !R.Has(12, 4) || R.U32(12) != EMFPlusMark) continue;
        // The comment's data: its size, then "EMF+" and the records.
        const uint64_t DataSize = R.U32(8);
        // The end is clipped to the record's own size, so a stated data size larger than the
        // comment cannot carry the scan past it.
        const uint64_t End = std::min<uint64_t>(R.Size(), 12 + DataSize);
        uint64_t At = 16;
        while (At + 12 <= End) {
            const uint8_t* P = R.Bytes(At, 12);
            const uint32_t Size = Get32(P + 4);
            // A size under 12, not a multiple of 4, or past the end leaves the next offset
            // unknown, so the rest of that comment is skipped.
            if (Size < 12 || Size % 4 != 0 || Size > End - At) break;
            Add(P, Size);
            At += Size;
        }
    }
}

void TEmfPlusReader::Add(const uint8_t* P, uint32_t Size) {
    const uint16_t Type = Get16(P), Flags = Get16(P + 2);
    // The stated data size is clipped to what the record's size leaves after its 12-byte header.
    const uint32_t DataSize = std::min(Get32(P + 8), Size - 12);
    if (Type == emfplus::Header) {
        Found_ = true;
        Dual_ = (Flags & 1) != 0;
        if (DataSize >= 16) {
            const int32_t X = static_cast<int32_t>(Get32(P + 20)), Y = static_cast<int32_t>(Get32(P + 24));
            // Values outside 1 to 99999 keep the default of 96.
            if (X > 0 && X < 100000) DpiX_ = X;
            if (Y > 0 && Y < 100000) DpiY_ = Y;
        }
    }
    if (Type == emfplus::Object && (Flags & Continued)) {
        // Each part starts with the whole object's size, then its share of the bytes.
        if (DataSize < 4) return;
        const uint32_t Total = Get32(P + 12);
        // The stored flags have the continued bit cleared, so a part whose other flag bits differ
        // starts a new object and the unfinished one is abandoned.
        if (!Joining_ || Get16(Joining_->data() + 2) != (Flags & ~Continued)) {
            Joining_ = nullptr;
            if (Total > MaxObjectSize) return;
            Joined_.push_back(std::make_unique<std::vector<uint8_t>>(12));
            Joining_ = Joined_.back().get();
            uint8_t* H = Joining_->data();
            H[0] = static_cast<uint8_t>(Type), H[1] = static_cast<uint8_t>(Type >> 8);
            H[2] = static_cast<uint8_t>(Flags), H[3] = static_cast<uint8_t>((Flags & ~Continued) >> 8);
            JoiningTotal_ = Total;
        }
        // The part is cut to what the object still lacks: with a total of 100 and 60 bytes joined,
        // at most 40 bytes are taken.
        const uint32_t Room = JoiningTotal_ - static_cast<uint32_t>(Joining_->size() - 12);
        const uint32_t Part = std::min(DataSize - 4, Room);
        Joining_->insert(Joining_->end(), P + 16, P + 16 + Part);
        if (Joining_->size() - 12 < JoiningTotal_) return;
        // Whole: a record of its own.
        std::vector<uint8_t>& B = *Joining_;
        Joining_ = nullptr;
        // The joined header gets the new size and data size, so it reads like a record given
        // whole.
        Put32(B.data() + 4, static_cast<uint32_t>(B.size()));
        Put32(B.data() + 8, static_cast<uint32_t>(B.size() - 12));
        Records_.push_back({Type, static_cast<uint16_t>(Flags & ~Continued),
                            TMFRecord(Type, B.data(), static_cast<uint32_t>(B.size()))});
        return;
    }
    if (Joining_ && Type == emfplus::Object) Joining_ = nullptr;  // an object cut short is left out
    Records_.push_back({Type, Flags, TMFRecord(Type, P, 12 + DataSize)});
}
