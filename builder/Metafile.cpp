/*
 * Loads a metafile drawing from a file or a byte buffer and exposes it as enhanced-metafile
 * records, a header and a frame size. An enhanced metafile is walked in place, record by record. A
 * Windows metafile is first split into raw records and given a box from its placeable header, its
 * window records or what it draws. It is then rewritten, record by record, into a new enhanced
 * metafile through the converter and writer, and only the new bytes are kept. Damage inside the
 * records becomes a message rather than an exception, so what lies before it still loads; SetFrame
 * runs last and turns the header's frame or bounds into pixel sizes at 96 to the inch.
 */
#include "Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "FontEngine.h"
#include "SWFObject.h"

namespace {

constexpr uint32_t EMFSignature = 0x464D4520;  // " EMF"
// First four bytes of a placeable WMF header; when they match, ReadWMF reads a 22-byte header
// holding the box and the units per inch before the standard header.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr uint32_t EMFPlusMark = 0x2B464D45;  // "EMF+"
// Smallest EMF header ReadEMF accepts: the last fields it reads, the device size in millimetres,
// end at byte 88.
constexpr size_t EMFHeaderSize = 88;

// Little-endian reads; callers make sure the bytes exist before calling.
uint16_t Get16(const uint8_t* P) {
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}
uint32_t Get32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
           static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}

// Appends EMF records; each one is padded to a multiple of four bytes and its size filled in at the end.
class TEMFWriter {
  public:
    explicit TEMFWriter(std::vector<uint8_t>& Out) : Out_(Out) {}
    // Remembers where the record starts and writes its type and a zero size that End patches, so
    // each record needs exactly one Begin followed by one End; a second Begin before End would
    // lose the first record's start.
    void Begin(uint32_t Type) {
        Start_ = Out_.size();
        U32(Type);
        U32(0);
    }
    void U8(uint8_t V) { Out_.push_back(V); }
    void U16(uint16_t V) {
        U8(static_cast<uint8_t>(V));
        U8(static_cast<uint8_t>(V >> 8));
    }
    void U32(uint32_t V) {
        U16(static_cast<uint16_t>(V));
        U16(static_cast<uint16_t>(V >> 16));
    }
    void I32(int32_t V) { U32(static_cast<uint32_t>(V)); }
    void F32(float V) {
        uint32_t Bits;
        std::memcpy(&Bits, &V, 4);
        U32(Bits);
    }
    void Bytes(const uint8_t* P, size_t N) { Out_.insert(Out_.end(), P, P + N); }
    void Zeros(size_t N) { Out_.insert(Out_.end(), N, 0); }
    // Pads relative to the record's start, so records stay whole 32-bit words as the EMF reader in
    // ReadEMF requires.
    void Pad() {
        while ((Out_.size() - Start_) % 4) Out_.push_back(0);
    }
    // The record's offset in the output.
    size_t End() {
        // For example, Emit1 writes type, size and one value, so the size patched here is 12.
        Pad();
        const uint32_t Size = static_cast<uint32_t>(Out_.size() - Start_);
        for (int i = 0; i < 4; ++i) Out_[Start_ + 4 + i] = static_cast<uint8_t>(Size >> (8 * i));
        return Start_;
    }
    size_t Offset() const { return Out_.size() - Start_; }
    // Written left, top, right, bottom, the order of EMF rectangles.
    void Rect(int32_t L, int32_t T, int32_t R, int32_t B) { I32(L), I32(T), I32(R), I32(B); }

  private:
    // The caller's buffer; the writer appends to it and patches size fields in place, so the
    // buffer must outlive the writer.
    std::vector<uint8_t>& Out_;
    size_t Start_ = 0;
};

// One WMF record: its parameter words, read through checks.
class TWMFRecord {
  public:
    // Params points just past the six-byte record header and Words counts only the parameter
    // words.
    TWMFRecord(const uint8_t* Params, size_t Words, uint16_t Function)
        : Function(Function), P_(Params), Words_(Words) {}
    uint16_t Function;
    size_t Words() const { return Words_; }
    int16_t W(size_t i) const { return static_cast<int16_t>(U(i)); }
    uint16_t U(size_t i) const {
        // Every read is checked against the record's size; the EMFRecordError thrown here is
        // caught by ReadWMF and DrawnBox, which then drop the record.
        if (i >= Words_) throw EMFRecordError("parameter past the record's end");
        return Get16(P_ + 2 * i);
    }
    // Low word first: words 0x5678 and 0x1234 give 0x12345678.
    uint32_t D(size_t i) const { return U(i) | static_cast<uint32_t>(U(i + 1)) << 16; }
    // The bytes from parameter word i to the record's end.
    const uint8_t* From(size_t i) const {
        // i equal to Words_ is allowed and gives the end pointer, matching a BytesFrom of zero.
        if (i > Words_) throw EMFRecordError("parameter past the record's end");
        return P_ + 2 * i;
    }
    // Returns zero instead of throwing, so callers can test for missing data before calling From.
    size_t BytesFrom(size_t i) const { return i > Words_ ? 0 : 2 * (Words_ - i); }

  private:
    const uint8_t* P_;
    size_t Words_;
};

// Turns WMF records into EMF records: coordinates widened, object indices given as GDI would hand them out
// (the lowest free slot), bitmaps copied into the EMF bitmap records.
class TWMFConverter {
  public:
    // Slots_ has one entry per object the WMF header declares; a true entry is a WMF object index
    // in use.
    TWMFConverter(std::vector<uint8_t>& Out, std::vector<size_t>& Offsets, uint16_t Objects)
        : W_(Out), Offsets_(Offsets), Slots_(Objects, false) {}

    void Convert(const TWMFRecord& R);
    // EMF object indices are the WMF ones plus one because index 0 belongs to the header, so the
    // table needs one more handle; capped to fit the header's 16-bit field.
    uint16_t Handles() const { return static_cast<uint16_t>(std::min<size_t>(Slots_.size() + 1, 65535)); }
    // Writes a record of two signed values, e.g. a point or a size, and keeps its offset.
    void Emit2(uint32_t Type, int32_t A, int32_t B) {
        W_.Begin(Type);
        W_.I32(A), W_.I32(B);
        Offsets_.push_back(W_.End());
    }
    void Emit1(uint32_t Type, uint32_t A) {
        W_.Begin(Type);
        W_.U32(A);
        Offsets_.push_back(W_.End());
    }

