// Small EMF and WMF files written record by record, for the tests of the metafile reader, the canvas and the
// metafile slides. Devices are 96 pixels to the inch, so device pixels and drawing pixels are the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "FlashCanvas.h"
#include "Metafile.h"
#include "MetafilePainter.h"

class TEMFFile {
  public:
    // A drawing of W x H pixels (its frame), with room for Handles objects.
    explicit TEMFFile(int32_t W = 100, int32_t H = 100, uint16_t Handles = 16) {
        Begin(emr::HEADER);
        Put(0), Put(0), Put(W - 1), Put(H - 1);                          // bounds
        Put(0), Put(0), Put(W * 2540 / 96 - 1), Put(H * 2540 / 96 - 1);  // frame, 0.01 mm
        Put(0x464D4520), Put(0x10000), Put(0), Put(0);
        Put16(Handles), Put16(0);
        Put(0), Put(0), Put(0);
        Put(960), Put(960), Put(254), Put(254);
        End();
    }

    // A record of 32-bit values.
    TEMFFile& Record(uint32_t Type, std::initializer_list<int64_t> Words = {}) {
        Begin(Type);
        for (int64_t W : Words) Put(static_cast<uint32_t>(W));
        End();
        return *this;
    }
    // A record whose body is given as bytes (after type and size).
    TEMFFile& Raw(uint32_t Type, const std::vector<uint8_t>& Body) {
        Begin(Type);
        Bytes_.insert(Bytes_.end(), Body.begin(), Body.end());
        End();
        return *this;
    }

    TEMFFile& Pen(uint32_t Index, uint32_t Style, int32_t Width, uint32_t ColorRef) {
        return Record(emr::CREATEPEN, {Index, Style, Width, 0, ColorRef});
    }
    TEMFFile& Brush(uint32_t Index, uint32_t Style, uint32_t ColorRef, uint32_t Hatch = 0) {
        return Record(emr::CREATEBRUSHINDIRECT, {Index, Style, ColorRef, Hatch});
    }
    TEMFFile& Select(uint32_t Index) { return Record(emr::SELECTOBJECT, {Index}); }
    TEMFFile& Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) {
        return Record(emr::RECTANGLE, {L, T, R, B});
    }
    TEMFFile& Polyline16(std::initializer_list<std::pair<int16_t, int16_t>> Points,
                         uint32_t Type = emr::POLYLINE16) {
        Begin(Type);
        Put(0), Put(0), Put(0), Put(0);
        Put(static_cast<uint32_t>(Points.size()));
        for (auto [X, Y] : Points) Put16(static_cast<uint16_t>(X)), Put16(static_cast<uint16_t>(Y));
        End();
        return *this;
    }
    // A font of the em height Height (pixels) and the face name, bytes of UTF-16 as given.
    TEMFFile& Font(uint32_t Index, int32_t Height, int32_t Weight, const std::u16string& Face,
                   uint8_t CharSet = 1) {
        Begin(emr::EXTCREATEFONTINDIRECTW);
        Put(Index), Put(static_cast<uint32_t>(-Height)), Put(0), Put(0), Put(0),
            Put(static_cast<uint32_t>(Weight));
        Bytes_.push_back(0), Bytes_.push_back(0), Bytes_.push_back(0), Bytes_.push_back(CharSet);
        Put(0);
        for (size_t i = 0; i < 32; ++i) Put16(i < Face.size() ? Face[i] : 0);
        End();
        return *this;
    }
    // EXTTEXTOUTW at (X, Y) with the advances Dx (none when empty).
    TEMFFile& Text(int32_t X, int32_t Y, const std::u16string& S, const std::vector<int32_t>& Dx = {}) {
        Begin(emr::EXTTEXTOUTW);
        Put(0), Put(0), Put(0), Put(0);
        Put(1), Put(0), Put(0);
        Put(static_cast<uint32_t>(X)), Put(static_cast<uint32_t>(Y)), Put(static_cast<uint32_t>(S.size()));
        const uint32_t StringAt = 76, DxAt = static_cast<uint32_t>(76 + ((2 * S.size() + 3) & ~size_t{3}));
        Put(StringAt), Put(0), Put(0), Put(0), Put(0), Put(0), Put(Dx.empty() ? 0 : DxAt);
        for (char16_t C : S) Put16(C);
        while ((Bytes_.size() - Start_) % 4) Bytes_.push_back(0);
        for (int32_t D : Dx) Put(static_cast<uint32_t>(D));
        End();
        return *this;
    }
    // STRETCHDIBITS of a 24-bit W x H bitmap of one colour (0xRRGGBB) over (X, Y, DW, DH).
    TEMFFile& StretchDIBits(int32_t X, int32_t Y, int32_t DW, int32_t DH, uint32_t Rop, int32_t W, int32_t H,
                            uint32_t Color) {
        const uint32_t Stride = (W * 3 + 3) & ~3u;
        Begin(emr::STRETCHDIBITS);
        Put(0), Put(0), Put(0), Put(0);
        Put(static_cast<uint32_t>(X)), Put(static_cast<uint32_t>(Y)), Put(0), Put(0), Put(W), Put(H);
        Put(80), Put(40), Put(120), Put(Stride * H), Put(0), Put(Rop), Put(static_cast<uint32_t>(DW)),
            Put(static_cast<uint32_t>(DH));
        Put(40), Put(W), Put(H), Put16(1), Put16(24), Put(0), Put(Stride * H), Put(0), Put(0), Put(0), Put(0);
        for (int32_t Row = 0; Row < H; ++Row) {
            for (int32_t Col = 0; Col < W; ++Col)
                Bytes_.push_back(static_cast<uint8_t>(Color)),
                    Bytes_.push_back(static_cast<uint8_t>(Color >> 8)),
                    Bytes_.push_back(static_cast<uint8_t>(Color >> 16));
            for (uint32_t P = W * 3; P < Stride; ++P) Bytes_.push_back(0);
        }
        End();
        return *this;
    }

    std::vector<uint8_t> Finish() {
        std::vector<uint8_t> Out = Bytes_;
        const size_t At = Out.size();
        Out.resize(At + 20);
        const uint32_t EofWords[5] = {emr::EOF_, 20, 0, 16, 20};
        std::memcpy(Out.data() + At, EofWords, 20);
        const uint32_t Size = static_cast<uint32_t>(Out.size());
        std::memcpy(Out.data() + 48, &Size, 4);
        std::memcpy(Out.data() + 52, &Records_, 4);
        return Out;
    }

  private:
    void Begin(uint32_t Type) {
        Start_ = Bytes_.size();
        Put(Type);
        Put(0);
    }
    void End() {
        while ((Bytes_.size() - Start_) % 4) Bytes_.push_back(0);
        const uint32_t Size = static_cast<uint32_t>(Bytes_.size() - Start_);
        std::memcpy(Bytes_.data() + Start_ + 4, &Size, 4);
        ++Records_;
    }
    void Put(uint32_t V) {
        for (int i = 0; i < 4; ++i) Bytes_.push_back(static_cast<uint8_t>(V >> (8 * i)));
    }
    void Put16(uint16_t V) {
        Bytes_.push_back(static_cast<uint8_t>(V)), Bytes_.push_back(static_cast<uint8_t>(V >> 8));
    }

    std::vector<uint8_t> Bytes_;
    size_t Start_ = 0;
    uint32_t Records_ = 1;
};

