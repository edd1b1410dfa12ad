// A Windows metafile as the records of an enhanced metafile (EMF): EMF files as they are once every record's
// size is checked, WMF files converted record by record. Every field of a record is read through checked
// accessors, so no record can make a reader look past its own bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "BitsEngine.h"

// EMF record types.
namespace emr {
enum : uint32_t {
    HEADER = 1,
    POLYBEZIER = 2,
    POLYGON = 3,
    POLYLINE = 4,
    POLYBEZIERTO = 5,
    POLYLINETO = 6,
    POLYPOLYLINE = 7,
    POLYPOLYGON = 8,
    SETWINDOWEXTEX = 9,
    SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12,
    SETBRUSHORGEX = 13,
    EOF_ = 14,
    SETPIXELV = 15,
    SETMAPPERFLAGS = 16,
    SETMAPMODE = 17,
    SETBKMODE = 18,
    SETPOLYFILLMODE = 19,
    SETROP2 = 20,
    SETSTRETCHBLTMODE = 21,
    SETTEXTALIGN = 22,
    SETTEXTCOLOR = 24,
    SETBKCOLOR = 25,
    OFFSETCLIPRGN = 26,
    MOVETOEX = 27,
    SETMETARGN = 28,
    EXCLUDECLIPRECT = 29,
    INTERSECTCLIPRECT = 30,
    SCALEVIEWPORTEXTEX = 31,
    SCALEWINDOWEXTEX = 32,
    SAVEDC = 33,
    RESTOREDC = 34,
    SETWORLDTRANSFORM = 35,
    MODIFYWORLDTRANSFORM = 36,
    SELECTOBJECT = 37,
    CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40,
    ANGLEARC = 41,
    ELLIPSE = 42,
    RECTANGLE = 43,
    ROUNDRECT = 44,
    ARC = 45,
    CHORD = 46,
    PIE = 47,
    SELECTPALETTE = 48,
    CREATEPALETTE = 49,
    LINETO = 54,
    ARCTO = 55,
    POLYDRAW = 56,
    SETARCDIRECTION = 57,
    SETMITERLIMIT = 58,
    BEGINPATH = 59,
    ENDPATH = 60,
    CLOSEFIGURE = 61,
    FILLPATH = 62,
    STROKEANDFILLPATH = 63,
    STROKEPATH = 64,
    FLATTENPATH = 65,
    WIDENPATH = 66,
    SELECTCLIPPATH = 67,
    ABORTPATH = 68,
    GDICOMMENT = 70,
    FILLRGN = 71,
    FRAMERGN = 72,
    INVERTRGN = 73,
    PAINTRGN = 74,
    EXTSELECTCLIPRGN = 75,
    BITBLT = 76,
    STRETCHBLT = 77,
    MASKBLT = 78,
    PLGBLT = 79,
    SETDIBITSTODEVICE = 80,
    STRETCHDIBITS = 81,
    EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTA = 83,
    EXTTEXTOUTW = 84,
    POLYBEZIER16 = 85,
    POLYGON16 = 86,
    POLYLINE16 = 87,
    POLYBEZIERTO16 = 88,
    POLYLINETO16 = 89,
    POLYPOLYLINE16 = 90,
    POLYPOLYGON16 = 91,
    POLYDRAW16 = 92,
    CREATEMONOBRUSH = 93,
    CREATEDIBPATTERNBRUSHPT = 94,
    EXTCREATEPEN = 95,
    SMALLTEXTOUT = 108,
    ALPHABLEND = 114,
    TRANSPARENTBLT = 116,
    GRADIENTFILL = 118,
    // WMF state that EMF has no record for, numbered beyond EMF's own types: the converter writes it, the
    // player keeps it.
    WMF_SETTEXTCHAREXTRA = 0x7F000108,
};
}  // namespace emr