  private:
    // Returns the lowest free slot, as GDI hands out WMF object indices, or -1 when all are taken;
    // every caller then writes no record.
    int Allocate() {
        for (size_t i = 0; i < Slots_.size(); ++i)
            if (!Slots_[i]) {
                Slots_[i] = true;
                return static_cast<int>(i);
            }
        return -1;
    }
    // Each emitted record's offset is kept so ReadWMF can list the records once all writing is
    // finished.
    void Done() { Offsets_.push_back(W_.End()); }
    void Points(uint32_t Type, const TWMFRecord& R, size_t First, size_t Count);
    void PolyPolygon(const TWMFRecord& R);
    void Box(uint32_t Type, const TWMFRecord& R, size_t Extra);
    void Text(const TWMFRecord& R, int32_t X, int32_t Y, size_t Count, uint16_t Options, const int16_t* Clip,
              size_t StringWord, bool WithDx);
    void Bitmap(const TWMFRecord& R, uint32_t Rop, int32_t XDest, int32_t YDest, int32_t CXDest,
                int32_t CYDest, int32_t XSrc, int32_t YSrc, int32_t CXSrc, int32_t CYSrc, size_t DIBWord,
                uint32_t Usage);
    void PatternBrush(const TWMFRecord& R);
    void Font(const TWMFRecord& R);

    TEMFWriter W_;
    std::vector<size_t>& Offsets_;
    std::vector<bool> Slots_;
    // The current window origin, kept so that a relative offset can be written as an absolute
    // SETWINDOWORGEX.
    int32_t WindowX_ = 0, WindowY_ = 0;
};

// Count (x, y) pairs of 16-bit words start at word First; EMF 16-bit point records use the same
// layout, so the points are copied byte for byte after a bounding box. For example, points (0,0),
// (10,5) and (4,-2) give the box 0, -2, 10, 5.
void TWMFConverter::Points(uint32_t Type, const TWMFRecord& R, size_t First, size_t Count) {
    // Checked before any point is read, so the copy below cannot run past the record.
    if (First + 2 * Count > R.Words()) throw EMFRecordError("points past the record's end");
    int32_t L = 0, T = 0, Rt = 0, B = 0;
    for (size_t i = 0; i < Count; ++i) {
        const int32_t X = R.W(First + 2 * i), Y = R.W(First + 2 * i + 1);
        // The first point seeds all four edges.
        if (i == 0 || X < L) L = X;
        if (i == 0 || X > Rt) Rt = X;
        if (i == 0 || Y < T) T = Y;
        if (i == 0 || Y > B) B = Y;
    }
    W_.Begin(Type);
    W_.Rect(L, T, Rt, B);
    W_.U32(static_cast<uint32_t>(Count));
    W_.Bytes(R.From(First), 4 * Count);
    Done();
}

void TWMFConverter::PolyPolygon(const TWMFRecord& R) {
    // Word 0 is the polygon count, then one point count per polygon, then all the points.
    const size_t Polys = R.U(0);
    if (1 + Polys > R.Words()) throw EMFRecordError("polygon counts past the record's end");
    size_t Total = 0;
    // For example, counts 4 and 3 give Total 7; the points start at word 3 and need words up to 3
    // + 14 = 17.
    for (size_t i = 0; i < Polys; ++i) Total += R.U(1 + i);
    const size_t First = 1 + Polys;
    if (First + 2 * Total > R.Words()) throw EMFRecordError("points past the record's end");
    W_.Begin(emr::POLYPOLYGON16);
    // The bounds are written as zeros rather than computed from the points.
    W_.Rect(0, 0, 0, 0);
    W_.U32(static_cast<uint32_t>(Polys));
    W_.U32(static_cast<uint32_t>(Total));
    for (size_t i = 0; i < Polys; ++i) W_.U32(R.U(1 + i));
    W_.Bytes(R.From(First), 4 * Total);
    Done();
}

// Records whose parameters end with a box given bottom, right, top, left; Extra words come before it in
// reverse order (radii, or the end and start points of an arc).
void TWMFConverter::Box(uint32_t Type, const TWMFRecord& R, size_t Extra) {
    // The box starts after the Extra leading words; for ARC, words 0 to 3 are the points and words
    // 4 to 7 the box.
    const size_t B = Extra;
    const int32_t Bottom = R.W(B), Right = R.W(B + 1), Top = R.W(B + 2), Left = R.W(B + 3);
    W_.Begin(Type);
    W_.Rect(Left, Top, Right, Bottom);
    if (Extra == 2) {  // ROUNDRECT: height, width
        // The corner size is written width first, the reverse of the WMF order.
        W_.I32(R.W(1)), W_.I32(R.W(0));
    } else if (Extra == 4) {  // ARC, CHORD, PIE: yEnd, xEnd, yStart, xStart
        // Written start point then end point, x before y, the reverse of the WMF order.
        W_.I32(R.W(3)), W_.I32(R.W(2)), W_.I32(R.W(1)), W_.I32(R.W(0));
    }
    Done();
}

// Builds an EXTTEXTOUTA record. Its fixed part is 76 bytes: 8 of record header, 16 bounds, 4
// graphics mode, 8 for the two scales, then 8 reference point, 4 count, 4 string offset, 4
// options, 16 clip box and 4 width-array offset.
void TWMFConverter::Text(const TWMFRecord& R, int32_t X, int32_t Y, size_t Count, uint16_t Options,
                         const int16_t* Clip, size_t StringWord, bool WithDx) {
    // A string of 5 bytes takes 3 words; the widths, if any, follow in the next word.
    const size_t StringWords = (Count + 1) / 2;
    // Only the string is required; missing widths are simply left out.
    if (R.BytesFrom(StringWord) < Count) throw EMFRecordError("text past the record's end");
    const uint8_t* String = R.From(StringWord);
    const size_t DxWord = StringWord + StringWords;
    // Widths are used only when all Count of them lie inside the record; otherwise the width
    // offset is written as zero.
    const bool Dx = WithDx && R.Words() >= DxWord + Count && Count > 0;
    W_.Begin(emr::EXTTEXTOUTA);
    // Bounds with right below left, an empty rectangle.
    W_.Rect(0, 0, -1, -1);
    W_.U32(1);  // GM_COMPATIBLE
    W_.F32(0), W_.F32(0);
    W_.I32(X), W_.I32(Y);
    W_.U32(static_cast<uint32_t>(Count));
    W_.U32(76);  // the string follows the fixed part
    W_.U32(Options);
    if (Clip)
        W_.Rect(Clip[0], Clip[1], Clip[2], Clip[3]);
    else
        W_.Rect(0, 0, 0, 0);
    // The string padded to whole words: Count 5 gives 76 + 8 = 84.
    const size_t DxAt = 76 + ((Count + 3) & ~size_t{3});
    W_.U32(Dx ? static_cast<uint32_t>(DxAt) : 0);
    W_.Bytes(String, Count);
    // Records start on word boundaries and 76 is a multiple of four, so this padding ends exactly
    // at DxAt.
    W_.Pad();
    if (Dx)
        for (size_t i = 0; i < Count; ++i) W_.I32(R.W(DxWord + i));
    Done();
}