// The data of an EMF+ record or object, value by value.
struct TPlusData {
    std::vector<uint8_t> B;
    TPlusData& U16(uint16_t V) {
        B.push_back(static_cast<uint8_t>(V)), B.push_back(static_cast<uint8_t>(V >> 8));
        return *this;
    }
    TPlusData& U32(uint32_t V) { return U16(static_cast<uint16_t>(V)).U16(static_cast<uint16_t>(V >> 16)); }
    TPlusData& F32(float V) {
        uint32_t Bits;
        std::memcpy(&Bits, &V, 4);
        return U32(Bits);
    }
    TPlusData& Rect(float X, float Y, float W, float H) { return F32(X).F32(Y).F32(W).F32(H); }
    TPlusData& Text(const std::u16string& S) {
        for (char16_t C : S) U16(C);
        while (B.size() % 4) B.push_back(0);
        return *this;
    }
    TPlusData& Bytes(const TPlusData& D) {
        B.insert(B.end(), D.B.begin(), D.B.end());
        return *this;
    }
};

// EMF+ records, after the EMF+ header that says whether the plain records are a copy of the drawing (Dual).
class TEmfPlusRecords {
  public:
    explicit TEmfPlusRecords(bool Dual = false) {
        Record(0x4001, Dual ? 1 : 0, TPlusData().U32(0xDBC01002).U32(1).U32(96).U32(96));
    }
    TEmfPlusRecords& Record(uint16_t Type, uint16_t Flags, const TPlusData& Data = {}) {
        TPlusData R;
        R.U16(Type)
            .U16(Flags)
            .U32(static_cast<uint32_t>(12 + Data.B.size()))
            .U32(static_cast<uint32_t>(Data.B.size()));
        R.Bytes(Data);
        Bytes_.insert(Bytes_.end(), R.B.begin(), R.B.end());
        return *this;
    }
    // The body of the GDICOMMENT record that carries them.
    std::vector<uint8_t> Comment() const {
        TPlusData C;
        C.U32(static_cast<uint32_t>(4 + Bytes_.size())).U32(0x2B464D45);
        C.B.insert(C.B.end(), Bytes_.begin(), Bytes_.end());
        return C.B;
    }

  private:
    std::vector<uint8_t> Bytes_;
};

