// The EMF+ records that an enhanced metafile carries in its comments, each checked to lie inside its comment:
// the drawing of files written by GDI+ (office documents of the last fifteen years), which hold plain
// records only as a copy (dual files) or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Metafile.h"

namespace emfplus {
enum : uint16_t {
    Header = 0x4001,
    EndOfFile = 0x4002,
    Object = 0x4008,
    Clear = 0x4009,
    FillRects = 0x400A,
    DrawRects = 0x400B,
    FillPolygon = 0x400C,
    DrawLines = 0x400D,
    FillEllipse = 0x400E,
    DrawEllipse = 0x400F,
    FillPie = 0x4010,
    DrawPie = 0x4011,
    DrawArc = 0x4012,
    FillRegion = 0x4013,
    FillPath = 0x4014,
    DrawPath = 0x4015,
    FillClosedCurve = 0x4016,
    DrawClosedCurve = 0x4017,
    DrawCurve = 0x4018,
    DrawBeziers = 0x4019,
    DrawImage = 0x401A,
    DrawImagePoints = 0x401B,
    DrawString = 0x401C,
    Save = 0x4025,
    Restore = 0x4026,
    BeginContainer = 0x4027,
    BeginContainerNoParams = 0x4028,
    EndContainer = 0x4029,
    SetWorldTransform = 0x402A,
    ResetWorldTransform = 0x402B,
    MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D,
    ScaleWorldTransform = 0x402E,
    RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030,
    ResetClip = 0x4031,
    SetClipRect = 0x4032,
    SetClipPath = 0x4033,
    SetClipRegion = 0x4034,
    OffsetClip = 0x4035,
    DrawDriverString = 0x4036,
};
}  // namespace emfplus

// One EMF+ record: its type, its flags, and its bytes with the 12-byte header (type, flags, size, data size)
// first, so that the data starts at offset 12.
struct TEmfPlusRecord {
    uint16_t Type = 0;
    uint16_t Flags = 0;
    TMFRecord Body{0, nullptr, 0};
};

class TEmfPlusReader {
  public:
    explicit TEmfPlusReader(const TMetafile& File);
    TEmfPlusReader(const TEmfPlusReader&) = delete;
    TEmfPlusReader& operator=(const TEmfPlusReader&) = delete;

    // The file has an EMF+ header.
    bool Found() const { return Found_; }
    // Its plain records draw the same on their own (the header says so).
    bool Dual() const { return Dual_; }
    // Pixels to the inch of the device the records were made for.
    double DpiX() const { return DpiX_; }
    double DpiY() const { return DpiY_; }
    // The records in order; an object given in several parts (a large picture) is one record.
    const std::vector<TEmfPlusRecord>& Records() const { return Records_; }

    // Objects given in parts are joined up to this size; larger ones are left out.
    static constexpr uint32_t MaxObjectSize = 64u << 20;

  private:
    void Add(const uint8_t* Data, uint32_t Size);

    bool Found_ = false, Dual_ = false;
    double DpiX_ = 96, DpiY_ = 96;
    std::vector<TEmfPlusRecord> Records_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> Joined_;  // bytes of the objects given in parts
    std::vector<uint8_t>* Joining_ = nullptr;                    // the object being joined
    uint32_t JoiningTotal_ = 0;
};