void TWMFConverter::Bitmap(const TWMFRecord& R, uint32_t Rop, int32_t XDest, int32_t YDest, int32_t CXDest,
                           int32_t CYDest, int32_t XSrc, int32_t YSrc, int32_t CXSrc, int32_t CYSrc,
                           size_t DIBWord, uint32_t Usage) {
    // Passing R.Words() as DIBWord makes Size zero and selects the fill path below.
    const size_t Size = R.BytesFrom(DIBWord);
    // Size of the bitmap header, masks and colour table, or zero when no readable bitmap is there.
    const size_t Info = Size ? BitmapInfoSize(R.From(DIBWord), Size) : 0;
    if (!Info) {
        // No bitmap: a fill of the destination with the brush (PATBLT and its relatives).
        W_.Begin(emr::BITBLT);
        W_.Rect(0, 0, -1, -1);
        W_.I32(XDest), W_.I32(YDest), W_.I32(CXDest), W_.I32(CYDest);
        W_.U32(Rop);
        // Zeros for the source position, source transform, background colour, usage and the four
        // bitmap offsets and sizes: 56 bytes, so the record names no source bitmap.
        W_.Zeros(4 + 4 + 24 + 4 + 4 + 16);
        Done();
        return;
    }
    W_.Begin(emr::STRETCHDIBITS);
    W_.Rect(0, 0, -1, -1);
    W_.I32(XDest), W_.I32(YDest), W_.I32(XSrc), W_.I32(YSrc), W_.I32(CXSrc), W_.I32(CYSrc);
    // The bitmap info follows the 80-byte fixed part: 8 header, 16 bounds, 24 for six positions
    // and sizes, 16 offsets and sizes, 16 for usage, raster operation and destination size.
    W_.U32(80), W_.U32(static_cast<uint32_t>(Info));
    // The pixel bits follow the info; a 40-byte info in a 1000-byte bitmap puts 960 bytes of bits
    // at offset 120.
    W_.U32(static_cast<uint32_t>(80 + Info)), W_.U32(static_cast<uint32_t>(Size - Info));
    W_.U32(Usage), W_.U32(Rop), W_.I32(CXDest), W_.I32(CYDest);
    // The whole bitmap, info and bits, is copied as it stands.
    W_.Bytes(R.From(DIBWord), Size);
    Done();
}

void TWMFConverter::PatternBrush(const TWMFRecord& R) {
    // The slot is taken before anything is read, so a record that throws later still uses up its
    // slot here but writes no record.
    const int Slot = Allocate();
    if (Slot < 0) return;
    // Word 1 is the colour usage; the bitmap starts at word 2.
    const uint16_t Usage = R.U(1);
    const size_t Size = R.BytesFrom(2);
    const size_t Info = Size ? BitmapInfoSize(R.From(2), Size) : 0;
    if (!Info) {
        // A brush that cannot be read still takes its slot, as a solid black brush.
        W_.Begin(emr::CREATEBRUSHINDIRECT);
        W_.U32(static_cast<uint32_t>(Slot + 1)), W_.U32(0), W_.U32(0), W_.U32(0);
        Done();
        return;
    }
    W_.Begin(emr::CREATEDIBPATTERNBRUSHPT);
    W_.U32(static_cast<uint32_t>(Slot + 1)), W_.U32(Usage);
    // The bitmap follows the 32-byte fixed part: 8 header, 4 object index, 4 usage and 16 of
    // offsets and sizes.
    W_.U32(32), W_.U32(static_cast<uint32_t>(Info));
    W_.U32(static_cast<uint32_t>(32 + Info)), W_.U32(static_cast<uint32_t>(Size - Info));
    W_.Bytes(R.From(2), Size);
    Done();
}

// Builds an EXTCREATEFONTINDIRECTW record: five 32-bit values widened from WMF words 0 to 4, eight
// single bytes copied as they stand, then a face name of 32 UTF-16 units.
void TWMFConverter::Font(const TWMFRecord& R) {
    const int Slot = Allocate();
    if (Slot < 0) return;
    W_.Begin(emr::EXTCREATEFONTINDIRECTW);
    W_.U32(static_cast<uint32_t>(Slot + 1));
    // Missing words become zero instead of throwing, so a short font record still fills its slot.
    for (size_t i = 0; i < 5; ++i) W_.I32(i < R.Words() ? R.W(i) : 0);
    const size_t Bytes = R.BytesFrom(5);
    const uint8_t* P = R.From(5);
    for (size_t i = 0; i < 8; ++i) W_.U8(i < Bytes ? P[i] : 0);
    // The face name: at most 32 bytes up to its first zero, in the Windows code page.
    size_t N = 0;
    // Each byte is mapped through Cp1252ToUnicode; the name stops at 32 bytes, at the record's end
    // or at a zero byte.
    for (; N < 32 && 8 + N < Bytes && P[8 + N]; ++N) W_.U16(static_cast<uint16_t>(Cp1252ToUnicode(P[8 + N])));
    // Pads the name to its full 32 units; "Arial" leaves 27 units, 54 zero bytes.
    W_.Zeros(2 * (32 - N));
    Done();
}