// A placeable WMF whose box is (0, 0)-(W, H) in units of 1/Inch inch.
class TWMFFile {
  public:
    TWMFFile(int16_t W, int16_t H, uint16_t Inch, uint16_t Objects = 8) {
        Put16(0xCDD7), Put16(0x9AC6), Put16(0);
        Put16(0), Put16(0), Put16(static_cast<uint16_t>(W)), Put16(static_cast<uint16_t>(H)), Put16(Inch);
        Put16(0), Put16(0), Put16(0);
        Put16(1), Put16(9), Put16(0x300), Put16(0), Put16(0), Put16(Objects), Put16(0), Put16(0), Put16(0);
    }
    // A WMF without the placeable header: its box is what its records say.
    static TWMFFile Plain(uint16_t Objects = 8) {
        TWMFFile F;
        F.Put16(1), F.Put16(9), F.Put16(0x300), F.Put16(0), F.Put16(0), F.Put16(Objects), F.Put16(0),
            F.Put16(0), F.Put16(0);
        return F;
    }
    // CREATEFONTINDIRECT of the height (logical units) and face, in the character set.
    TWMFFile& Font(int16_t Height, const std::string& Face, uint8_t CharSet = 0) {
        std::vector<uint8_t> P;
        auto Word = [&](int32_t V) {
            P.push_back(static_cast<uint8_t>(V)), P.push_back(static_cast<uint8_t>(V >> 8));
        };
        Word(Height), Word(0), Word(0), Word(0), Word(400);
        P.insert(P.end(), {0, 0, 0, CharSet, 0, 0, 0, 0});
        P.insert(P.end(), Face.begin(), Face.end());
        P.resize(P.size() + 32 - std::min<size_t>(Face.size(), 32), 0);
        return Raw(0x02FB, P);
    }
    // TEXTOUT of the bytes at (X, Y).
    TWMFFile& Text(int16_t X, int16_t Y, const std::string& S) {
        std::vector<uint8_t> P{static_cast<uint8_t>(S.size()), static_cast<uint8_t>(S.size() >> 8)};
        P.insert(P.end(), S.begin(), S.end());
        if (P.size() % 2) P.push_back(0);
        P.insert(P.end(), {static_cast<uint8_t>(Y), static_cast<uint8_t>(Y >> 8), static_cast<uint8_t>(X),
                           static_cast<uint8_t>(X >> 8)});
        return Raw(0x0521, P);
    }
    // A record of 16-bit parameters.
    TWMFFile& Record(uint16_t Function, std::initializer_list<int32_t> Params = {}) {
        const uint32_t Words = static_cast<uint32_t>(3 + Params.size());
        Put16(static_cast<uint16_t>(Words)), Put16(static_cast<uint16_t>(Words >> 16)), Put16(Function);
        for (int32_t P : Params) Put16(static_cast<uint16_t>(P));
        return *this;
    }
    // A record with parameter bytes (padded to whole words).
    TWMFFile& Raw(uint16_t Function, std::vector<uint8_t> Params) {
        if (Params.size() % 2) Params.push_back(0);
        const uint32_t Words = static_cast<uint32_t>(3 + Params.size() / 2);
        Put16(static_cast<uint16_t>(Words)), Put16(static_cast<uint16_t>(Words >> 16)), Put16(Function);
        Bytes_.insert(Bytes_.end(), Params.begin(), Params.end());
        return *this;
    }
    std::vector<uint8_t> Finish() {
        Record(0);
        return Bytes_;
    }

  private:
    TWMFFile() = default;
    void Put16(uint16_t V) {
        Bytes_.push_back(static_cast<uint8_t>(V)), Bytes_.push_back(static_cast<uint8_t>(V >> 8));
    }
    std::vector<uint8_t> Bytes_;
};

// The red rectangle drawing: a solid red brush and a black pen of width 1 around (10, 10)-(60, 40).
inline std::vector<uint8_t> RedRectangleEMF() {
    return TEMFFile(100, 100)
        .Brush(1, 0, 0x0000FF)
        .Pen(2, 0, 1, 0x000000)
        .Select(1)
        .Select(2)
        .Rectangle(10, 10, 60, 40)
        .Finish();
}

inline TMetafile MetafileOf(const std::vector<uint8_t>& Bytes, const std::string& Name = "test.emf") {
    TMetafile M;
    M.LoadFromBytes(Bytes, Name);
    return M;
}

// Draws a metafile through both outputs of the walker: the vector canvas into a movie that is then built, and
// the picture output into a small image.
inline void DrawWithBothOutputs(const TMetafile& M) {
    TFlashMovie Movie(0, 0, 64, 48, 12, true);
    try {
        Movie.Canvas().DrawMetafile({0, 0, 64, 48}, M, true);
        Movie.BuildBody();
    } catch (const ESWFError&) {
        // A drawing of more figures than a movie has character IDs for.
    }
    QImage Picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(Qt::white);
    PaintMetafile(M, Picture, QRectF(0, 0, 64, 48));
}