// A field read past the end of its record.
class EMFRecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One record: its type and its bytes, the 8-byte type and size included. Offsets count from the record's
// start, as the format's own offsets do.
class TMFRecord {
  public:
    TMFRecord(uint32_t Type, const uint8_t* Data, uint32_t Size) : Type(Type), Data_(Data), Size_(Size) {}
    uint32_t Type;
    uint32_t Size() const { return Size_; }
    bool Has(uint64_t Offset, uint64_t Count) const { return Offset <= Size_ && Count <= Size_ - Offset; }
    // Raise EMFRecordError past the record's end.
    const uint8_t* Bytes(uint64_t Offset, uint64_t Count) const;
    uint8_t U8(uint64_t Offset) const { return *Bytes(Offset, 1); }
    uint16_t U16(uint64_t Offset) const;
    int16_t I16(uint64_t Offset) const { return static_cast<int16_t>(U16(Offset)); }
    uint32_t U32(uint64_t Offset) const;
    int32_t I32(uint64_t Offset) const { return static_cast<int32_t>(U32(Offset)); }
    float F32(uint64_t Offset) const;

  private:
    const uint8_t* Data_;
    uint32_t Size_;
};

struct TMFHeader {
    TRect Bounds;  // device units, inclusive
    TRect Frame;   // 0.01 mm, inclusive
    int32_t DevicePixelsX = 0, DevicePixelsY = 0;
    int32_t DeviceMillimetersX = 0, DeviceMillimetersY = 0;
    uint16_t Handles = 0;
};

class TMetafile {
  public:
    // Raises ESWFError naming the file when it cannot be read or is no metafile; a damaged file keeps the
    // records read up to the damage, and Damage() tells where it is.
    void LoadFromFile(const std::string& FileName);
    void LoadFromBytes(std::vector<uint8_t> Bytes, const std::string& Name);

    const std::string& Name() const { return Name_; }
    bool IsWMF() const { return WMF_; }
    // The file carries EMF+ records in comments: they are drawn when the EMF+ header says that the plain
    // records are no copy of the drawing, the plain records otherwise.
    bool DualEMFPlus() const { return DualEMFPlus_; }
    const TMFHeader& Header() const { return Header_; }
    const std::vector<TMFRecord>& Records() const { return Records_; }
    // Where the file is damaged, as a clause ("record 3, at byte 120, has a size of 0 bytes"): the first
    // record that does not fit, or the end of a file that stops before its end record. Empty when whole.
    const std::string& Damage() const { return Damage_; }

    // The picture frame in device units, which the records' coordinates are mapped to.
    double FrameLeft() const { return FrameLeft_; }
    double FrameTop() const { return FrameTop_; }
    double FrameWidth() const { return FrameWidth_; }
    double FrameHeight() const { return FrameHeight_; }
    // The drawing's own size in pixels of 96 to the inch.
    int32_t Width() const { return Width_; }
    int32_t Height() const { return Height_; }

  private:
    void ReadEMF();
    void ReadWMF();
    void SetFrame();
    [[noreturn]] void Fail(const std::string& Why) const;

    // Record (counted from 1) at byte At claims Size bytes of the Left that remain.
    void SetDamage(size_t Record, size_t At, uint64_t Size, size_t Left);

    std::string Name_;
    std::string Damage_;
    std::vector<uint8_t> Source_;  // the file
    std::vector<uint8_t> Bytes_;   // the EMF records: the file itself, or converted from a WMF
    std::vector<TMFRecord> Records_;
    TMFHeader Header_;
    bool WMF_ = false;
    bool DualEMFPlus_ = false;
    double FrameLeft_ = 0, FrameTop_ = 0, FrameWidth_ = 1, FrameHeight_ = 1;
    int32_t Width_ = 1, Height_ = 1;
};

// The size of the BITMAPINFO (header, masks and colour table) at Data, or 0 when it is not a bitmap header
// that fits in Size bytes.
size_t BitmapInfoSize(const uint8_t* Data, size_t Size);