void TWMFConverter::Convert(const TWMFRecord& R) {
    // Each case reads its parameters through the checked accessors; a record too short for its
    // case throws EMFRecordError out to ReadWMF, which drops it.
    switch (R.Function) {
        case 0x0102:
            return Emit1(emr::SETBKMODE, R.U(0));
        case 0x0104:
            return Emit1(emr::SETROP2, R.U(0));
        case 0x0106:
            return Emit1(emr::SETPOLYFILLMODE, R.U(0));
        case 0x0107:
            return Emit1(emr::SETSTRETCHBLTMODE, R.U(0));
        case 0x012E:
            return Emit1(emr::SETTEXTALIGN, R.U(0));
        case 0x0108:
            // The signed word is widened first so a negative spacing keeps its sign in the 32-bit
            // field.
            return Emit1(emr::WMF_SETTEXTCHAREXTRA, static_cast<uint32_t>(int32_t{R.W(0)}));
        case 0x0201:
            return Emit1(emr::SETBKCOLOR, R.D(0));
        case 0x0209:
            return Emit1(emr::SETTEXTCOLOR, R.D(0));
        case 0x001E:
            W_.Begin(emr::SAVEDC);
            return Done();
        case 0x0127:
            // Sign-extended, so a negative, relative level stays negative.
            return Emit1(emr::RESTOREDC, static_cast<uint32_t>(int32_t{R.W(0)}));
        case 0x020B:  // SETWINDOWORG y, x
            // WMF stores y before x; the origin is remembered for OFFSETWINDOWORG.
            WindowX_ = R.W(1), WindowY_ = R.W(0);
            return Emit2(emr::SETWINDOWORGEX, WindowX_, WindowY_);
        case 0x020F:  // OFFSETWINDOWORG y, x
            // Origin (100, 50) offset by (10, -5) is written as the absolute origin (110, 45).
            WindowX_ += R.W(1), WindowY_ += R.W(0);
            return Emit2(emr::SETWINDOWORGEX, WindowX_, WindowY_);
        case 0x020C:
            return Emit2(emr::SETWINDOWEXTEX, R.W(1), R.W(0));
        case 0x0410:  // SCALEWINDOWEXT yDenom, yNum, xDenom, xNum
            W_.Begin(emr::SCALEWINDOWEXTEX);
            W_.I32(R.W(3)), W_.I32(R.W(2)), W_.I32(R.W(1)), W_.I32(R.W(0));
            return Done();
        case 0x0213:
            return Emit2(emr::LINETO, R.W(1), R.W(0));
        case 0x0214:
            return Emit2(emr::MOVETOEX, R.W(1), R.W(0));
        case 0x0220:
            return Emit2(emr::OFFSETCLIPRGN, R.W(1), R.W(0));
        case 0x0324:
            // The count is read as unsigned, so a word above 32767 is a large count, not a
            // negative one.
            return Points(emr::POLYGON16, R, 1, static_cast<uint16_t>(R.W(0)));
        case 0x0325:
            return Points(emr::POLYLINE16, R, 1, static_cast<uint16_t>(R.W(0)));
        case 0x0538:
            return PolyPolygon(R);
        case 0x0418:
            return Box(emr::ELLIPSE, R, 0);
        case 0x041B:
            return Box(emr::RECTANGLE, R, 0);
        case 0x0415:
            return Box(emr::EXCLUDECLIPRECT, R, 0);
        case 0x0416:
            return Box(emr::INTERSECTCLIPRECT, R, 0);
        case 0x061C:
            return Box(emr::ROUNDRECT, R, 2);
        case 0x0817:
            return Box(emr::ARC, R, 4);
        case 0x081A:
            return Box(emr::PIE, R, 4);
        case 0x0830:
            return Box(emr::CHORD, R, 4);
        case 0x041F:  // SETPIXEL colour, y, x
            W_.Begin(emr::SETPIXELV);
            // WMF gives the colour in words 0 and 1 before y and x; the EMF record wants x, y,
            // then the colour.
            W_.I32(R.W(3)), W_.I32(R.W(2)), W_.U32(R.D(0));
            return Done();
        case 0x012D:
            // WMF object indices count from 0 and the EMF ones from 1.
            return Emit1(emr::SELECTOBJECT, R.U(0) + 1u);
        case 0x01F0: {
            const uint16_t Index = R.U(0);
            // Freeing the slot lets the next created object take it again, keeping the indices in
            // step with the WMF file's own.
            if (Index < Slots_.size()) Slots_[Index] = false;
            return Emit1(emr::DELETEOBJECT, Index + 1u);
        }
        case 0x02FA: {  // CREATEPENINDIRECT style, width x, width y, colour
            // Words: style, width x, width y, colour in words 3 and 4; the y width is written as
            // zero.
            const uint16_t Style = R.U(0);
            const int32_t Width = R.W(1);
            const uint32_t Color = R.D(3);
            const int Slot = Allocate();
            if (Slot < 0) return;
            W_.Begin(emr::CREATEPEN);
            W_.U32(static_cast<uint32_t>(Slot + 1)), W_.U32(Style), W_.I32(Width), W_.I32(0), W_.U32(Color);
            return Done();
        }
        case 0x02FC: {  // CREATEBRUSHINDIRECT style, colour, hatch
            const uint16_t Style = R.U(0);
            const uint32_t Color = R.D(1);
            // Words: style, colour in words 1 and 2, hatch in word 3.
            const uint16_t Hatch = R.U(3);
            const int Slot = Allocate();
            if (Slot < 0) return;
            W_.Begin(emr::CREATEBRUSHINDIRECT);
            W_.U32(static_cast<uint32_t>(Slot + 1)), W_.U32(Style), W_.U32(Color), W_.U32(Hatch);
            return Done();
        }
        case 0x02FB:
            return Font(R);
        case 0x0142:
            return PatternBrush(R);
        case 0x01F9:    // CREATEPATTERNBRUSH (a device-dependent bitmap)
        case 0x00F7:    // CREATEPALETTE
        case 0x06FF: {  // CREATEREGION
            // Objects that are not drawn with still take a slot, as a palette that selects nothing.
            const int Slot = Allocate();
            if (Slot < 0) return;
            W_.Begin(emr::CREATEPALETTE);
            // An empty palette: version 0x300 and zero entries.
            W_.U32(static_cast<uint32_t>(Slot + 1)), W_.U16(0x300), W_.U16(0);
            return Done();
        }
        case 0x0521: {  // TEXTOUT count, string, y, x
            // The position follows the string: Count 5 puts the string in words 1 to 3, y in word
            // 4 and x in word 5.
            const size_t Count = static_cast<uint16_t>(R.W(0));
            const size_t After = 1 + (Count + 1) / 2;
            return Text(R, R.W(After + 1), R.W(After), Count, 0, nullptr, 1, false);
        }
        case 0x0A32: {  // EXTTEXTOUT y, x, count, options, [clip], string, [dx]
            const size_t Count = static_cast<uint16_t>(R.W(2));
            const uint16_t Options = R.U(3);
            int16_t Clip[4] = {0, 0, 0, 0};
            // Option bits 0x0002 and 0x0004 mean a clip box of four words is present, which moves
            // the string from word 4 to word 8.
            const bool HasClip = (Options & 0x0006) != 0;
            if (HasClip)
                for (int i = 0; i < 4; ++i) Clip[i] = R.W(4 + i);
            return Text(R, R.W(1), R.W(0), Count, Options, HasClip ? Clip : nullptr, HasClip ? 8 : 4, true);
        }
        case 0x061D:  // PATBLT rop, height, width, y, x
            // R.Words() as DIBWord leaves no bitmap, so Bitmap writes a fill of the destination.
            return Bitmap(R, R.D(0), R.W(5), R.W(4), R.W(3), R.W(2), 0, 0, 0, 0, R.Words(), 0);
        case 0x0940: {           // DIBBITBLT
            // Nine words is the form without a bitmap, whose fields sit one word further along.
            if (R.Words() == 9)  // no bitmap: rop, ySrc, xSrc, reserved, height, width, yDest, xDest
                return Bitmap(R, R.D(0), R.W(8), R.W(7), R.W(6), R.W(5), 0, 0, 0, 0, R.Words(), 0);
            // The source size is taken to equal the destination size.
            return Bitmap(R, R.D(0), R.W(7), R.W(6), R.W(5), R.W(4), R.W(3), R.W(2), R.W(5), R.W(4), 8, 0);
        }
        case 0x0B41: {            // DIBSTRETCHBLT
            if (R.Words() == 11)  // no bitmap: rop, source box, reserved, height, width, yDest, xDest
                return Bitmap(R, R.D(0), R.W(10), R.W(9), R.W(8), R.W(7), 0, 0, 0, 0, R.Words(), 0);
            return Bitmap(R, R.D(0), R.W(9), R.W(8), R.W(7), R.W(6), R.W(5), R.W(4), R.W(3), R.W(2), 10, 0);
        }
        case 0x0F43:  // STRETCHDIB rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB
            // Word 2 is the colour usage, passed on unchanged.
            return Bitmap(R, R.D(0), R.W(10), R.W(9), R.W(8), R.W(7), R.W(6), R.W(5), R.W(4), R.W(3), 11,
                          R.U(2));
        default:
            // Viewport records, escapes, palettes and the rest draw nothing here: the drawing is mapped
            // onto its frame by the reader, whatever viewport the file asks for.
            return;
    }
}

// A WMF record as the file holds it: its parameter words, checked to lie inside the file.
struct TRaw {
    // Points into the loaded file's bytes, so it is valid only while those bytes are kept.
    const uint8_t* Params;
    size_t Words;
    uint16_t Function;
    // The record's byte offset in the file, quoted in damage messages.
    size_t At;
};

// The box (logical units) of what the records draw: their points and boxes, and the texts with the size
// their fonts and character spacing give them. False when they draw nothing.
bool DrawnBox(const std::vector<TRaw>& Raw, uint16_t Objects, int32_t& Left, int32_t& Top, int32_t& Right,
              int32_t& Bottom) {
    // Replays object creation and deletion the same way the converter allocates slots, so a
    // SELECTOBJECT finds the font the index held; every drawing record then grows the box through
    // Add.
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Any = false;
    auto Add = [&](double X, double Y) {
        if (!Any || X < X0) X0 = X;
        if (!Any || X > X1) X1 = X;
        if (!Any || Y < Y0) Y0 = Y;
        if (!Any || Y > Y1) Y1 = Y;
        Any = true;
    };
    // Object slots as the converter hands them out, with the fonts among them.
    struct TSlot {
        bool Used = false;
        std::shared_ptr<const TLogFont> Font;
    };
    // One slot per object the WMF header declares; a record that finds them all taken is dropped,
    // as in the converter.
    std::vector<TSlot> Slots(Objects);
    auto Allocate = [&](std::shared_ptr<const TLogFont> Font) {
        for (TSlot& Slot : Slots)
            if (!Slot.Used) return void(Slot = {true, std::move(Font)});
    };
    TLogFont Font;
    // The font used for text drawn before any font is selected.
    Font.FaceName = "Arial", Font.Height = -12;
    double CharExtra = 0;
    uint16_t Align = 0;
    for (const TRaw& R : Raw) {
        const TWMFRecord W(R.Params, R.Words, R.Function);
        try {
            switch (R.Function) {
                case 0x02FB: {  // CREATEFONTINDIRECT: height, width, two angles, weight, italic, ..., face
                    TLogFont F;
                    // Italic is the low byte of word 5; the face name starts at word 9.
                    F.Height = W.W(0), F.Weight = W.W(4), F.Italic = (W.U(5) & 0xFF) != 0;
                    const size_t Bytes = W.BytesFrom(9);
                    const uint8_t* Face = W.From(9);
                    for (size_t i = 0; i < 32 && i < Bytes && Face[i]; ++i)
                        F.FaceName.push_back(static_cast<char>(Face[i]));
                    Allocate(std::make_shared<const TLogFont>(std::move(F)));
                    break;
                }
                case 0x02FA:
                case 0x02FC:
                case 0x0142:
                case 0x01F9:
                case 0x00F7:
                case 0x06FF:
                    Allocate(nullptr);
                    break;
                case 0x01F0:
                    // Deleting empties the slot for the next object to reuse.
                    if (W.U(0) < Slots.size()) Slots[W.U(0)] = {};
                    break;
                case 0x012D:
                    // Only a slot holding a font changes the current font; selecting a pen or
                    // brush keeps it.
                    if (W.U(0) < Slots.size() && Slots[W.U(0)].Font) Font = *Slots[W.U(0)].Font;
                    break;
                case 0x0108:
                    // The signed extra spacing added to each character below.
                    CharExtra = W.W(0);
                    break;
                case 0x012E:
                    Align = W.U(0);
                    break;
                case 0x0213:
                case 0x0214:
                    Add(W.W(1), W.W(0));
                    break;
                case 0x0324:
                case 0x0325:
                    for (size_t i = 0; i < static_cast<uint16_t>(W.W(0)); ++i)
                        Add(W.W(1 + 2 * i), W.W(2 + 2 * i));
                    break;
                case 0x0538: {
                    size_t Total = 0;
                    for (size_t i = 0; i < W.U(0); ++i) Total += W.U(1 + i);
                    for (size_t i = 0; i < Total; ++i) Add(W.W(1 + W.U(0) + 2 * i), W.W(2 + W.U(0) + 2 * i));
                    break;
                }
                case 0x0418:
                case 0x041B:
                case 0x061C:
                case 0x0817:
                case 0x081A:
                case 0x0830: {  // the box is the last four words: bottom, right, top, left
                    if (W.Words() < 4) break;
                    const size_t B = W.Words() - 4;
                    // The two corners: left, top and then right, bottom.
                    Add(W.W(B + 3), W.W(B + 2));
                    Add(W.W(B + 1), W.W(B));
                    break;
                }
                case 0x0521:
                case 0x0A32: {  // TEXTOUT count, string, y, x; EXTTEXTOUT y, x, count
                    const bool Ext = R.Function == 0x0A32;
                    const size_t Count = static_cast<uint16_t>(W.W(Ext ? 2 : 0));
                    const size_t After = 1 + (Count + 1) / 2;
                    const double X = W.W(Ext ? 1 : After + 1), Y = W.W(Ext ? 0 : After);
                    // The string starts at word 8 when option bits 0x0006 add a clip box, else
                    // word 4; TEXTOUT's starts at word 1.
                    const size_t StringWord = Ext ? (W.U(3) & 0x0006 ? 8 : 4) : 1;
                    if (W.BytesFrom(StringWord) < Count) break;
                    // The width the font gives the text, as the walker draws it.
                    const auto Face = TFontFace::Match(Font.FaceName, Font.Weight, Font.Italic);
                    const double Em = Face->EmHeight(Font.Height);
                    // Font metrics are in units of 1024 per em, so they are scaled by Em / 1024.
                    const double FontHeight = Em * (Face->Ascent() + Face->Descent()) / 1024;
                    // Count characters each add CharExtra: 5 characters with spacing 2 start at
                    // 10.
                    double Width = static_cast<double>(Count) * CharExtra;
                    for (size_t i = 0; i < Count; ++i)
                        Width += Face->Advance(Cp1252ToUnicode(W.From(StringWord)[i])) / 1024.0 * Em;
                    // Alignment bits 24 together put the reference point on the baseline, so the
                    // box rises by the ascent; bit 8 alone puts it at the bottom, so the box rises
                    // by the full height; otherwise y is the top.
                    const double Up = (Align & 24) == 24 ? Face->Ascent() / 1024.0 * Em
                                      : (Align & 8)      ? FontHeight
                                                         : 0;
                    // Bits 6 centre the text and bit 2 alone right-aligns it; a centred text 60
                    // wide starts 30 left of X.
                    const double Before = (Align & 6) == 6 ? Width / 2 : (Align & 2) ? Width : 0;
                    Add(X - Before, Y - Up);
                    Add(X - Before + Width, Y - Up + FontHeight);
                    break;
                }
                default:
                    break;
            }
        } catch (const EMFRecordError&) {
            // A record too short for what it draws adds nothing.
        }
    }
    // A box less than one unit wide or high counts as nothing drawn.
    if (!Any || X1 - X0 < 1 || Y1 - Y0 < 1) return false;
    // Rounded and held to the 16-bit range of WMF coordinates.
    auto Hold = [](double V) { return static_cast<int32_t>(std::clamp(std::round(V), -32768.0, 32767.0)); };
    Left = Hold(X0), Top = Hold(Y0), Right = Hold(X1), Bottom = Hold(Y1);
    return true;
}

int32_t Clamp32(double V) {
    // Held to the 32-bit range before the cast, which would be undefined for larger values.
    return static_cast<int32_t>(std::clamp(V, -2147483648.0, 2147483647.0));
}

}  // namespace

// ---- TMFRecord
// -------------------------------------------------------------------------------------------------

const uint8_t* TMFRecord::Bytes(uint64_t Offset, uint64_t Count) const {
    // Has tells whether Count bytes from Offset lie inside the record; otherwise the error names
    // the record's type.
    if (!Has(Offset, Count))
        throw EMFRecordError("field past the end of record type " + std::to_string(Type));
    return Data_ + Offset;
}

uint16_t TMFRecord::U16(uint64_t Offset) const {
    return Get16(Bytes(Offset, 2));
}

uint32_t TMFRecord::U32(uint64_t Offset) const {
    return Get32(Bytes(Offset, 4));
}

float TMFRecord::F32(uint64_t Offset) const {
    const uint32_t Bits = U32(Offset);
    float V;
    std::memcpy(&V, &Bits, 4);
    // A value that is infinite or not a number is read as zero.
    return std::isfinite(V) ? V : 0.0f;
}

// Size of the header, colour masks and colour table that precede a bitmap's bits, or zero when the
// header is unknown or does not fit. A 40-byte header with 8 bits and no used-colour count gives
// 40 + 256 × 4 = 1064.
size_t BitmapInfoSize(const uint8_t* P, size_t Size) {
    if (Size < 12) return 0;
    const uint32_t HeaderSize = Get32(P);
    uint64_t Bits = 0, Colors = 0, Entry = 4, Masks = 0;
    // The 12-byte header keeps the bit count at byte 10 and uses 3-byte colour entries.
    if (HeaderSize == 12) {
        Bits = Get16(P + 10);
        Colors = Bits <= 8 ? uint64_t{1} << Bits : 0;
        Entry = 3;
    } else if (HeaderSize == 40 || HeaderSize == 52 || HeaderSize == 56 || HeaderSize == 108 ||
               HeaderSize == 124) {
        // The fields read below reach byte 36.
        if (Size < 40) return 0;
        Bits = Get16(P + 14);
        const uint32_t Compression = Get32(P + 16);
        // The used-colour count; zero means the full table for the bit count.
        const uint64_t Used = Get32(P + 32);
        if (Bits <= 8)
            Colors = Used ? std::min<uint64_t>(Used, uint64_t{1} << Bits) : uint64_t{1} << Bits;
        else
            Colors = Used;
        // Compression 3 adds three 4-byte masks and 6 adds four, only after the 40-byte header.
        if (HeaderSize == 40 && Compression == 3) Masks = 12;
        if (HeaderSize == 40 && Compression == 6) Masks = 16;
    } else {
        return 0;
    }
    // Bit counts of zero or above 32 mean no readable bitmap.
    if (Bits == 0 || Bits > 32) return 0;
    const uint64_t Total = HeaderSize + Masks + Colors * Entry;
    // The whole info must lie inside the given size, else zero.
    return Total <= Size ? static_cast<size_t>(Total) : 0;
}

// ---- TMetafile
// -------------------------------------------------------------------------------------------------

void TMetafile::Fail(const std::string& Why) const {
    // Every message names the drawing; this always throws.
    throw ESWFError("The drawing \"" + Name_ + "\" cannot be read: " + Why);
}

void TMetafile::LoadFromFile(const std::string& FileName) {
    Name_ = FileName;
    std::ifstream In(FileName, std::ios::binary);
    if (!In) Fail("the file cannot be opened");
    // The whole file is read into memory at once.
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad()) Fail("the file cannot be read");
    LoadFromBytes(std::move(Bytes), FileName);
}

void TMetafile::LoadFromBytes(std::vector<uint8_t> Bytes, const std::string& Name) {
    Name_ = Name;
    Source_ = std::move(Bytes);
    // Every piece of earlier state is cleared so a second load starts fresh.
    Bytes_.clear();
    Records_.clear();
    Damage_.clear();
    Header_ = {};
    DualEMFPlus_ = false;
    // An EMF begins with a header record and has the signature at byte 40; anything else is tried
    // as a WMF, which fails if its header does not match.
    if (Source_.size() >= 44 && Get32(Source_.data()) == emr::HEADER &&
        Get32(Source_.data() + 40) == EMFSignature) {
        WMF_ = false;
        ReadEMF();
    } else {
        WMF_ = true;
        ReadWMF();
    }
    // Runs after either reader, since both fill Header_.
    SetFrame();
}

void TMetafile::ReadEMF() {
    // For an EMF the records point straight into Source_, which is therefore kept.
    const uint8_t* D = Source_.data();
    const size_t N = Source_.size();
    const uint32_t HeaderSize = Get32(D + 4);
    // A header size beyond the file would make the fields below unreadable.
    if (HeaderSize < EMFHeaderSize || HeaderSize > N) Fail("its header is cut short");
    auto Rect = [&](size_t At) {
        return TRect{static_cast<int32_t>(Get32(D + At)), static_cast<int32_t>(Get32(D + At + 4)),
                     static_cast<int32_t>(Get32(D + At + 8)), static_cast<int32_t>(Get32(D + At + 12))};
    };
    Header_.Bounds = Rect(8);
    Header_.Frame = Rect(24);
    Header_.Handles = Get16(D + 56);  // after the file's size and record count
    Header_.DevicePixelsX = static_cast<int32_t>(Get32(D + 72));
    Header_.DevicePixelsY = static_cast<int32_t>(Get32(D + 76));
    Header_.DeviceMillimetersX = static_cast<int32_t>(Get32(D + 80));
    Header_.DeviceMillimetersY = static_cast<int32_t>(Get32(D + 84));
    // Every record must lie inside the file with a size of whole 32-bit words; the first that does not ends
    // the reading, as does the end-of-file record.
    size_t At = 0;
    for (; At + 8 <= N;) {
        const uint32_t Type = Get32(D + At), Size = Get32(D + At + 4);
        // A size under 8, not a multiple of four, or past the file's end stops the reading; the
        // records before it stay loaded.
        if (Size < 8 || Size % 4 != 0 || Size > N - At)
            return SetDamage(Records_.size() + 1, At, Size, N - At);
        Records_.emplace_back(Type, D + At, Size);
        // A comment record carrying the EMF+ mark marks the file as dual.
        if (Type == emr::GDICOMMENT && Size >= 16 && Get32(D + At + 12) == EMFPlusMark) DualEMFPlus_ = true;
        if (Type == emr::EOF_) return;
        At += Size;
    }
    // Reached only when the loop runs out of bytes without meeting the end record.
    Damage_ = "the file ends at byte " + std::to_string(N) + " before its end record";
}

void TMetafile::SetDamage(size_t Record, size_t At, uint64_t Size, size_t Left) {
    // Record counts from 1; the message depends on whether the size overruns the bytes left.
    Damage_ = "record " + std::to_string(Record) + ", at byte " + std::to_string(At) + ", " +
              (Size > Left ? "claims " + std::to_string(Size) + " bytes, more than the " +
                                 std::to_string(Left) + " left in the file"
                           : "has a size of " + std::to_string(Size) + " bytes");
}

void TMetafile::ReadWMF() {
    const uint8_t* D = Source_.data();
    const size_t N = Source_.size();
    size_t At = 0;
    bool Placeable = false;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Inch = 1440;
    if (N >= 22 && Get32(D) == PlaceableKey) {
        Placeable = true;
        // The placeable box is four signed 16-bit values from byte 6, followed by the units per
        // inch.
        Left = static_cast<int16_t>(Get16(D + 6)), Top = static_cast<int16_t>(Get16(D + 8));
        Right = static_cast<int16_t>(Get16(D + 10)), Bottom = static_cast<int16_t>(Get16(D + 12));
        Inch = Get16(D + 14);
        At = 22;
    }
    if (N < At + 18) Fail("it is neither an enhanced metafile nor a Windows metafile");
    const uint16_t Type = Get16(D + At), HeaderWords = Get16(D + At + 2), Version = Get16(D + At + 4);
    // The standard header is 9 words, 18 bytes; type and version must be among the accepted
    // values.
    if ((Type != 1 && Type != 2) || HeaderWords != 9 || (Version != 0x0100 && Version != 0x0300))
        Fail("it is neither an enhanced metafile nor a Windows metafile");
    // The number of object slots the drawing uses, at byte 10 of the standard header.
    const uint16_t Objects = Get16(D + At + 10);
    At += 18;

    // The records, each one checked to lie inside the file.
    std::vector<TRaw> Raw;
    bool Ended = false;
    for (; At + 6 <= N && !Ended;) {
        const uint32_t Words = Get32(D + At);
        const uint16_t Function = Get16(D + At + 4);
        // Words counts the whole record in 16-bit words, its 3-word header included; dividing the
        // bytes left avoids overflow in the comparison.
        if (Words < 3 || Words > (N - At) / 2) {
            SetDamage(Raw.size() + 1, At, uint64_t{Words} * 2, N - At);
            break;
        }
        // Function 0 is the end record; it is not kept.
        Ended = Function == 0;
        if (!Ended) Raw.push_back({D + At + 6, Words - 3, Function, At});
        At += 2 * size_t{Words};
    }
    if (!Ended && Damage_.empty())
        Damage_ = "the file ends at byte " + std::to_string(N) + " before its end record";

    if (!Placeable) {
        // Without a placeable header the window the drawing sets up is its box.
        bool Org = false, Ext = false;
        for (const TRaw& R : Raw) {
            // Only the first window origin and extent count; each stores y in parameter 0 and x in
            // parameter 1.
            if (R.Function == 0x020B && R.Words >= 2 && !Org)
                Top = static_cast<int16_t>(Get16(R.Params)), Left = static_cast<int16_t>(Get16(R.Params + 2)),
                Org = true;
            if (R.Function == 0x020C && R.Words >= 2 && !Ext)
                Bottom = static_cast<int16_t>(Get16(R.Params)),
                Right = static_cast<int16_t>(Get16(R.Params + 2)), Ext = true;
        }
        // The extent becomes the far corner: origin (0, 0) and extent (2000, 1500) give the box 0,
        // 0, 2000, 1500.
        Right += Left, Bottom += Top;
        // Without a window either, the box of what the records draw, as other programs show such files.
        if (!Ext && !DrawnBox(Raw, Objects, Left, Top, Right, Bottom))
            Right = Left + 1000, Bottom = Top + 1000;
        // Units of 1/1440 inch unless that makes a drawing of a few pixels.
        Inch = std::max(std::abs(Right - Left), std::abs(Bottom - Top)) < 480 ? 96 : 1440;
    }
    // Guards against a placeable header with zero or negative units per inch.
    if (Inch <= 0) Inch = 1440;
    // A box of zero width or height is widened to one unit so later divisions have a size.
    if (Right == Left) Right = Left + 1;
    if (Bottom == Top) Bottom = Top + 1;

    // The enhanced metafile of a reference device of 96 pixels to the inch.
    const double PixelsPerUnit = 96.0 / Inch;
    // 960 pixels over 254 mm is 96 pixels to the inch.
    Header_.DevicePixelsX = Header_.DevicePixelsY = 960;
    Header_.DeviceMillimetersX = Header_.DeviceMillimetersY = 254;
    Header_.Bounds = {
        Clamp32(std::min(Left, Right) * PixelsPerUnit), Clamp32(std::min(Top, Bottom) * PixelsPerUnit),
        Clamp32(std::max(Left, Right) * PixelsPerUnit), Clamp32(std::max(Top, Bottom) * PixelsPerUnit)};
    const double HundredthsPerUnit = 2540.0 / Inch;
    // Frame in 0.01 mm: with 1440 units to the inch, a box from 0 to 1440 gives bounds 0 to 96 and
    // a frame 0 to 2540.
    Header_.Frame = {Clamp32(std::min(Left, Right) * HundredthsPerUnit),
                     Clamp32(std::min(Top, Bottom) * HundredthsPerUnit),
                     Clamp32(std::max(Left, Right) * HundredthsPerUnit),
                     Clamp32(std::max(Top, Bottom) * HundredthsPerUnit)};

    std::vector<size_t> Offsets;
    TEMFWriter W(Bytes_);
    W.Begin(emr::HEADER);
    W.Rect(Header_.Bounds.Left, Header_.Bounds.Top, Header_.Bounds.Right, Header_.Bounds.Bottom);
    W.Rect(Header_.Frame.Left, Header_.Frame.Top, Header_.Frame.Right, Header_.Frame.Bottom);
    // Signature, version, then the file's size and record count, left as zero.
    W.U32(EMFSignature), W.U32(0x10000), W.U32(0), W.U32(0);
    // The handle count is patched here once the converter knows it.
    const size_t HandlesAt = Bytes_.size();
    W.U16(0), W.U16(0);
    // No description and no palette entries.
    W.U32(0), W.U32(0), W.U32(0);
    W.I32(960), W.I32(960), W.I32(254), W.I32(254);
    // The header is 88 bytes, EMFHeaderSize: 8 + 16 + 16 + 16 + 4 + 12 + 16.
    Offsets.push_back(W.End());

    TWMFConverter C(Bytes_, Offsets, Objects);
    // The box of the placeable header (or the window) fills the frame; the drawing's own window records
    // change the window, never the viewport.
    C.Emit1(emr::SETMAPMODE, 8);  // MM_ANISOTROPIC
    C.Emit2(emr::SETWINDOWORGEX, Left, Top);
    C.Emit2(emr::SETWINDOWEXTEX, Right - Left, Bottom - Top);
    C.Emit2(emr::SETVIEWPORTORGEX, Clamp32(Left * PixelsPerUnit), Clamp32(Top * PixelsPerUnit));
    C.Emit2(emr::SETVIEWPORTEXTEX, Clamp32((Right - Left) * PixelsPerUnit),
            Clamp32((Bottom - Top) * PixelsPerUnit));
    // Records are converted in file order so object slots are handed out as in the file.
    for (size_t i = 0; i < Raw.size(); ++i) {
        const TRaw& R = Raw[i];
        try {
            C.Convert(TWMFRecord(R.Params, R.Words, R.Function));
        } catch (const EMFRecordError&) {
            // A record whose parameters do not fit its size is left out.
            if (Damage_.empty())
                Damage_ = "record " + std::to_string(i + 1) + ", at byte " + std::to_string(R.At) +
                          ", is too short for what it draws";
        }
    }
    W.Begin(emr::EOF_);
    // No palette entries, an offset of 16 and the record's own size, 20.
    W.U32(0), W.U32(16), W.U32(20);
    Offsets.push_back(W.End());
    const uint16_t Handles = C.Handles();
    // The converter has now counted every slot, so the header's handle count is written in place.
    Bytes_[HandlesAt] = static_cast<uint8_t>(Handles),
    Bytes_[HandlesAt + 1] = static_cast<uint8_t>(Handles >> 8);
    Header_.Handles = Handles;

    Records_.reserve(Offsets.size());
    // Records are listed only after all writing, because Bytes_ may reallocate while growing and
    // pointers taken earlier would dangle.
    for (size_t Offset : Offsets)
        Records_.emplace_back(Get32(Bytes_.data() + Offset), Bytes_.data() + Offset,
                              Get32(Bytes_.data() + Offset + 4));
    // Record data now lives in Bytes_, so the WMF bytes are released.
    Source_.clear();
    Source_.shrink_to_fit();
}

void TMetafile::SetFrame() {
    const TMFHeader& H = Header_;
    // Pixels per 0.01 mm of the reference device; a header without a device size is taken as 96 to the inch.
    double PX = 96.0 / 2540, PY = 96.0 / 2540;
    if (H.DevicePixelsX > 0 && H.DeviceMillimetersX > 0 && H.DevicePixelsY > 0 && H.DeviceMillimetersY > 0) {
        // 960 pixels over 254 mm gives 960 / 254 / 100, about 0.0378 pixels per 0.01 mm.
        PX = static_cast<double>(H.DevicePixelsX) / H.DeviceMillimetersX / 100;
        PY = static_cast<double>(H.DevicePixelsY) / H.DeviceMillimetersY / 100;
    }
    const double FW = static_cast<double>(H.Frame.Right) - H.Frame.Left;
    const double FH = static_cast<double>(H.Frame.Bottom) - H.Frame.Top;
    if (FW > 0 && FH > 0) {
        FrameLeft_ = H.Frame.Left * PX, FrameTop_ = H.Frame.Top * PY;
        FrameWidth_ = FW * PX, FrameHeight_ = FH * PY;
        // The output size at 96 to the inch, held between 1 and 16384: a frame 2540 wide gives 96
        // pixels.
        Width_ = static_cast<int32_t>(std::lround(std::clamp(FW * 96 / 2540, 1.0, 16384.0)));
        Height_ = static_cast<int32_t>(std::lround(std::clamp(FH * 96 / 2540, 1.0, 16384.0)));
    } else {
        // A frame that is empty or upside down: the bounds of what was drawn, in device units.
        const double BW = std::max(1.0, static_cast<double>(H.Bounds.Right) - H.Bounds.Left + 1);
        const double BH = std::max(1.0, static_cast<double>(H.Bounds.Bottom) - H.Bounds.Top + 1);
        FrameLeft_ = H.Bounds.Left, FrameTop_ = H.Bounds.Top, FrameWidth_ = BW, FrameHeight_ = BH;
        // PX × 2540 is device pixels per inch, so this turns device pixels into pixels at 96 to
        // the inch.
        Width_ = static_cast<int32_t>(std::lround(std::clamp(BW / (PX * 2540) * 96, 1.0, 16384.0)));
        Height_ = static_cast<int32_t>(std::lround(std::clamp(BH / (PY * 2540) * 96, 1.0, 16384.0)));
    }
}
