/*
 * Plays the records of a TMetafile onto a TMetafileOutput, keeping a device context as the
 * system's graphics interface does: mapping mode, window and viewport, world transform, selected
 * pen, brush and font, colours and modes, clip, and a stack of saved states. TImpl::Play walks the
 * records in order and Record dispatches each. Coordinates go through M(), which composes the
 * world and page transforms into frame-relative device units and is cached until a mapping record
 * invalidates it. Figures are drawn through Figure or gathered by the path records, bitmaps go
 * through Blit and DrawBitmap, and text through ShowText. The clip is a list of intersected paths
 * sent to the output after every record.
 */
#include "MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "BMPReader.h"
#include "ClipSender.h"
#include "EmfPlusPlayer.h"
#include "SWFObject.h"
#include "SymbolFonts.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Raster operations.
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008,
    DSTINVERT = 0x00550009,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
    DPa = 0x00A000C9,
    DSTCOPY = 0x00AA0029,
};

// Stock objects, as EMF records name them (the top bit set).
constexpr uint32_t StockBit = 0x80000000;
// Indices once StockBit is masked off. The gaps are indices for which StockPen, StockBrush and
// StockFont all return nullptr, so selecting them changes nothing.
enum : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};

// Text options and alignment.
enum : uint32_t {
    ETO_OPAQUE = 0x2,
    ETO_CLIPPED = 0x4,
    ETO_GLYPH_INDEX = 0x10,
    ETO_PDY = 0x2000,
    ETO_NO_RECT = 0x100,
    ETO_SMALL_CHARS = 0x200,
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// Limits that keep a hostile file from taking time or memory beyond what a drawing can need.
constexpr size_t MaxSavedStates = 4096;
// A longer count is cut to this, and the characters beyond it are dropped.
constexpr uint32_t MaxTextLength = 65535;
constexpr size_t MaxClipPaths = 32;              // intersections kept in the clip
// Charged by Decode: 32 << 20 is 33,554,432 pixels.
constexpr int64_t BitmapPixelBudget = 32 << 20;  // pixels decoded over a whole drawing
constexpr int32_t MaxPatternSide = 256;          // a brush pattern is a tile: larger ones are cut
// Finite clamps every device coordinate to plus or minus this value.
constexpr double MaxCoordinate = 1e7;            // device units

// A COLORREF holds red in its low byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF,
// always opaque.
TMFColor ColorRef(uint32_t C) {
    return {static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16), 255};
}

// An affine map in the row-vector form of the system's transforms: x' = x M11 + y M21 + Dx, y' = x
// M12 + y M22 + Dy.
struct TXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TMFPoint Apply(double X, double Y) const { return {X * M11 + Y * M21 + Dx, X * M12 + Y * M22 + Dy}; }
    // Applies no translation, for extents and directions.
    TMFPoint Vector(double X, double Y) const { return {X * M11 + Y * M21, X * M12 + Y * M22}; }
    // This transform followed by B.
    TXForm Then(const TXForm& B) const {
        // Example: a scale by 2 followed by a shift of 5 in x gives M11 2 and Dx 5, so the point
        // (1, 0) goes to (7, 0).
        return {M11 * B.M11 + M12 * B.M21, M11 * B.M12 + M12 * B.M22,      M21 * B.M11 + M22 * B.M21,
                M21 * B.M12 + M22 * B.M22, Dx * B.M11 + Dy * B.M21 + B.Dx, Dx * B.M12 + Dy * B.M22 + B.Dy};
    }
    double Det() const { return M11 * M22 - M12 * M21; }
    bool Finite() const {
        return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
               std::isfinite(Dx) && std::isfinite(Dy);
    }
    // A determinant this close to 0 counts as singular; Record refuses such world transforms.
    bool Invertible() const { return Finite() && std::abs(Det()) > 1e-12; }
};

double Length(TMFPoint P) {
    return std::hypot(P.X, P.Y);
}

// Style's low four bits are the dash style that Stroke reads; extended pens also carry type, cap
// and join bits above them.
struct TPenObject {
    uint32_t Style = 0;  // PS_* bits
    double Width = 0;    // logical units
    TMFColor Color;
    bool Ext = false;
    bool Null = false;
    std::vector<double> UserDashes;  // logical units
};

struct TBrushObject {
    uint32_t Style = 0;  // 0 solid, 1 null, 2 hatched, other: pattern
    TMFColor Color;
    uint32_t Hatch = 0;
    std::shared_ptr<const TMFBitmap> Pattern;
    bool Mono = false;  // a two-colour pattern, drawn in the text and background colours
};

// Kind tells which pointer is set. Palettes use Other: they take a handle slot but select nothing.
struct TGDIObject {
    enum TKind : uint8_t { Pen, Brush, Font, Other } Kind = Other;
    std::shared_ptr<const TPenObject> PenObject;
    std::shared_ptr<const TBrushObject> BrushObject;
    std::shared_ptr<const TLogFont> FontObject;
};

std::shared_ptr<const TPenObject> MakePen(uint32_t Style, TMFColor Color) {
    TPenObject P;
    // Style 5 is the null style, which Stroke tests too.
    P.Style = Style, P.Color = Color, P.Null = Style == 5;
    return std::make_shared<const TPenObject>(std::move(P));
}

// The stock objects are built once and shared. Other indices return nullptr, so Select can try
// each kind in turn.
std::shared_ptr<const TPenObject> StockPen(uint32_t Index) {
    static const auto White = MakePen(0, {255, 255, 255, 255}), Black = MakePen(0, {0, 0, 0, 255}),
                      Null = MakePen(5, {});
    if (Index == WHITE_PEN) return White;
    if (Index == NULL_PEN) return Null;
    if (Index == BLACK_PEN || Index == DC_PEN) return Black;
    return nullptr;
}

std::shared_ptr<const TBrushObject> MakeBrush(uint32_t Style, uint8_t Grey) {
    TBrushObject B;
    B.Style = Style, B.Color = {Grey, Grey, Grey, 255};
    return std::make_shared<const TBrushObject>(std::move(B));
}

std::shared_ptr<const TBrushObject> StockBrush(uint32_t Index) {
    // Indices 0 to 5 index this table directly: solid greys of 255, 192, 128, 64 and 0, then the
    // null style.
    static const std::shared_ptr<const TBrushObject> Brushes[6] = {MakeBrush(0, 255), MakeBrush(0, 192),
                                                                   MakeBrush(0, 128), MakeBrush(0, 64),
                                                                   MakeBrush(0, 0),   MakeBrush(1, 0)};
    if (Index <= NULL_BRUSH) return Brushes[Index];
    // The DC brush takes the white brush.
    if (Index == DC_BRUSH) return Brushes[WHITE_BRUSH];
    return nullptr;
}

std::shared_ptr<const TLogFont> StockFont(uint32_t Index) {
    auto Make = [](const char* Face, int32_t Height, int32_t Weight) {
        TLogFont F;
        F.FaceName = Face, F.Height = Height, F.Weight = Weight;
        return std::make_shared<const TLogFont>(F);
    };
    // The negative heights ask for a character height and the positive one for a cell height, as
    // LOGFONT heights do.
    static const auto System = Make("Arial", 16, 700), Fixed = Make("Courier New", -13, 400),
                      Variable = Make("Arial", -13, 400), Gui = Make("Tahoma", -11, 400);
    switch (Index) {
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            return Fixed;
        case ANSI_VAR_FONT:
            return Variable;
        case DEFAULT_GUI_FONT:
            return Gui;
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
            return System;
        default:
            return nullptr;
    }
}

// The 8 x 8 hatch patterns: one byte per row, the top bit the left pixel.
const uint8_t HatchRows[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFF},                       // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Packs a colour into the 0xAARRGGBB layout of TMFBitmap pixels: {255, 128, 0, 255} gives
// 0xFFFF8000.
uint32_t Argb(TMFColor C) {
    return static_cast<uint32_t>(C.A) << 24 | static_cast<uint32_t>(C.R) << 16 |
           static_cast<uint32_t>(C.G) << 8 | C.B;
}

// A rectangle of region data: the RGNDATA header (32 bytes) and its rectangles, checked against the
// record. Offset is where the header starts, Size the bytes the record gives it.
std::vector<TRect> RegionRects(const TMFRecord& R, uint64_t Offset, uint64_t Size) {
    std::vector<TRect> Rects;
    // A header that does not fit, or a size smaller than the header, gives no rectangles.
    if (Size < 32 || !R.Has(Offset, Size)) return Rects;
    const uint64_t Count = R.U32(Offset + 8);
    // The count is checked by division, so no product of a huge count can overflow. Example: 96
    // bytes hold (96 - 32) / 16 = 4 rectangles.
    if (Count > (Size - 32) / 16) return Rects;
    Rects.reserve(static_cast<size_t>(Count));
    for (uint64_t i = 0; i < Count; ++i) {
        const uint64_t At = Offset + 32 + 16 * i;
        // Each rectangle is 16 bytes: left, top, right, bottom.
        Rects.push_back({R.I32(At), R.I32(At + 4), R.I32(At + 8), R.I32(At + 12)});
    }
    return Rects;
}

}  // namespace

// ---- TMFPath
// ------------------------------------------------------------------------------------------------

void TMFPath::MoveTo(TMFPoint P) {
    // Start_ is kept so that Close can bring the current point back to it.
    Ops.push_back(OpMove);
    Points.push_back(P);
    Current_ = Start_ = P;
    Open_ = true;
}

void TMFPath::LineTo(TMFPoint P) {
    // A line with no open figure first starts one at the current point, so a line after Close
    // begins where the closed figure began.
    if (!Open_) MoveTo(Current_);
    Ops.push_back(OpLine);
    Points.push_back(P);
    Current_ = P;
}

void TMFPath::CubicTo(TMFPoint C1, TMFPoint C2, TMFPoint P) {
    if (!Open_) MoveTo(Current_);
    Ops.push_back(OpCubic);
    Points.push_back(C1);
    Points.push_back(C2);
    Points.push_back(P);
    Current_ = P;
}

void TMFPath::Close() {
    // Only an open figure is closed; a second Close adds nothing.
    if (!Open_) return;
    Ops.push_back(OpClose);
    Current_ = Start_;
    Open_ = false;
}

void TMFPath::Append(const TMFPath& Other) {
    Ops.insert(Ops.end(), Other.Ops.begin(), Other.Ops.end());
    Points.insert(Points.end(), Other.Points.begin(), Other.Points.end());
    // The joined path is no longer a single rectangle or ellipse, so the outputs must draw it from
    // its points. Drawing state is taken from Other, so further lines go on from Other's last
    // figure.
    Kind = TKind::Path;
    Current_ = Other.Current_, Start_ = Other.Start_, Open_ = Other.Open_;
}

void TMFPath::Translate(double DX, double DY) {
    for (TMFPoint& P : Points) P.X += DX, P.Y += DY;
    // The box and the pen positions move with the points, so a Rect or Ellipse kind stays true
    // after the shift.
    BoxMin.X += DX, BoxMin.Y += DY, BoxMax.X += DX, BoxMax.Y += DY;
    Current_.X += DX, Current_.Y += DY, Start_.X += DX, Start_.Y += DY;
}

bool TMFPath::Bounds(TMFPoint& Min, TMFPoint& Max) const {
    // Control points count, so the box may be larger than the curve itself. An empty path gives
    // false and leaves Min and Max as they were.
    if (Points.empty()) return false;
    Min = Max = Points.front();
    for (const TMFPoint& P : Points) {
        Min.X = std::min(Min.X, P.X), Min.Y = std::min(Min.Y, P.Y);
        Max.X = std::max(Max.X, P.X), Max.Y = std::max(Max.Y, P.Y);
    }
    return true;
}

TMFPath TMFPath::Flattened() const {
    TMFPath Out;
    size_t P = 0;
    for (TOp Op : Ops) {
        switch (Op) {
            case OpMove:
                Out.MoveTo(Points[P++]);
                break;
            case OpLine:
                Out.LineTo(Points[P++]);
                break;
            case OpClose:
                Out.Close();
                break;
            case OpCubic: {
                // Each cubic becomes 8 lines at t = 1/8 to 8/8, starting from the output's current
                // point, which is the end of the previous segment.
                const TMFPoint A = Out.Current(), B = Points[P], C = Points[P + 1], D = Points[P + 2];
                P += 3;
                for (int i = 1; i <= 8; ++i) {
                    const double T = i / 8.0, U = 1 - T;
                    Out.LineTo(
                        {U * U * U * A.X + 3 * U * U * T * B.X + 3 * U * T * T * C.X + T * T * T * D.X,
                         U * U * U * A.Y + 3 * U * U * T * B.Y + 3 * U * T * T * C.Y + T * T * T * D.Y});
                }
                break;
            }
        }
    }
    return Out;
}

TMFPath PlaceArea(const TMFPlace& Place) {
    // The parallelogram Origin, Origin + AxisX, Origin + AxisX + AxisY, Origin + AxisY.
    const TMFPoint O = Place.Origin, X = Place.AxisX, Y = Place.AxisY;
    TMFPath P;
    P.MoveTo(O);
    P.LineTo({O.X + X.X, O.Y + X.Y});
    P.LineTo({O.X + X.X + Y.X, O.Y + X.Y + Y.Y});
    P.LineTo({O.X + Y.X, O.Y + Y.Y});
    P.Close();
    return P;
}

// ---- Raster operations
// --------------------------------------------------------------------------------------

bool IsVectorRop(uint32_t Rop) {
    // Raster operations that DrawBitmap turns into fills, images and blends; any other goes to the
    // output's DrawRasterOp.
    switch (Rop) {
        case SRCCOPY:
        case SRCPAINT:
        case SRCAND:
        case SRCINVERT:
        case NOTSRCCOPY:
        case DSTINVERT:
        case PATCOPY:
        case PATPAINT:
        case PATINVERT:
        case BLACKNESS:
        case WHITENESS:
        case DPa:
        case DSTCOPY:
            return true;
        default:
            return false;
    }
}

bool NeedsRasterFallback(const TMFRecord& R) {
    try {
        // The operation is read at 40 in the blit records and at 68 in STRETCHDIBITS. A record too
        // short to hold it counts as not needing the fallback, and so does any other record type.
        switch (R.Type) {
            case emr::BITBLT:
            case emr::STRETCHBLT:
            case emr::MASKBLT:
                return !IsVectorRop(R.U32(40));
            case emr::STRETCHDIBITS:
                return !IsVectorRop(R.U32(68));
            default:
                return false;
        }
    } catch (const EMFRecordError&) {
        return false;
    }
}

// ---- Bitmaps
// ------------------------------------------------------------------------------------------------

std::shared_ptr<TMFBitmap> TMetafilePlayer::DecodeDIB(const uint8_t* Info, size_t InfoSize,
                                                      const uint8_t* Bits, size_t BitsSize, bool KeepAlpha) {
    // Twelve bytes are the smallest bitmap header.
    if (!Info || InfoSize < 12) return nullptr;
    const size_t Header = BitmapInfoSize(Info, InfoSize);
    if (!Header) return nullptr;
    // Sizes are checked before the bitmap reader takes any memory: no more pixels than the limit, and
    // uncompressed pixels all present in the record.
    const uint32_t HeaderSize = Info[0] | Info[1] << 8 | Info[2] << 16 | static_cast<uint32_t>(Info[3]) << 24;
    int64_t W = 0, H = 0, BitCount = 0, Compression = 0;
    // The 12-byte header has 16-bit width, height and bit count at 4, 6 and 10. Larger headers
    // have 32-bit width and height at 4 and 8 (negative for top-down rows, hence the absolute
    // value), the bit count at 14 and the compression at 16.
    if (HeaderSize == 12) {
        W = Info[4] | Info[5] << 8, H = Info[6] | Info[7] << 8, BitCount = Info[10] | Info[11] << 8;
    } else {
        auto I32 = [&](size_t At) {
            return static_cast<int32_t>(Info[At] | Info[At + 1] << 8 | Info[At + 2] << 16 |
                                        static_cast<uint32_t>(Info[At + 3]) << 24);
        };
        W = I32(4), H = std::llabs(I32(8)), BitCount = Info[14] | Info[15] << 8, Compression = I32(16);
    }
    // W and H stay below 2^31, so their product cannot overflow int64_t.
    if (W <= 0 || H <= 0 || W * H > MaxBitmapPixels) return nullptr;
    // These compressions keep the pixels uncompressed, so the bits must hold every row. Rows are
    // padded to 4 bytes: 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32 bytes, and 5 rows need
    // 160.
    if (Compression == 0 || Compression == 3 || Compression == 6) {
        const uint64_t Stride = ((static_cast<uint64_t>(W) * BitCount + 31) / 32) * 4;
        if (Stride * static_cast<uint64_t>(H) > BitsSize) return nullptr;
    }
    // 32-bit pixels in the usual byte order whose masks leave the top byte out carry their alpha there, as
    // the system blends them: read as plain 32-bit pixels, which keep it.
    auto Mask = [&](size_t At) {
        return static_cast<uint32_t>(Info[At] | Info[At + 1] << 8 | Info[At + 2] << 16) |
               static_cast<uint32_t>(Info[At + 3]) << 24;
    };
    // The masks follow the 40-byte header at 40, 44 and 48.
    const bool AlphaInTopByte = KeepAlpha && HeaderSize == 40 && BitCount == 32 && Compression == 3 &&
                                Header >= 52 && Mask(40) == 0xFF0000 && Mask(44) == 0xFF00 &&
                                Mask(48) == 0xFF;
    // With the alpha kept in the top byte, the masks are dropped and the compression field is
    // cleared (below), so the reader takes the pixels as plain 32-bit pixels.
    const size_t Kept = AlphaInTopByte ? 40 : Header;
    std::vector<uint8_t> File(14 + Kept + BitsSize);
    const uint32_t FileSize = static_cast<uint32_t>(File.size()), Offset = static_cast<uint32_t>(14 + Kept);
    // A file header is put in front of the data so that TBMPReader can read it: the magic bytes,
    // the file size at 2 and the pixel offset at 10.
    File[0] = 'B', File[1] = 'M';
    for (int i = 0; i < 4; ++i) File[2 + i] = static_cast<uint8_t>(FileSize >> (8 * i));
    for (int i = 0; i < 4; ++i) File[10 + i] = static_cast<uint8_t>(Offset >> (8 * i));
    std::memcpy(File.data() + 14, Info, Kept);
    if (AlphaInTopByte) std::fill_n(File.data() + 14 + 16, 4, 0);  // BI_RGB
    if (BitsSize) std::memcpy(File.data() + 14 + Kept, Bits, BitsSize);
    TBMPReader Reader;
    try {
        TMemoryStream Stream(std::move(File));
        Reader.LoadFromStream(Stream, "metafile bitmap");
    } catch (const ESWFError&) {
        return nullptr;
    }
    auto Out = std::make_shared<TMFBitmap>();
    Out->Width = Reader.Width();
    Out->Height = Reader.Height();
    Out->Pixels.resize(static_cast<size_t>(Out->Width) * Out->Height);
    const int Depth = Reader.BitCount();
    bool AnyAlpha = false;
    for (int32_t Y = 0; Y < Out->Height; ++Y) {
        const uint8_t* Row = Reader.ImageRow(Y);
        uint32_t* Target = Out->Pixels.data() + static_cast<size_t>(Y) * Out->Width;
        for (int32_t X = 0; X < Out->Width; ++X) {
            uint32_t A = 255, R = 0, G = 0, B = 0;
            // Depths of 8 and below go through the palette. 16-bit pixels are read as 5 bits per
            // channel and stretched: 31 becomes 255 and 16 becomes 131. 24-bit pixels are stored
            // blue first, and 32-bit pixels add alpha.
            if (Depth <= 8) {
                const TRGBQuad& Q = Reader.Palette()[Reader.PixelIndex(Row, X) & 0xFF];
                R = Q.rgbRed, G = Q.rgbGreen, B = Q.rgbBlue;
            } else if (Depth == 16) {
                const uint32_t V = Row[2 * X] | Row[2 * X + 1] << 8;
                R = (V >> 10 & 31) * 255 / 31, G = (V >> 5 & 31) * 255 / 31, B = (V & 31) * 255 / 31;
            } else if (Depth == 24) {
                B = Row[3 * X], G = Row[3 * X + 1], R = Row[3 * X + 2];
            } else {
                B = Row[4 * X], G = Row[4 * X + 1], R = Row[4 * X + 2], A = Row[4 * X + 3];
                if (A) AnyAlpha = true;
            }
            Target[X] = A << 24 | R << 16 | G << 8 | B;
        }
    }
    // Only a 32-bit bitmap with some alpha keeps it; any other is opaque.
    const bool Alpha = KeepAlpha && Depth == 32 && AnyAlpha;
    if (!Alpha) {
        // Opaque bitmaps get alpha 255, since the top byte of plain 32-bit pixels is usually 0.
        for (uint32_t& P : Out->Pixels) P |= 0xFF000000;
    } else {
        // HasAlpha is set only when some pixel is not fully opaque.
        Out->HasAlpha =
            std::any_of(Out->Pixels.begin(), Out->Pixels.end(), [](uint32_t P) { return P >> 24 != 255; });
    }
    return Out;
}

namespace {

// The part (X, Y, W, H) of a bitmap; nullptr when nothing of it is inside.
std::shared_ptr<const TMFBitmap> Crop(const std::shared_ptr<const TMFBitmap>& B, int64_t X, int64_t Y,
                                      int64_t W, int64_t H) {
    // The box is clamped to the bitmap: X = -5 and W = 20 on a 10-pixel width gives columns 0 to
    // 10.
    const int64_t X0 = std::clamp<int64_t>(X, 0, B->Width), Y0 = std::clamp<int64_t>(Y, 0, B->Height);
    const int64_t X1 = std::clamp<int64_t>(X + W, 0, B->Width), Y1 = std::clamp<int64_t>(Y + H, 0, B->Height);
    if (X1 <= X0 || Y1 <= Y0) return nullptr;
    // A box that covers the whole bitmap returns the same bitmap without copying it.
    if (X0 == 0 && Y0 == 0 && X1 == B->Width && Y1 == B->Height) return B;
    auto Out = std::make_shared<TMFBitmap>();
    Out->Width = static_cast<int32_t>(X1 - X0), Out->Height = static_cast<int32_t>(Y1 - Y0);
    Out->HasAlpha = B->HasAlpha;
    Out->Pixels.reserve(static_cast<size_t>(Out->Width) * Out->Height);
    for (int64_t Row = Y0; Row < Y1; ++Row) {
        const uint32_t* Src = B->Pixels.data() + Row * B->Width;
        Out->Pixels.insert(Out->Pixels.end(), Src + X0, Src + X1);
    }
    return Out;
}

}  // namespace

// ---- The device context
// -------------------------------------------------------------------------------------

struct TMetafilePlayer::TImpl {
    // Everything SAVEDC copies and RESTOREDC brings back; the defaults are those of a new device
    // context. Current is kept in device units, so it does not move when the mapping changes
    // later.
    struct TState {
        int MapMode = 1;
        TMFPoint WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
        bool WinExtSet = false, VpOrgSet = false, VpExtSet = false;
        double CharExtra = 0;  // logical units added to every character's advance
        TXForm World;
        std::shared_ptr<const TPenObject> Pen = StockPen(BLACK_PEN);
        std::shared_ptr<const TBrushObject> Brush = StockBrush(WHITE_BRUSH);
        std::shared_ptr<const TLogFont> Font = StockFont(SYSTEM_FONT);
        TMFColor TextColor{0, 0, 0, 255}, BkColor{255, 255, 255, 255};
        int BkMode = 2;    // OPAQUE
        int PolyFill = 1;  // ALTERNATE
        uint32_t TextAlign = 0;
        int ArcDirection = 1;  // counter-clockwise
        int Rop2 = 13;         // R2_COPYPEN
        TMFPoint Current;      // device units
        // Shared and const, so saved states share a clip cheaply and a change always makes a new
        // one.
        std::shared_ptr<const TMFClip> Clip;
    };

    // Pixel refers to TMetafilePlayer::Pixel, so a value set after construction is still seen.
    TImpl(const TMetafile& M, TMetafileOutput& O, double& P) : File(M), Out(O), Pixel(P) {}

    const TMetafile& File;
    TMetafileOutput& Out;
    double& Pixel;
    TState S;
    std::vector<TState> Saved;
    std::unordered_map<uint32_t, TGDIObject> Objects;
    // Object indices must be below this. Play replaces it with the header's handle count when
    // there is one.
    uint32_t HandleCount = 65535;
    TXForm Matrix;  // logical to device (frame-relative)
    bool MatrixValid = false;
    TMFPath Path;
    bool InPath = false, PathReady = false;
    TMFPath Pending;  // consecutive MOVETOEX and LINETO records, drawn when another record comes
    TClipSender Clips;

    void Play();
    void Record(const TMFRecord& R);

    // ---- Mapping ----
    const TXForm& M() {
        // Composed on first use. Every record that changes the world transform or the page mapping
        // must call Invalidate, or later figures use the old mapping.
        if (!MatrixValid) {
            Matrix = S.World.Then(PageToDevice());
            MatrixValid = true;
        }
        return Matrix;
    }
    TXForm PageToDevice() const;
    TMFPoint Dev(double X, double Y) { return Finite(M().Apply(X, Y)); }
    TMFPoint Dev(TMFPoint P) { return Dev(P.X, P.Y); }
    // Transforms far beyond any drawing (or overflowing) are held to a range the outputs can draw.
    static TMFPoint Finite(TMFPoint P) {
        // A value that is not finite becomes 0; 3e9 becomes 1e7.
        auto Hold = [](double V) {
            return std::isfinite(V) ? std::clamp(V, -MaxCoordinate, MaxCoordinate) : 0.0;
        };
        return {Hold(P.X), Hold(P.Y)};
    }
    int64_t PixelBudget = BitmapPixelBudget;
    // Decodes a bitmap of the record within the drawing's pixel budget.
    std::shared_ptr<TMFBitmap> Decode(const TMFRecord& R, uint64_t InfoAt, uint64_t InfoSize, uint64_t BitsAt,
                                      uint64_t BitsSize, bool KeepAlpha);
    // No rotation or shear, so Box, Ellipse and RoundRect can mark their kind for the outputs.
    bool AxisAligned() { return std::abs(M().M12) < 1e-9 && std::abs(M().M21) < 1e-9; }
    // The mean device units per logical unit, for line widths: a map of 2 by 3 gives sqrt(6),
    // about 2.45.
    double LineScale() { return std::sqrt(std::abs(M().Det())); }
    void Invalidate() { MatrixValid = false; }

    // ---- Styles ----
    TMFFill Fill(const std::shared_ptr<const TBrushObject>& Brush);
    TMFFill Fill() { return Fill(S.Brush); }
    TMFStroke Stroke();
    bool Rop2Draws() const { return S.Rop2 != 11; }  // R2_NOP
    void ApplyRop2(TMFFill& F, TMFStroke& St) const;

    // ---- Figures ----
    void Figure(const TMFPath& P, bool Filled);
    void FlushPending();
    std::vector<TMFPoint> ReadPoints(const TMFRecord& R, uint64_t CountAt, uint64_t PointsAt, bool Short);
    void Poly(const TMFRecord& R, bool Short, bool Closed, bool Bezier, bool FromCurrent);
    void PolyPoly(const TMFRecord& R, bool Short, bool Closed);
    void PolyDraw(const TMFRecord& R, bool Short);
    TMFPath Box(int32_t L, int32_t T, int32_t Rt, int32_t B);
    TMFPath Ellipse(int32_t L, int32_t T, int32_t Rt, int32_t B);
    TMFPath RoundRect(int32_t L, int32_t T, int32_t Rt, int32_t B, int32_t W, int32_t H);
    void Arc(TMFPath& P, double CX, double CY, double RX, double RY, double T0, double Sweep, bool Connect);
    void ArcRecord(const TMFRecord& R, int Kind);  // 0 arc, 1 chord, 2 pie, 3 arcto
    void AngleArc(const TMFRecord& R);
    // Inside a path bracket, figures go to the path; outside it, into the pending run of lines.
    TMFPath& Target() { return InPath ? Path : Pending; }
    // The arc direction holds on the device: counter-clockwise there is clockwise in logical units when the
    // mapping mirrors. True when figures run the other way than their parameter (angles grow
    // counter-clockwise in logical units with y downwards).
    bool NegativeSweep() { return (S.ArcDirection == 2) == (M().Det() > 0); }

    // ---- Clip ----
    void CombineClip(const TMFPath& Region, int Mode, bool EvenOdd);
    void SyncClip();
    TMFPath RectsPath(const std::vector<TRect>& Rects, bool Logical);

    // ---- Objects ----
    bool ValidHandle(uint32_t Index) const { return Index > 0 && Index < HandleCount; }
    void Select(uint32_t Handle);
    void CreatePen(const TMFRecord& R);
    void ExtCreatePen(const TMFRecord& R);
    void CreateBrush(const TMFRecord& R);
    void CreatePatternBrush(const TMFRecord& R, bool Mono);
    void CreateFont(const TMFRecord& R);

    // ---- Bitmaps and text ----
    void Blit(const TMFRecord& R);
    void DrawBitmap(std::shared_ptr<const TMFBitmap> Source, const TMFPlace& Place, uint32_t Rop,
                    double Alpha);
    void FillRegion(const TMFRecord& R);
    void Gradient(const TMFRecord& R);
    void Text(const TMFRecord& R);
    void SmallText(const TMFRecord& R);
    void ShowText(std::u16string Codes, std::string Ansi, TMFPoint Reference, uint32_t Options,
                  const TRect* Box, const std::vector<double>& Dx, bool Compatible);
};

TXForm TMetafilePlayer::TImpl::PageToDevice() const {
    // SX and SY are device units per logical unit. The fixed modes take the device's pixels per
    // millimetre from the header, or 96 to the inch, and negate y because their y grows upwards.
    double SX = 1, SY = 1;
    TMFPoint VpOrg = S.VpOrg;
    const TMFHeader& H = File.Header();
    double MMX = 96 / 25.4, MMY = 96 / 25.4;  // device units per millimetre
    if (H.DevicePixelsX > 0 && H.DeviceMillimetersX > 0) MMX = double(H.DevicePixelsX) / H.DeviceMillimetersX;
    if (H.DevicePixelsY > 0 && H.DeviceMillimetersY > 0) MMY = double(H.DevicePixelsY) / H.DeviceMillimetersY;
    switch (S.MapMode) {
        case 2:
            SX = 0.1 * MMX, SY = -0.1 * MMY;
            break;  // MM_LOMETRIC
        case 3:
            // Example at 96 to the inch: MMX is about 3.78, so SX is about 0.0378, and 1000 units
            // (10 mm) are about 37.8 device units.
            SX = 0.01 * MMX, SY = -0.01 * MMY;
            break;  // MM_HIMETRIC
        case 4:
            SX = 0.254 * MMX, SY = -0.254 * MMY;
            break;  // MM_LOENGLISH
        case 5:
            SX = 0.0254 * MMX, SY = -0.0254 * MMY;
            break;  // MM_HIENGLISH
        case 6:
            SX = 25.4 / 1440 * MMX, SY = -25.4 / 1440 * MMY;
            break;  // MM_TWIPS
        case 7:     // MM_ISOTROPIC
        case 8: {   // MM_ANISOTROPIC
            // A window without a viewport is mapped onto the picture's frame, as the system plays a metafile
            // into its frame.
            const bool OntoFrame = S.WinExtSet && !S.VpExtSet;
            const TMFPoint VpExt = OntoFrame ? TMFPoint{File.FrameWidth(), File.FrameHeight()} : S.VpExt;
            // Without an origin of its own, the viewport starts at the frame's corner.
            if (OntoFrame && !S.VpOrgSet) VpOrg = {File.FrameLeft(), File.FrameTop()};
            SX = VpExt.X / S.WinExt.X, SY = VpExt.Y / S.WinExt.Y;
            if (S.MapMode == 7) {
                // Both axes take the smaller scale with their own signs: SX 2 and SY -3 become 2
                // and -2.
                const double Smaller = std::min(std::abs(SX), std::abs(SY));
                SX = std::copysign(Smaller, SX), SY = std::copysign(Smaller, SY);
            }
            break;
        }
        default:
            break;  // MM_TEXT
    }
    TXForm T;
    T.M11 = SX, T.M22 = SY;
    // The window origin lands on the viewport origin, and the frame's corner is subtracted so that
    // device coordinates count from the frame. Example: WinOrg x 100, SX 1, VpOrg x 0 and
    // FrameLeft 10 give Dx = -110.
    T.Dx = VpOrg.X - S.WinOrg.X * SX - File.FrameLeft();
    T.Dy = VpOrg.Y - S.WinOrg.Y * SY - File.FrameTop();
    return T;
}

// ---- Styles
// -------------------------------------------------------------------------------------------------

TMFFill TMetafilePlayer::TImpl::Fill(const std::shared_ptr<const TBrushObject>& Brush) {
    TMFFill F;
    // A missing or null brush gives the empty fill, which draws nothing.
    if (!Brush || Brush->Style == 1) return F;
    if (Brush->Style == 0) {
        F.Kind = TMFFill::Solid;
        F.Color = Brush->Color;
        return F;
    }
    auto Tile = std::make_shared<TMFBitmap>();
    if (Brush->Style == 2) {
        // The hatch in the brush's colour over the background colour, or over nothing when transparent.
        Tile->Width = Tile->Height = 8;
        const uint32_t Line = Argb(Brush->Color), Back = S.BkMode == 2 ? Argb(S.BkColor) : 0;
        Tile->HasAlpha = S.BkMode != 2;
        // Hatch indices above 5 take the last pattern. The tile is made at each fill, so it
        // follows the background mode and colour in force then, not when the brush was made.
        const uint8_t* Rows = HatchRows[std::min<uint32_t>(Brush->Hatch, 5)];
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X) Tile->Pixels.push_back(Rows[Y] & (0x80 >> X) ? Line : Back);
    } else if (Brush->Pattern) {
        if (Brush->Mono) {
            // Two colours: the first palette entry shows the text colour, the second the background.
            Tile->Width = Brush->Pattern->Width, Tile->Height = Brush->Pattern->Height;
            // Pixels of the same colour as the pattern's first pixel take the text colour; all
            // others take the background colour.
            const uint32_t First = Brush->Pattern->Pixels.empty() ? 0 : Brush->Pattern->Pixels.front();
            for (uint32_t P : Brush->Pattern->Pixels)
                Tile->Pixels.push_back(P == First ? Argb(S.TextColor) : Argb(S.BkColor));
        } else {
            *Tile = *Brush->Pattern;
        }
    } else {
        // A pattern brush without a bitmap fills solid in its colour.
        F.Kind = TMFFill::Solid;
        F.Color = Brush->Color;
        return F;
    }
    F.Kind = TMFFill::Pattern;
    F.Color = Brush->Color;
    F.Tile = Tile;
    return F;
}

TMFStroke TMetafilePlayer::TImpl::Stroke() {
    TMFStroke St;
    const TPenObject* P = S.Pen.get();
    // A missing or null pen gives the default stroke, which is not visible.
    if (!P || P->Null || (P->Style & 0xF) == 5) return St;
    St.Visible = true;
    St.Color = P->Color;
    // Extended pens are geometric when their type bits are set; plain pens when they have a width.
    // A cosmetic pen gets width 0, which the outputs draw as a hairline.
    const bool Geometric = P->Ext ? (P->Style & 0xF0000) != 0 : P->Width > 0;
    St.Width = Geometric ? P->Width * LineScale() : 0;
    if (!std::isfinite(St.Width) || St.Width < 0) St.Width = 0;
    St.Width = std::min(St.Width, 1e6);
    const uint32_t Style = P->Style & 0xF;
    // Dash and gap lengths in output pixels for styles 1 to 4 (dash, dot, dash-dot, dash-dot-dot).
    static const std::vector<uint8_t> Patterns[5] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    // Plain pens wider than a pixel are drawn solid, as the system draws them.
    const bool Wide = !P->Ext && St.Width > 1.5;
    if (Style >= 1 && Style <= 4 && !Wide) St.Dashes = Patterns[Style];
    if (Style == 8) St.Dashes = {1, 1};  // PS_ALTERNATE
    if (Style == 7 && !P->UserDashes.empty()) {
        for (double D : P->UserDashes) {
            // User dashes are in logical units. Example: 10 units at LineScale 2 and Pixel 1 is 20
            // pixels. The clamp keeps each entry within 1 to 255 to fit a byte.
            const double Pixels = D * LineScale() / std::max(Pixel, 1e-9);
            St.Dashes.push_back(static_cast<uint8_t>(std::clamp(std::lround(Pixels), 1L, 255L)));
        }
        // An odd count repeats its last entry, so the lengths pair up as dash and gap.
        if (St.Dashes.size() % 2) St.Dashes.push_back(St.Dashes.back());
    }
    // An opaque background fills the gaps in the background colour.
    if (!St.Dashes.empty() && S.BkMode == 2) {
        St.HasGapColor = true;
        St.GapColor = S.BkColor;
    }
    if (P->Ext) {
        // Cap bits 0x100 give square and 0x200 flat caps, any other round; join bits 0x1000 give
        // bevel and 0x2000 miter joins, any other round.
        const uint32_t Cap = P->Style & 0xF00, Join = P->Style & 0xF000;
        St.Cap = Cap == 0x100   ? TMFStroke::SquareCap
                 : Cap == 0x200 ? TMFStroke::FlatCap
                                : TMFStroke::RoundCap;
        St.Join = Join == 0x1000   ? TMFStroke::BevelJoin
                  : Join == 0x2000 ? TMFStroke::MiterJoin
                                   : TMFStroke::RoundJoin;
    }
    return St;
}

void TMetafilePlayer::TImpl::ApplyRop2(TMFFill& F, TMFStroke& St) const {
    auto Force = [&](TMFColor C) {
        // Forced colours replace the fill's kind only when there is a fill, so an unfilled figure
        // stays unfilled.
        if (F.Kind != TMFFill::None) F.Kind = TMFFill::Solid, F.Color = C;
        St.Color = C;
    };
    switch (S.Rop2) {
        case 1:
            Force({0, 0, 0, 255});
            break;  // R2_BLACK
        case 16:
            Force({255, 255, 255, 255});
            break;  // R2_WHITE
        case 6:
            Force({255, 255, 255, 255}), F.Blend = TMFBlend::Invert;
            break;  // R2_NOT
        case 7:
            // The blend is set on the fill only; TMetafilePainter applies it to the stroke of the
            // same call too.
            F.Blend = TMFBlend::Difference;
            break;  // R2_XORPEN
        case 9:
            F.Blend = TMFBlend::Darken;
            break;  // R2_MASKPEN
        case 15:
            F.Blend = TMFBlend::Lighten;
            break;  // R2_MERGEPEN
        // Any other mode, R2_COPYPEN among them, draws the colours as they are.
        default:
            break;
    }
}

// ---- Figures
// ------------------------------------------------------------------------------------------------

void TMetafilePlayer::TImpl::Figure(const TMFPath& P, bool Filled) {
    if (P.Empty()) return;
    // Inside a path bracket a figure only adds to the path; it is drawn by the later fill or
    // stroke records.
    if (InPath) {
        Path.Append(P);
        return;
    }
    if (!Rop2Draws()) return;
    TMFFill F = Filled ? Fill() : TMFFill{};
    TMFStroke St = Stroke();
    ApplyRop2(F, St);
    if (F.Kind == TMFFill::None && !St.Visible) return;
    // Only closed shapes are filled, and the winding rule is used when the fill mode is 2.
    Out.DrawPath(P, F, St, S.PolyFill == 2);
}

void TMetafilePlayer::TImpl::FlushPending() {
    if (Pending.Empty()) return;
    TMFPath P;
    // Pending is emptied before drawing. Lines are never filled.
    std::swap(P, Pending);
    TMFStroke St = Stroke();
    TMFFill F;
    ApplyRop2(F, St);
    if (St.Visible && Rop2Draws()) Out.DrawPath(P, F, St, false);
}

std::vector<TMFPoint> TMetafilePlayer::TImpl::ReadPoints(const TMFRecord& R, uint64_t CountAt,
                                                         uint64_t PointsAt, bool Short) {
    // Each point takes 4 bytes in the 16-bit records and 8 otherwise. The count is at most 2^32 -
    // 1, so Count * Each cannot overflow. The thrown error makes Play skip the record.
    const uint64_t Count = R.U32(CountAt);
    const uint64_t Each = Short ? 4 : 8;
    // The count is believed only as far as the record holds the points.
    if (!R.Has(PointsAt, Count * Each)) throw EMFRecordError("points past the record's end");
    std::vector<TMFPoint> Points;
    Points.reserve(static_cast<size_t>(Count));
    for (uint64_t i = 0; i < Count; ++i) {
        const uint64_t At = PointsAt + i * Each;
        Points.push_back(Short ? Dev(R.I16(At), R.I16(At + 2)) : Dev(R.I32(At), R.I32(At + 4)));
    }
    return Points;
}

void TMetafilePlayer::TImpl::Poly(const TMFRecord& R, bool Short, bool Closed, bool Bezier,
                                  bool FromCurrent) {
    // The count follows the 16-byte bounds at 24, and the points start at 28.
    const std::vector<TMFPoint> Points = ReadPoints(R, 24, 28, Short);
    if (Points.empty()) return;
    TMFPath P;
    // The TO records extend the path or the pending lines from the current point; the others build
    // a figure of their own from their first point.
    TMFPath& Into = FromCurrent ? Target() : P;
    size_t First = 0;
    if (FromCurrent) {
        if (!Into.FigureOpen()) Into.MoveTo(S.Current);
    } else {
        P.MoveTo(Points[0]);
        First = 1;
    }
    if (Bezier) {
        size_t i = First;
        // Beziers take points in threes, and 1 or 2 left over become lines. With 6 points (the
        // first a move): one cubic through points 1 to 3, then lines to 4 and 5.
        for (; i + 2 < Points.size(); i += 3) Into.CubicTo(Points[i], Points[i + 1], Points[i + 2]);
        for (; i < Points.size(); ++i) Into.LineTo(Points[i]);
    } else {
        for (size_t i = First; i < Points.size(); ++i) Into.LineTo(Points[i]);
    }
    // Only a figure of its own is closed: Closed is never set together with FromCurrent.
    if (Closed) P.Close();
    if (FromCurrent) {
        S.Current = Points.back();
        // Outside a path the TO records draw at once, with the lines before them.
        if (!InPath) FlushPending();
        return;
    }
    Figure(P, Closed);
}

void TMetafilePlayer::TImpl::PolyPoly(const TMFRecord& R, bool Short, bool Closed) {
    // The polygon counts follow at 32, then all the points. Polys * 4 is at most about 2^34, so
    // the checks cannot overflow.
    const uint64_t Polys = R.U32(24), Total = R.U32(28);
    const uint64_t Each = Short ? 4 : 8;
    if (!R.Has(32, Polys * 4)) throw EMFRecordError("counts past the record's end");
    const uint64_t PointsAt = 32 + Polys * 4;
    if (!R.Has(PointsAt, Total * Each)) throw EMFRecordError("points past the record's end");
    TMFPath P;
    uint64_t At = 0;
    for (uint64_t i = 0; i < Polys; ++i) {
        const uint64_t Count = R.U32(32 + 4 * i);
        // A polygon claiming more points than the total has left ends the figure there.
        if (Count > Total - At) break;
        for (uint64_t k = 0; k < Count; ++k, ++At) {
            const uint64_t Offset = PointsAt + At * Each;
            const TMFPoint Q =
                Short ? Dev(R.I16(Offset), R.I16(Offset + 2)) : Dev(R.I32(Offset), R.I32(Offset + 4));
            if (k == 0)
                P.MoveTo(Q);
            else
                P.LineTo(Q);
        }
        // Each polygon is closed on its own, so the fill treats it as a separate contour.
        if (Closed) P.Close();
    }
    Figure(P, Closed);
}

void TMetafilePlayer::TImpl::PolyDraw(const TMFRecord& R, bool Short) {
    const std::vector<TMFPoint> Points = ReadPoints(R, 24, 28, Short);
    // The type bytes follow the points, one per point.
    const uint64_t TypesAt = 28 + Points.size() * (Short ? 4 : 8);
    if (!R.Has(TypesAt, Points.size())) throw EMFRecordError("point types past the record's end");
    TMFPath& Into = Target();
    if (!Into.FigureOpen()) Into.MoveTo(S.Current);
    for (size_t i = 0; i < Points.size(); ++i) {
        const uint8_t Type = R.U8(TypesAt + i);
        // Type bits: 6 moves, 4 starts a bezier that takes the next two points too, anything else
        // draws a line. Bit 1 closes the figure.
        if ((Type & 6) == 6) {
            Into.MoveTo(Points[i]);
        } else if ((Type & 6) == 4 && i + 2 < Points.size()) {
            Into.CubicTo(Points[i], Points[i + 1], Points[i + 2]);
            i += 2;
        } else {
            Into.LineTo(Points[i]);
        }
        // After a bezier, i is on its last point, so that point's close bit is read.
        if (R.U8(TypesAt + i) & 1) Into.Close();
    }
    if (!Points.empty()) S.Current = Points.back();
    if (!InPath) FlushPending();
}

TMFPath TMetafilePlayer::TImpl::Box(int32_t L, int32_t T, int32_t Rt, int32_t B) {
    TMFPath P;
    P.MoveTo(Dev(L, T));
    // In a path the direction decides what a winding fill leaves as holes: it follows the arc direction.
    if (InPath && !NegativeSweep()) {
        P.LineTo(Dev(L, B));
        P.LineTo(Dev(Rt, B));
        P.LineTo(Dev(Rt, T));
    } else {
        P.LineTo(Dev(Rt, T));
        P.LineTo(Dev(Rt, B));
        P.LineTo(Dev(L, B));
    }
    P.Close();
    // The outputs may draw a marked rectangle straight from its box.
    if (AxisAligned()) {
        const TMFPoint A = Dev(L, T), C = Dev(Rt, B);
        P.Kind = TMFPath::TKind::Rect;
        P.BoxMin = {std::min(A.X, C.X), std::min(A.Y, C.Y)};
        P.BoxMax = {std::max(A.X, C.X), std::max(A.Y, C.Y)};
    }
    return P;
}

// An elliptic arc in logical units, from parameter T0 over Sweep (radians, counter-clockwise on the screen),
// as cubic curves of at most a quarter turn each, joined to the figure with a line when Connect.
void TMetafilePlayer::TImpl::Arc(TMFPath& P, double CX, double CY, double RX, double RY, double T0,
                                 double Sweep, bool Connect) {
    // y is subtracted because y grows downwards, so a growing T turns counter-clockwise on the
    // screen. Tangent is At's derivative.
    auto At = [&](double T) { return TMFPoint{CX + RX * std::cos(T), CY - RY * std::sin(T)}; };
    auto Tangent = [&](double T) { return TMFPoint{-RX * std::sin(T), -RY * std::cos(T)}; };
    // A full turn takes 4 pieces and a third of a turn takes 2. The tolerance keeps an exact
    // quarter turn at one piece.
    const int N = std::max(1, static_cast<int>(std::ceil(std::abs(Sweep) / (Pi / 2) - 1e-9)));
    // The usual length of a cubic's handles for an arc: about 0.5523 for a quarter turn.
    const double Step = Sweep / N, K = 4.0 / 3.0 * std::tan(Step / 4);
    const TMFPoint Start = At(T0);
    // Connect joins the arc to an open figure with a line; otherwise the arc starts a figure of
    // its own.
    if (Connect && P.FigureOpen())
        P.LineTo(Dev(Start));
    else
        P.MoveTo(Dev(Start));
    for (int i = 0; i < N; ++i) {
        const double A = T0 + i * Step, B = A + Step;
        const TMFPoint PA = At(A), PB = At(B), TA = Tangent(A), TB = Tangent(B);
        P.CubicTo(Dev(PA.X + K * TA.X, PA.Y + K * TA.Y), Dev(PB.X - K * TB.X, PB.Y - K * TB.Y), Dev(PB));
    }
}

TMFPath TMetafilePlayer::TImpl::Ellipse(int32_t L, int32_t T, int32_t Rt, int32_t B) {
    TMFPath P;
    // The box's centre and half its sides; the turn starts at the right end of the ellipse.
    const double CX = (double(L) + Rt) / 2, CY = (double(T) + B) / 2;
    const double RX = std::abs(double(Rt) - L) / 2, RY = std::abs(double(B) - T) / 2;
    // In a path the turn follows the arc direction, which decides the holes a winding fill leaves.
    Arc(P, CX, CY, RX, RY, 0, InPath && NegativeSweep() ? -2 * Pi : 2 * Pi, false);
    P.Close();
    if (AxisAligned()) {
        const TMFPoint A = Dev(L, T), C = Dev(Rt, B);
        P.Kind = TMFPath::TKind::Ellipse;
        P.BoxMin = {std::min(A.X, C.X), std::min(A.Y, C.Y)};
        P.BoxMax = {std::max(A.X, C.X), std::max(A.Y, C.Y)};
        // Never thinner than a pixel, as the system draws it.
        if (P.BoxMax.X - P.BoxMin.X < 1) P.BoxMax.X = P.BoxMin.X + 1;
        if (P.BoxMax.Y - P.BoxMin.Y < 1) P.BoxMax.Y = P.BoxMin.Y + 1;
    }
    return P;
}

TMFPath TMetafilePlayer::TImpl::RoundRect(int32_t L, int32_t T, int32_t Rt, int32_t B, int32_t W, int32_t H) {
    // W and H are the full width and height of the corner ellipse, so the radii are half of them,
    // but never more than half the box. A 100 x 40 box with W = H = 60 gives RX 30 and RY 20.
    const double X0 = std::min(L, Rt), X1 = std::max(L, Rt), Y0 = std::min(T, B), Y1 = std::max(T, B);
    const double RX = std::min(std::abs(W) / 2.0, (X1 - X0) / 2),
                 RY = std::min(std::abs(H) / 2.0, (Y1 - Y0) / 2);
    TMFPath P;
    P.MoveTo(Dev(X0 + RX, Y0));
    P.LineTo(Dev(X1 - RX, Y0));
    // From the top edge, each corner is a quarter turn of -Pi/2, clockwise on the screen in
    // logical units.
    Arc(P, X1 - RX, Y0 + RY, RX, RY, Pi / 2, -Pi / 2, true);
    P.LineTo(Dev(X1, Y1 - RY));
    Arc(P, X1 - RX, Y1 - RY, RX, RY, 0, -Pi / 2, true);
    P.LineTo(Dev(X0 + RX, Y1));
    Arc(P, X0 + RX, Y1 - RY, RX, RY, -Pi / 2, -Pi / 2, true);
    P.LineTo(Dev(X0, Y0 + RY));
    Arc(P, X0 + RX, Y0 + RY, RX, RY, Pi, -Pi / 2, true);
    P.Close();
    if (AxisAligned()) {
        const TMFPoint A = Dev(X0, Y0), C = Dev(X1, Y1);
        P.Kind = TMFPath::TKind::RoundRect;
        P.BoxMin = {std::min(A.X, C.X), std::min(A.Y, C.Y)};
        P.BoxMax = {std::max(A.X, C.X), std::max(A.Y, C.Y)};
        // Radius is in device units, through the axis scales of the mapping.
        P.Radius = {RX * std::abs(M().M11), RY * std::abs(M().M22)};
    }
    return P;
}

void TMetafilePlayer::TImpl::ArcRecord(const TMFRecord& R, int Kind) {
    // The bounding box, then the start and end points that only give the angles.
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    const double SX = R.I32(24), SY = R.I32(28), EX = R.I32(32), EY = R.I32(36);
    const double CX = (L + Rt) / 2, CY = (T + B) / 2, RX = std::abs(Rt - L) / 2, RY = std::abs(B - T) / 2;
    // A flat box draws nothing.
    if (RX <= 0 || RY <= 0) return;
    // Angles are taken on the unit circle after dividing by the radii, with y negated. Example:
    // box (0, 0, 100, 100), start (100, 50) gives T0 = 0, end (50, 0) gives T1 = Pi/2, a
    // counter-clockwise sweep of Pi/2.
    const double T0 = std::atan2(-(SY - CY) / RY, (SX - CX) / RX);
    const double T1 = std::atan2(-(EY - CY) / RY, (EX - CX) / RX);
    double Sweep = T1 - T0;
    // The sweep is made nonzero in the drawing's direction, so equal start and end points give a
    // full turn.
    if (NegativeSweep()) {
        while (Sweep >= 0) Sweep -= 2 * Pi;
    } else {
        while (Sweep <= 0) Sweep += 2 * Pi;
    }
    if (Kind == 3) {  // ARCTO: a line from the current point, and the current point moves to the end
        TMFPath& Into = Target();
        if (!Into.FigureOpen()) Into.MoveTo(S.Current);
        Arc(Into, CX, CY, RX, RY, T0, Sweep, true);
        S.Current = Into.Current();
        if (!InPath) FlushPending();
        return;
    }
    TMFPath P;
    // A pie runs from the centre around the arc and back; a chord closes the arc on itself; an arc
    // stays open and unfilled.
    if (Kind == 2) {
        P.MoveTo(Dev(CX, CY));
        Arc(P, CX, CY, RX, RY, T0, Sweep, true);
    } else {
        Arc(P, CX, CY, RX, RY, T0, Sweep, false);
    }
    if (Kind != 0) P.Close();
    Figure(P, Kind != 0);
}

void TMetafilePlayer::TImpl::AngleArc(const TMFRecord& R) {
    const double CX = R.I32(8), CY = R.I32(12), Radius = R.U32(16);
    // Angles are in degrees. The sweep is held to ten turns, which bounds the number of cubic
    // pieces.
    const double Start = R.F32(20) * Pi / 180, Sweep = std::clamp<double>(R.F32(24), -3600, 3600) * Pi / 180;
    TMFPath& Into = Target();
    if (!Into.FigureOpen()) Into.MoveTo(S.Current);
    // Connect draws the line from the current point to the arc's start.
    if (Sweep != 0) Arc(Into, CX, CY, Radius, Radius, Start, Sweep, true);
    S.Current = Into.Current();
    if (!InPath) FlushPending();
}

// ---- Clip
// ---------------------------------------------------------------------------------------------------

TMFPath TMetafilePlayer::TImpl::RectsPath(const std::vector<TRect>& Rects, bool Logical) {
    TMFPath P;
    for (const TRect& R : Rects) {
        auto At = [&](double X, double Y) {
            // Region rectangles of the clip records are already in device units and only move to
            // the frame's origin.
            return Logical ? Dev(X, Y) : TMFPoint{X - File.FrameLeft(), Y - File.FrameTop()};
        };
        P.MoveTo(At(R.Left, R.Top));
        P.LineTo(At(R.Right, R.Top));
        P.LineTo(At(R.Right, R.Bottom));
        P.LineTo(At(R.Left, R.Bottom));
        P.Close();
    }
    return P;
}

// Mode: 1 and, 2 or, 3 exclusive or, 4 difference, 5 copy.
void TMetafilePlayer::TImpl::CombineClip(const TMFPath& Region, int Mode, bool EvenOdd) {
    // Once the clip holds the maximum of intersections, further intersections and differences are
    // ignored.
    if ((Mode == 1 || Mode == 4) && S.Clip && S.Clip->size() >= MaxClipPaths) return;
    // Copied, because saved states may share the current clip.
    TMFClip Clip = S.Clip ? *S.Clip : TMFClip{};
    // The whole plane, for the complement of a region (a box far beyond any drawing).
    auto Complement = [&] {
        TMFClipPath C;
        // Example: a 800 x 600 frame gives a box reaching 6600 units out each way. Under the
        // even-odd rule, the box with the region inside is everything but the region.
        const double Far = 4 * (File.FrameWidth() + File.FrameHeight()) + 1000;
        C.Path.MoveTo({-Far, -Far});
        C.Path.LineTo({Far, -Far});
        C.Path.LineTo({Far, Far});
        C.Path.LineTo({-Far, Far});
        C.Path.Close();
        C.Path.Append(Region);
        C.EvenOdd = true;
        return C;
    };
    switch (Mode) {
        case 1:
            Clip.push_back({Region, EvenOdd});
            break;
        case 2:
            if (!Clip.empty()) {
                // A union is kept exact for one path under the winding rule; with several, the last grows.
                Clip.back().Path.Append(Region);
                Clip.back().EvenOdd = false;
            }
            break;
        case 3:
            if (Clip.empty()) {
                // An exclusive or with no clip leaves everything outside the region.
                Clip.push_back(Complement());
            } else {
                Clip.back().Path.Append(Region);
                Clip.back().EvenOdd = true;
            }
            break;
        case 4:
            // A difference intersects the clip with everything outside the region.
            Clip.push_back(Complement());
            break;
        case 5:
            Clip = {{Region, EvenOdd}};
            break;
        default:
            return;
    }
    // A clip that would grow past the limit leaves the old one in place.
    if (Clip.size() > MaxClipPaths) return;
    // When Clips.Charge refuses the points, the clip stays as it was.
    if (!Clips.Charge(TClipSender::PointsOf(Clip))) return;
    S.Clip = std::make_shared<const TMFClip>(std::move(Clip));
}

void TMetafilePlayer::TImpl::SyncClip() {
    Clips.Sync(S.Clip, Out);
}

// ---- Objects
// ------------------------------------------------------------------------------------------------

void TMetafilePlayer::TImpl::Select(uint32_t Handle) {
    if (Handle & StockBit) {
        // A stock index changes only the kind it names, because the other stock functions give
        // nullptr for it.
        const uint32_t Index = Handle & ~StockBit;
        if (auto Pen = StockPen(Index)) S.Pen = Pen;
        if (auto Brush = StockBrush(Index)) S.Brush = Brush;
        if (auto Font = StockFont(Index)) S.Font = Font;
        return;
    }
    auto It = Objects.find(Handle);
    // Unknown handles are ignored, and palettes select nothing.
    if (It == Objects.end()) return;
    const TGDIObject& O = It->second;
    if (O.Kind == TGDIObject::Pen) S.Pen = O.PenObject;
    if (O.Kind == TGDIObject::Brush) S.Brush = O.BrushObject;
    if (O.Kind == TGDIObject::Font) S.Font = O.FontObject;
}

void TMetafilePlayer::TImpl::CreatePen(const TMFRecord& R) {
    // The handle at 8, then the style at 12, the width's x at 16 and the colour at 24.
    const uint32_t Index = R.U32(8);
    if (!ValidHandle(Index)) return;
    TPenObject P;
    P.Style = R.U32(12);
    // A negative width counts as its size.
    P.Width = std::abs(static_cast<double>(R.I32(16)));
    P.Color = ColorRef(R.U32(24));
    P.Null = (P.Style & 0xF) == 5;
    TGDIObject O;
    O.Kind = TGDIObject::Pen;
    O.PenObject = std::make_shared<const TPenObject>(std::move(P));
    Objects[Index] = std::move(O);
}

void TMetafilePlayer::TImpl::ExtCreatePen(const TMFRecord& R) {
    const uint32_t Index = R.U32(8);
    if (!ValidHandle(Index)) return;
    TPenObject P;
    P.Ext = true;
    // The pen's fields start at 28: style, width, brush style, colour, then the count of user
    // dashes at 48 and the dashes from 52.
    P.Style = R.U32(28);
    P.Width = R.U32(32);
    const uint32_t BrushStyle = R.U32(36);
    P.Color = ColorRef(R.U32(40));
    P.Null = (P.Style & 0xF) == 5 || BrushStyle == 1;
    const uint64_t Entries = R.U32(48);
    // User dashes are read only when all of them fit, and at most 16.
    if ((P.Style & 0xF) == 7 && R.Has(52, Entries * 4))
        for (uint64_t i = 0; i < Entries && i < 16; ++i) P.UserDashes.push_back(R.U32(52 + 4 * i));
    TGDIObject O;
    O.Kind = TGDIObject::Pen;
    O.PenObject = std::make_shared<const TPenObject>(std::move(P));
    Objects[Index] = std::move(O);
}

void TMetafilePlayer::TImpl::CreateBrush(const TMFRecord& R) {
    const uint32_t Index = R.U32(8);
    if (!ValidHandle(Index)) return;
    TBrushObject B;
    B.Style = R.U32(12);
    B.Color = ColorRef(R.U32(16));
    B.Hatch = R.U32(20);
    // Styles other than null and hatched become solid.
    if (B.Style != 1 && B.Style != 2) B.Style = 0;
    TGDIObject O;
    O.Kind = TGDIObject::Brush;
    O.BrushObject = std::make_shared<const TBrushObject>(std::move(B));
    Objects[Index] = std::move(O);
}

void TMetafilePlayer::TImpl::CreatePatternBrush(const TMFRecord& R, bool Mono) {
    const uint32_t Index = R.U32(8);
    if (!ValidHandle(Index)) return;
    // The bitmap header and bits are found by offsets from the record's start.
    const uint32_t InfoAt = R.U32(16), InfoSize = R.U32(20), BitsAt = R.U32(24), BitsSize = R.U32(28);
    TBrushObject B;
    B.Style = 3;
    if (R.Has(InfoAt, InfoSize) && R.Has(BitsAt, BitsSize)) {
        B.Pattern = DecodeDIB(R.Bytes(InfoAt, InfoSize), InfoSize,
                              BitsSize ? R.Bytes(BitsAt, BitsSize) : nullptr, BitsSize, false);
        const uint8_t* Info = R.Bytes(InfoAt, InfoSize);
        // The bit count is at 10 in the 12-byte header and at 14 in the others; a 1-bit pattern is
        // drawn two-coloured even from a DIB pattern record.
        const int Bits = InfoSize >= 16 && Info[0] != 12 ? Info[14] : InfoSize >= 12 ? Info[10] : 0;
        B.Mono = Mono || Bits == 1;
    }
    if (!B.Pattern) B.Style = 0;  // a pattern that cannot be read fills black
    TGDIObject O;
    O.Kind = TGDIObject::Brush;
    O.BrushObject = std::make_shared<const TBrushObject>(std::move(B));
    Objects[Index] = std::move(O);
}

void TMetafilePlayer::TImpl::CreateFont(const TMFRecord& R) {
    const uint32_t Index = R.U32(8);
    if (!ValidHandle(Index)) return;
    TLogFont F;
    // The font's fields start at 12, in LOGFONT order; the face name follows at 40.
    F.Height = R.I32(12), F.Width = R.I32(16), F.Escapement = R.I32(20), F.Orientation = R.I32(24);
    F.Weight = R.I32(28);
    F.Italic = R.U8(32) != 0, F.Underline = R.U8(33) != 0, F.StrikeOut = R.U8(34) != 0;
    F.CharSet = R.U8(35), F.OutPrecision = R.U8(36), F.ClipPrecision = R.U8(37), F.Quality = R.U8(38);
    F.PitchAndFamily = R.U8(39);
    // The face name: at most the 32 UTF-16 units of the record, up to the first zero.
    std::u16string Name;
    for (uint64_t i = 0; i < 32 && R.Has(40 + 2 * i, 2); ++i) {
        const char16_t C = static_cast<char16_t>(R.U16(40 + 2 * i));
        if (!C) break;
        Name.push_back(C);
    }
    for (char16_t C : Name) {
        // UTF-8 of the name (surrogates kept as they are: a face name of a font installed here has none).
        if (C < 0x80) {
            F.FaceName.push_back(static_cast<char>(C));
        } else if (C < 0x800) {
            F.FaceName.push_back(static_cast<char>(0xC0 | C >> 6));
            F.FaceName.push_back(static_cast<char>(0x80 | (C & 0x3F)));
        } else {
            F.FaceName.push_back(static_cast<char>(0xE0 | C >> 12));
            F.FaceName.push_back(static_cast<char>(0x80 | (C >> 6 & 0x3F)));
            F.FaceName.push_back(static_cast<char>(0x80 | (C & 0x3F)));
        }
    }
    TGDIObject O;
    O.Kind = TGDIObject::Font;
    O.FontObject = std::make_shared<const TLogFont>(std::move(F));
    Objects[Index] = std::move(O);
}

// ---- Bitmaps
// ------------------------------------------------------------------------------------------------

void TMetafilePlayer::TImpl::DrawBitmap(std::shared_ptr<const TMFBitmap> Source, const TMFPlace& Place,
                                        uint32_t Rop, double Alpha) {
    // Operations that take no source fill the placed parallelogram with a colour or the brush, in
    // a blend.
    auto FillArea = [&](TMFFill F, TMFBlend Blend) {
        if (F.Kind == TMFFill::None) return;
        F.Blend = Blend;
        Out.DrawPath(PlaceArea(Place), F, TMFStroke{}, false);
    };
    auto Solid = [](TMFColor C) {
        TMFFill F;
        F.Kind = TMFFill::Solid;
        F.Color = C;
        return F;
    };
    switch (Rop) {
        case DSTCOPY:
            return;
        case BLACKNESS:
            return FillArea(Solid({0, 0, 0, 255}), TMFBlend::Normal);
        case WHITENESS:
            return FillArea(Solid({255, 255, 255, 255}), TMFBlend::Normal);
        case DSTINVERT:
            return FillArea(Solid({255, 255, 255, 255}), TMFBlend::Invert);
        case PATCOPY:
            return FillArea(Fill(), TMFBlend::Normal);
        case PATINVERT:
            return FillArea(Fill(), TMFBlend::Difference);
        case PATPAINT:
            return FillArea(Fill(), TMFBlend::Lighten);
        case DPa:
            return FillArea(Fill(), TMFBlend::Darken);
        default:
            break;
    }
    // Other operations go to the output as they are, with the bitmap (or nullptr) and the brush.
    if (!IsVectorRop(Rop)) {
        Out.DrawRasterOp(Source.get(), Place, Rop, Fill());
        return;
    }
    // A source operation without a bitmap draws nothing.
    if (!Source) return;
    TMFBlend Blend = TMFBlend::Normal;
    if (Rop == SRCAND) Blend = TMFBlend::Darken;
    if (Rop == SRCPAINT) Blend = TMFBlend::Lighten;
    if (Rop == SRCINVERT) Blend = TMFBlend::Difference;
    if (Rop == NOTSRCCOPY) {
        // Inverted in a copy, so the shared bitmap stays as it is. The alpha byte is kept.
        auto Inverted = std::make_shared<TMFBitmap>(*Source);
        for (uint32_t& P : Inverted->Pixels) P ^= 0x00FFFFFF;
        Source = Inverted;
    }
    Out.DrawImage(*Source, Place, Blend, Alpha);
}

std::shared_ptr<TMFBitmap> TMetafilePlayer::TImpl::Decode(const TMFRecord& R, uint64_t InfoAt,
                                                          uint64_t InfoSize, uint64_t BitsAt,
                                                          uint64_t BitsSize, bool KeepAlpha) {
    // No bitmap is decoded once the budget is spent.
    if (!InfoSize || !R.Has(InfoAt, InfoSize) || !R.Has(BitsAt, BitsSize) || PixelBudget <= 0) return nullptr;
    auto B = DecodeDIB(R.Bytes(InfoAt, InfoSize), InfoSize, BitsSize ? R.Bytes(BitsAt, BitsSize) : nullptr,
                       BitsSize, KeepAlpha);
    // The budget is charged after decoding, so the bitmap that spends it is still drawn.
    if (B) PixelBudget -= int64_t{B->Width} * B->Height;
    return B;
}

void TMetafilePlayer::TImpl::Blit(const TMFRecord& R) {
    int32_t XDest = 0, YDest = 0, CXDest = 0, CYDest = 0, XSrc = 0, YSrc = 0, CXSrc = 0, CYSrc = 0;
    // Operations default to SRCCOPY, which DIB records without one keep.
    uint32_t Rop = SRCCOPY, InfoAt = 0, InfoSize = 0, BitsAt = 0, BitsSize = 0;
    double Alpha = 1;
    bool KeepAlpha = false, DIBOrigin = false, Premultiplied = false;
    int64_t KeyColor = -1;
    TMFPlace Place;
    bool PlaceSet = false;
    switch (R.Type) {
        case emr::BITBLT:
        case emr::STRETCHBLT:
        case emr::MASKBLT:
        case emr::ALPHABLEND:
        case emr::TRANSPARENTBLT:
            // The common layout: destination box at 24, the raster operation at 40, the source
            // corner at 44, the bitmap's offsets and sizes at 84 to 96.
            XDest = R.I32(24), YDest = R.I32(28), CXDest = R.I32(32), CYDest = R.I32(36);
            Rop = R.U32(40), XSrc = R.I32(44), YSrc = R.I32(48);
            InfoAt = R.U32(84), InfoSize = R.U32(88), BitsAt = R.U32(92), BitsSize = R.U32(96);
            CXSrc = CXDest, CYSrc = CYDest;
            // BITBLT and MASKBLT copy one to one; the others give the source size at 100.
            if (R.Type != emr::BITBLT && R.Type != emr::MASKBLT) CXSrc = R.I32(100), CYSrc = R.I32(104);
            if (R.Type == emr::MASKBLT) Rop = SRCCOPY;
            if (R.Type == emr::ALPHABLEND) {
                // The blend function sits where the other records keep the operation: its constant
                // alpha at 42 and its alpha format at 43, whose bit 0 means the source carries
                // premultiplied alpha.
                Alpha = R.U8(42) / 255.0;
                KeepAlpha = Premultiplied = (R.U8(43) & 1) != 0;
                Rop = SRCCOPY;
            }
            // The colour key sits at 40, in COLORREF byte order.
            if (R.Type == emr::TRANSPARENTBLT) KeyColor = R.U32(40) & 0xFFFFFF, Rop = SRCCOPY;
            break;
        case emr::STRETCHDIBITS:
        case emr::SETDIBITSTODEVICE:
            // The destination corner, the source box, the bitmap's offsets, then the operation and
            // destination size for STRETCHDIBITS; SETDIBITSTODEVICE copies one to one.
            XDest = R.I32(24), YDest = R.I32(28), XSrc = R.I32(32), YSrc = R.I32(36);
            CXSrc = R.I32(40), CYSrc = R.I32(44);
            InfoAt = R.U32(48), InfoSize = R.U32(52), BitsAt = R.U32(56), BitsSize = R.U32(60);
            if (R.Type == emr::STRETCHDIBITS)
                Rop = R.U32(68), CXDest = R.I32(72), CYDest = R.I32(76);
            else
                CXDest = CXSrc, CYDest = CYSrc;
            DIBOrigin = true;
            break;
        case emr::PLGBLT: {
            // Three points place the source's top-left, top-right and bottom-left corners.
            const TMFPoint A = Dev(R.I32(24), R.I32(28)), B = Dev(R.I32(32), R.I32(36)),
                           C = Dev(R.I32(40), R.I32(44));
            Place = {A, {B.X - A.X, B.Y - A.Y}, {C.X - A.X, C.Y - A.Y}};
            PlaceSet = true;
            XSrc = R.I32(48), YSrc = R.I32(52), CXSrc = R.I32(56), CYSrc = R.I32(60);
            InfoAt = R.U32(96), InfoSize = R.U32(100), BitsAt = R.U32(104), BitsSize = R.U32(108);
            break;
        }
        default:
            return;
    }
    if (!PlaceSet) {
        // Negative sizes mirror: the axes point the other way.
        Place.Origin = Dev(XDest, YDest);
        // Vector applies no translation, so negative sizes point the axes the other way.
        Place.AxisX = M().Vector(CXDest, 0);
        Place.AxisY = M().Vector(0, CYDest);
    }
    std::shared_ptr<const TMFBitmap> Source;
    // A record without a bitmap leaves Source empty; DrawBitmap then draws only operations that
    // take no source.
    if (InfoSize && R.Has(InfoAt, InfoSize) && R.Has(BitsAt, BitsSize)) {
        auto Decoded = DecodeDIB(R.Bytes(InfoAt, InfoSize), InfoSize,
                                 BitsSize ? R.Bytes(BitsAt, BitsSize) : nullptr, BitsSize, KeepAlpha);
        if (!Decoded) return;
        if (Premultiplied) {
            for (uint32_t& P : Decoded->Pixels) {
                // Colours are divided by alpha to make them straight: a channel of 64 at alpha 128
                // becomes 127.
                const uint32_t A = P >> 24;
                if (A == 0 || A == 255) continue;
                auto Un = [&](int Shift) {
                    return std::min<uint32_t>(255, (P >> Shift & 0xFF) * 255 / A) << Shift;
                };
                P = A << 24 | Un(16) | Un(8) | Un(0);
            }
        }
        if (KeyColor >= 0) {
            // The key's red and blue bytes are swapped to match the pixels: a key of 0x0000FF
            // (red) becomes 0xFF0000. Matching pixels become fully transparent.
            const uint32_t Key = static_cast<uint32_t>((KeyColor & 0xFF) << 16 | (KeyColor & 0xFF00) |
                                                       (KeyColor >> 16 & 0xFF));
            for (uint32_t& P : Decoded->Pixels)
                if ((P & 0xFFFFFF) == Key) P = 0, Decoded->HasAlpha = true;
        }
        // A source box given backwards mirrors the picture.
        if (CXSrc < 0)
            XSrc += CXSrc, CXSrc = -CXSrc, Place.Origin.X += Place.AxisX.X, Place.Origin.Y += Place.AxisX.Y,
                           Place.AxisX = {-Place.AxisX.X, -Place.AxisX.Y};
        if (CYSrc < 0)
            YSrc += CYSrc, CYSrc = -CYSrc, Place.Origin.X += Place.AxisY.X, Place.Origin.Y += Place.AxisY.Y,
                           Place.AxisY = {-Place.AxisY.X, -Place.AxisY.Y};
        // The source of a device-independent bitmap counts its rows from the bottom.
        int64_t Top = YSrc;
        const uint8_t* Info = R.Bytes(InfoAt, InfoSize);
        // The 12-byte header is always bottom-up; otherwise a height whose top byte is not
        // negative means bottom-up rows.
        const bool BottomUp = Info[0] == 12 || (InfoSize >= 12 && static_cast<int8_t>(Info[11]) >= 0);
        // Example: in a bitmap 100 rows high, YSrc 10 and CYSrc 20 give Top = 70.
        if (DIBOrigin && BottomUp) Top = int64_t{Decoded->Height} - YSrc - CYSrc;
        Source = Crop(Decoded, XSrc, Top, CXSrc, CYSrc);
        // A source box entirely outside the bitmap draws nothing.
        if (!Source) return;
    }
    DrawBitmap(Source, Place, Rop, Alpha);
}

void TMetafilePlayer::TImpl::FillRegion(const TMFRecord& R) {
    std::shared_ptr<const TBrushObject> Brush = S.Brush;
    std::vector<TRect> Rects;
    if (R.Type == emr::FILLRGN || R.Type == emr::FRAMERGN) {
        // FILLRGN and FRAMERGN name a brush at 28, and the region size is at 24. The region starts
        // at 32 for a fill and at 40 for a frame, after the frame's width and height.
        const uint32_t Handle = R.U32(28);
        if (Handle & StockBit) {
            Brush = StockBrush(Handle & ~StockBit);
        } else {
            auto It = Objects.find(Handle);
            if (It == Objects.end() || It->second.Kind != TGDIObject::Brush) return;
            Brush = It->second.BrushObject;
        }
        Rects = RegionRects(R, R.Type == emr::FILLRGN ? 32 : 40, R.U32(24));
    } else {
        // PAINTRGN and INVERTRGN use the selected brush, with the region at 28.
        Rects = RegionRects(R, 28, R.U32(24));
    }
    if (Rects.empty()) return;
    const TMFPath P = RectsPath(Rects, true);
    TMFFill F = Fill(Brush);
    if (R.Type == emr::INVERTRGN) {
        // White with the invert blend turns the destination round.
        F.Kind = TMFFill::Solid, F.Color = {255, 255, 255, 255}, F.Blend = TMFBlend::Invert;
    } else if (R.Type == emr::FRAMERGN) {
        TMFStroke St;
        St.Visible = true;
        St.Color = F.Color;
        // The frame is the outline of the rectangles, in the brush's colour, as wide as the frame
        // width mapped to the device.
        St.Width = std::abs(R.I32(32)) * LineScale();
        Out.DrawPath(P, TMFFill{}, St, false);
        return;
    }
    // The winding rule keeps overlapping rectangles from cancelling out.
    Out.DrawPath(P, F, TMFStroke{}, true);
}

void TMetafilePlayer::TImpl::Gradient(const TMFRecord& R) {
    // Vertices take 16 bytes each: x, y, then 16-bit red, green, blue and alpha. Mode 2 gives
    // triangles of three 4-byte indices; the other modes give rectangles of two.
    const uint64_t Vertices = R.U32(24), Shapes = R.U32(28);
    const uint32_t Mode = R.U32(32);
    if (!R.Has(36, Vertices * 16)) return;
    const uint64_t ShapesAt = 36 + Vertices * 16;
    const uint64_t Each = Mode == 2 ? 12 : 8;
    if (!R.Has(ShapesAt, Shapes * Each)) return;
    auto Vertex = [&](uint64_t i, TMFPoint& P, TMFColor& C) {
        if (i >= Vertices) return false;
        const uint64_t At = 36 + 16 * i;
        P = {static_cast<double>(R.I32(At)), static_cast<double>(R.I32(At + 4))};
        // Only the high byte of each 16-bit channel is kept: 0xFF00 becomes 255.
        C = {static_cast<uint8_t>(R.U16(At + 8) >> 8), static_cast<uint8_t>(R.U16(At + 10) >> 8),
             static_cast<uint8_t>(R.U16(At + 12) >> 8), 255};
        return true;
    };
    for (uint64_t i = 0; i < Shapes; ++i) {
        const uint64_t At = ShapesAt + Each * i;
        TMFPoint P[3];
        TMFColor C[3];
        const int Corners = Mode == 2 ? 3 : 2;
        bool Ok = true;
        for (int k = 0; k < Corners; ++k) Ok = Ok && Vertex(R.U32(At + 4 * k), P[k], C[k]);
        // A shape naming a vertex past the list is skipped.
        if (!Ok) continue;
        TMFFill F;
        TMFPath Path;
        if (Mode == 2) {
            // Triangles take the mean of their corners' colours.
            F.Kind = TMFFill::Solid;
            F.Color = {static_cast<uint8_t>((C[0].R + C[1].R + C[2].R) / 3),
                       static_cast<uint8_t>((C[0].G + C[1].G + C[2].G) / 3),
                       static_cast<uint8_t>((C[0].B + C[1].B + C[2].B) / 3), 255};
            Path.MoveTo(Dev(P[0]));
            Path.LineTo(Dev(P[1]));
            Path.LineTo(Dev(P[2]));
            Path.Close();
        } else {
            Path = Box(static_cast<int32_t>(P[0].X), static_cast<int32_t>(P[0].Y),
                       static_cast<int32_t>(P[1].X), static_cast<int32_t>(P[1].Y));
            F.Kind = TMFFill::Gradient;
            F.Color = C[0], F.Color2 = C[1];
            F.Start = Dev(P[0]);
            // Mode 1 runs the colours along y and mode 0 along x, both from the first corner.
            F.End = Mode == 1 ? Dev(P[0].X, P[1].Y) : Dev(P[1].X, P[0].Y);
        }
        Out.DrawPath(Path, F, TMFStroke{}, false);
    }
}

// ---- Text
// ---------------------------------------------------------------------------------------------------

void TMetafilePlayer::TImpl::Text(const TMFRecord& R) {
    const bool Wide = R.Type == emr::EXTTEXTOUTW;
    // The graphics mode at 24, where 2 is the advanced mode. The text's fields start at 36:
    // reference point, count, string offset, options, box at 56 and spacing offset at 72.
    const bool Compatible = R.U32(24) != 2;
    const TMFPoint Reference{static_cast<double>(R.I32(36)), static_cast<double>(R.I32(40))};
    const uint32_t Count = std::min(R.U32(44), MaxTextLength);
    const uint32_t StringAt = R.U32(48), Options = R.U32(52);
    const TRect Box{R.I32(56), R.I32(60), R.I32(64), R.I32(68)};
    const uint32_t DxAt = R.U32(72);
    if (!R.Has(StringAt, uint64_t{Count} * (Wide ? 2 : 1))) return;
    std::u16string Codes;
    std::string Ansi;
    for (uint32_t i = 0; i < Count; ++i) {
        if (Wide)
            Codes.push_back(static_cast<char16_t>(R.U16(StringAt + 2 * uint64_t{i})));
        else
            Ansi.push_back(static_cast<char>(R.U8(StringAt + i)));
    }
    std::vector<double> Dx;
    // With ETO_PDY each entry is an x and y pair; only x is read.
    const uint64_t Step = Options & ETO_PDY ? 8 : 4;
    // Spacing that is missing or does not fit leaves the face's own advances.
    if (DxAt && R.Has(DxAt, Step * Count))
        for (uint32_t i = 0; i < Count; ++i) Dx.push_back(R.I32(DxAt + Step * i));
    ShowText(std::move(Codes), std::move(Ansi), Reference, Options, &Box, Dx, Compatible);
}

void TMetafilePlayer::TImpl::SmallText(const TMFRecord& R) {
    const TMFPoint Reference{static_cast<double>(R.I32(8)), static_cast<double>(R.I32(12))};
    const uint32_t Count = std::min(R.U32(16), MaxTextLength), Options = R.U32(20);
    const bool Compatible = R.U32(24) != 2;
    uint64_t At = 36;
    TRect Box;
    // The box is present unless ETO_NO_RECT is set, and the characters follow it; with
    // ETO_SMALL_CHARS they are single bytes.
    const bool HasBox = !(Options & ETO_NO_RECT);
    if (HasBox) Box = {R.I32(36), R.I32(40), R.I32(44), R.I32(48)}, At += 16;
    std::u16string Codes;
    std::string Ansi;
    const bool Small = Options & ETO_SMALL_CHARS;
    if (!R.Has(At, uint64_t{Count} * (Small ? 1 : 2))) return;
    for (uint32_t i = 0; i < Count; ++i) {
        if (Small)
            Ansi.push_back(static_cast<char>(R.U8(At + i)));
        else
            Codes.push_back(static_cast<char16_t>(R.U16(At + 2 * uint64_t{i})));
    }
    // The glyph index option is cleared for this record.
    ShowText(std::move(Codes), std::move(Ansi), Reference, Options & ~ETO_GLYPH_INDEX,
             HasBox ? &Box : nullptr, {}, Compatible);
}

void TMetafilePlayer::TImpl::ShowText(std::u16string Codes, std::string Ansi, TMFPoint Reference,
                                      uint32_t Options, const TRect* Box, const std::vector<double>& Dx,
                                      bool Compatible) {
    // Without a selected font the system font is used.
    TLogFont Font = S.Font ? *S.Font : *StockFont(SYSTEM_FONT);
    std::shared_ptr<TFontFace> Face = TFontFace::Match(Font.FaceName, Font.Weight, Font.Italic);
    const bool Symbol = Font.CharSet == SYMBOL_CHARSET;
    // Symbol fonts are known by their name whatever character set the file gives them: their codes become
    // the characters they show, drawn with a font that has them.
    const TSymbolFont SymbolFont =
        (Options & ETO_GLYPH_INDEX) ? TSymbolFont::None : SymbolFontOf(Font.FaceName);
    // The single-byte codes are kept with the text only when every byte is below 0x80 and no
    // symbol font is involved.
    bool KeepAnsi = !Ansi.empty() && !Symbol && SymbolFont == TSymbolFont::None;
    for (char C : Ansi) {
        const uint8_t B = static_cast<uint8_t>(C);
        if (B >= 0x80) KeepAnsi = false;
        if (SymbolFont != TSymbolFont::None)
            Codes.push_back(static_cast<char16_t>(SymbolCodeBase + B));
        else
            Codes.push_back(
                static_cast<char16_t>(Symbol && B >= 0x20 ? SymbolCodeBase + B : Cp1252ToUnicode(B)));
    }
    if (!KeepAnsi) Ansi.clear();
    if (SymbolFont != TSymbolFont::None) {
        for (char16_t& C : Codes)
            if (const char16_t U = SymbolFontCharacter(SymbolFont, C)) C = U;
        Font.FaceName = SymbolStandInFamily;
        Font.CharSet = DEFAULT_CHARSET;
        Face = TFontFace::Match(Font.FaceName, Font.Weight, Font.Italic);
    }
    if (Options & ETO_GLYPH_INDEX) {
        // Glyph indices become codes through the face, so the outputs draw them like characters.
        for (char16_t& C : Codes) C = static_cast<char16_t>(Face->CodeForGlyph(C));
        Ansi.clear();
    }

    // The text's frame in device units: along the baseline, and up from it. In the compatible mode the
    // escapement turns the text on the device and the glyphs keep their shape; in the advanced mode the world
    // transform turns and stretches them too.
    const TXForm& X = M();
    const TMFPoint LogicalUp = X.Vector(0, -1);
    // LogicalUp with y above 0 means logical y grows upwards on the device, so the escapement
    // turns the other way.
    const double Flip = LogicalUp.Y > 0 ? -1 : 1;  // a mapping with y growing upwards
    // The escapement is in tenths of degrees: 900 is 90.
    const double Angle = Font.Escapement / 10.0 * Pi / 180;
    TMFPoint Along = X.Vector(std::cos(Angle), -std::sin(Angle) * Flip);
    const TMFPoint Across = X.Vector(std::sin(Angle), std::cos(Angle) * Flip);
    const double AlongScale = Length(Along), AcrossScale = Length(Across);
    if (AlongScale <= 0 || AcrossScale <= 0 || !std::isfinite(AlongScale) || !std::isfinite(AcrossScale))
        return;
    TMFPoint D{Along.X / AlongScale, Along.Y / AlongScale};
    if (Compatible) D = {std::cos(Angle), -std::sin(Angle)};
    const double EmLogical = Face->EmHeight(Font.Height);
    // The em in device units: a mapping of 2 device units per logical unit across the text makes
    // an em of 12 units 24.
    const double Em = EmLogical * AcrossScale;
    if (!(Em > 0) || !std::isfinite(Em) || Em > 1e6) return;
    // In the advanced mode an uneven mapping stretches the glyphs: 3 units along and 2 across give
    // 1.5.
    const double ScaleX = Compatible ? 1 : AlongScale / AcrossScale;

    TMFText T;
    T.Codes = std::move(Codes);
    T.Ansi = std::move(Ansi);
    T.Font = Font;
    T.Font.Height = -static_cast<int32_t>(std::lround(std::min(Em, 1e6)));
    T.Face = Face;
    T.EmHeight = Em;
    T.ScaleX = ScaleX;
    T.Direction = D;
    T.Color = S.TextColor;
    T.Ascent = Face->Ascent() / 1024.0 * Em;
    T.Descent = Face->Descent() / 1024.0 * Em;
    double Natural = 0, Given = 0;
    for (size_t i = 0; i < T.Codes.size(); ++i) {
        // Face advances are in a 1024-unit em.
        const double A = Face->Advance(T.Codes[i]) / 1024.0 * Em * ScaleX;
        Natural += A;
        if (i < Dx.size()) {
            const double G = Dx[i] * AlongScale;
            Given += G;
            T.Advances.push_back(G);
        } else {
            Given += A;
            T.Advances.push_back(A);
        }
    }
    if (Dx.empty() && S.CharExtra != 0) {
        // Character spacing (from a WMF) widens every advance; spacing given per character replaces it.
        const double Extra = S.CharExtra * AlongScale;
        for (double& A : T.Advances) A += Extra;
        Given += Extra * static_cast<double>(T.Advances.size());
    }
    // Advances that add up to more than 2 device units away from the natural width are marked as
    // custom.
    T.CustomAdvances = std::abs(Given - Natural) > 2;
    const double Width = Given;

    // With TA_UPDATECP the text starts at the current point and the reference is not used.
    TMFPoint P = (S.TextAlign & TA_UPDATECP) ? S.Current : Dev(Reference);
    // Perpendicular to the baseline: D = (1, 0) gives (0, -1), up on the screen.
    const TMFPoint Up{D.Y, -D.X};
    const uint32_t H = S.TextAlign & TA_CENTER, V = S.TextAlign & TA_BASELINE;
    TMFPoint Start = P;
    // Example: a width of 100 aligned right starts 100 units back; centred, 50 back.
    if (H == TA_RIGHT) Start = {P.X - D.X * Width, P.Y - D.Y * Width};
    if (H == TA_CENTER) Start = {P.X - D.X * Width / 2, P.Y - D.Y * Width / 2};
    // Left-aligned text moves the current point to its end, right-aligned text to its start, and
    // centred text leaves it.
    if (S.TextAlign & TA_UPDATECP) {
        if (H == TA_RIGHT) S.Current = Start;
        if (H == 0) S.Current = {P.X + D.X * Width, P.Y + D.Y * Width};
    }
    // Top alignment moves the baseline down by the ascent, bottom alignment up by the descent, and
    // baseline alignment leaves it.
    if (V == 0) Start = {Start.X - Up.X * T.Ascent, Start.Y - Up.Y * T.Ascent};
    if (V == TA_BOTTOM) Start = {Start.X + Up.X * T.Descent, Start.Y + Up.Y * T.Descent};
    T.Origin = Start;

    // A box along the baseline from Left to Right, Top above the baseline and Bottom below it.
    auto Quad = [&](TMFPoint Base, double Left, double Right, double Top, double Bottom) {
        TMFPath Q;
        auto At = [&](double A, double U) {
            return TMFPoint{Base.X + D.X * A + Up.X * U, Base.Y + D.Y * A + Up.Y * U};
        };
        Q.MoveTo(At(Left, Top));
        Q.LineTo(At(Right, Top));
        Q.LineTo(At(Right, -Bottom));
        Q.LineTo(At(Left, -Bottom));
        Q.Close();
        return Q;
    };
    auto SolidFill = [](TMFColor C) {
        TMFFill F;
        F.Kind = TMFFill::Solid;
        F.Color = C;
        return F;
    };
    // An empty or inverted box is ignored.
    const bool HasBox = Box && Box->Right > Box->Left && Box->Bottom > Box->Top;
    if (HasBox && (Options & ETO_OPAQUE)) {
        const TMFPath B = Box ? this->Box(Box->Left, Box->Top, Box->Right, Box->Bottom) : TMFPath{};
        Out.DrawPath(B, SolidFill(S.BkColor), TMFStroke{}, false);
    }
    if (S.BkMode == 2 && !T.Codes.empty())
        Out.DrawPath(Quad(T.Origin, 0, Width, T.Ascent, T.Descent), SolidFill(S.BkColor), TMFStroke{}, false);
    // The clip is put back after the text, so ETO_CLIPPED holds for this text only.
    std::shared_ptr<const TMFClip> Kept = S.Clip;
    if (HasBox && (Options & ETO_CLIPPED)) {
        CombineClip(this->Box(Box->Left, Box->Top, Box->Right, Box->Bottom), 1, false);
        SyncClip();
    }
    if (!T.Codes.empty()) Out.DrawText(T);
    // Underline and strike-out: bars of a twentieth of the em across the text's width.
    const double Bar = std::max(Em / 20, 0.5);
    if (Font.Underline && !T.Codes.empty())
        Out.DrawPath(Quad(T.Origin, 0, Width, -Em * 0.1, Em * 0.1 + Bar), SolidFill(T.Color), TMFStroke{},
                     false);
    if (Font.StrikeOut && !T.Codes.empty())
        Out.DrawPath(Quad(T.Origin, 0, Width, T.Ascent * 0.3 + Bar, -T.Ascent * 0.3), SolidFill(T.Color),
                     TMFStroke{}, false);
    if (S.Clip != Kept) {
        S.Clip = Kept;
        SyncClip();
    }
}

// ---- The records
// --------------------------------------------------------------------------------------------

void TMetafilePlayer::TImpl::Play() {
    // A header count of 0 leaves the full range of handles.
    HandleCount = File.Header().Handles ? File.Header().Handles : 65535;
    for (const TMFRecord& R : File.Records()) {
        // Any record other than these ends the pending run of lines, which is drawn with the pen
        // in force before that record.
        if (R.Type != emr::LINETO && R.Type != emr::MOVETOEX) FlushPending();
        try {
            Record(R);
        } catch (const EMFRecordError&) {
            // A record whose fields do not fit in it is left out; the drawing goes on.
        }
        // The clip is sent after every record, those left out included.
        SyncClip();
        if (R.Type == emr::EOF_) break;
    }
    // Lines pending at the end are drawn.
    FlushPending();
}

void TMetafilePlayer::TImpl::Record(const TMFRecord& R) {
    switch (R.Type) {
        case emr::HEADER:
            // The header starts from an identity world transform.
            S.World = TXForm{};
            Invalidate();
            break;
        case emr::SETMAPMODE: {
            const uint32_t Mode = R.U32(8);
            // Modes outside 1 to 8 are ignored.
            if (Mode >= 1 && Mode <= 8) S.MapMode = static_cast<int>(Mode), Invalidate();
            break;
        }
        case emr::SETWINDOWEXTEX:
        case emr::SETVIEWPORTEXTEX: {
            const double X = R.I32(8), Y = R.I32(12);
            if (X == 0 || Y == 0) break;  // the system refuses an empty extent
            (R.Type == emr::SETWINDOWEXTEX ? S.WinExt : S.VpExt) = {X, Y};
            (R.Type == emr::SETWINDOWEXTEX ? S.WinExtSet : S.VpExtSet) = true;
            Invalidate();
            break;
        }
        case emr::SETWINDOWORGEX:
            S.WinOrg = {double(R.I32(8)), double(R.I32(12))}, Invalidate();
            break;
        case emr::SETVIEWPORTORGEX:
            S.VpOrg = {double(R.I32(8)), double(R.I32(12))}, S.VpOrgSet = true, Invalidate();
            break;
        case emr::SCALEWINDOWEXTEX:
        case emr::SCALEVIEWPORTEXTEX: {
            const double XN = R.I32(8), XD = R.I32(12), YN = R.I32(16), YD = R.I32(20);
            // A zero factor is ignored; an extent of 100 scaled by 3/2 becomes 150.
            if (XD == 0 || YD == 0 || XN == 0 || YN == 0) break;
            TMFPoint& E = R.Type == emr::SCALEWINDOWEXTEX ? S.WinExt : S.VpExt;
            E = {E.X * XN / XD, E.Y * YN / YD};
            Invalidate();
            break;
        }
        case emr::SETWORLDTRANSFORM:
        case emr::MODIFYWORLDTRANSFORM: {
            const TXForm T{R.F32(8), R.F32(12), R.F32(16), R.F32(20), R.F32(24), R.F32(28)};
            // Modes: 1 identity, 2 the new transform before the current one, 3 after it, 4 in its
            // place.
            const uint32_t Mode = R.Type == emr::SETWORLDTRANSFORM ? 4 : R.U32(32);
            TXForm W = S.World;
            if (Mode == 1)
                W = TXForm{};
            else if (Mode == 2)
                W = T.Then(S.World);
            else if (Mode == 3)
                W = S.World.Then(T);
            else if (Mode == 4)
                W = T;
            else
                break;
            // A transform that cannot be inverted is refused, as the system refuses it.
            if (!W.Invertible()) break;
            S.World = W;
            Invalidate();
            break;
        }
        case emr::SAVEDC:
            // Saves beyond the limit are ignored.
            if (Saved.size() < MaxSavedStates) Saved.push_back(S);
            break;
        case emr::RESTOREDC: {
            const int64_t N = R.I32(8);
            const int64_t Depth = static_cast<int64_t>(Saved.size());
            // A negative N counts back from the last save (-1 is the last), a positive one counts
            // from the first save, starting at 1. With 3 saved, N = -1 gives index 2 and N = 1
            // gives index 0; that state and every later one are dropped.
            const int64_t Target = N < 0 ? Depth + N : N - 1;  // index of the state to restore
            if (Target < 0 || Target >= Depth) break;
            S = Saved[static_cast<size_t>(Target)];
            Saved.resize(static_cast<size_t>(Target));
            Invalidate();
            break;
        }
        case emr::SETBKMODE:
            S.BkMode = static_cast<int>(R.U32(8));
            break;
        case emr::SETBKCOLOR:
            S.BkColor = ColorRef(R.U32(8));
            break;
        case emr::SETTEXTCOLOR:
            S.TextColor = ColorRef(R.U32(8));
            break;
        case emr::SETPOLYFILLMODE:
            S.PolyFill = static_cast<int>(R.U32(8));
            break;
        case emr::SETTEXTALIGN:
            S.TextAlign = R.U32(8);
            break;
        case emr::WMF_SETTEXTCHAREXTRA:
            // Held to the 16-bit range of the WMF value.
            S.CharExtra = std::clamp<double>(R.I32(8), -32768, 32767);
            break;
        case emr::SETARCDIRECTION:
            S.ArcDirection = static_cast<int>(R.U32(8));
            break;
        case emr::SETROP2:
            S.Rop2 = static_cast<int>(R.U32(8));
            break;
        case emr::MOVETOEX: {
            S.Current = Dev(R.I32(8), R.I32(12));
            // In a path, a move starts a figure. Outside one, only a run of lines in progress gets
            // the move; an empty run starts from S.Current when the next line comes.
            if (InPath)
                Path.MoveTo(S.Current);
            else if (!Pending.Empty())
                Pending.MoveTo(S.Current);
            break;
        }
        case emr::LINETO: {
            const TMFPoint P = Dev(R.I32(8), R.I32(12));
            TMFPath& Into = Target();
            // A line with no open figure starts at the current point.
            if (!Into.FigureOpen()) Into.MoveTo(S.Current);
            Into.LineTo(P);
            S.Current = P;
            break;
        }
        case emr::POLYLINE:
            Poly(R, false, false, false, false);
            break;
        case emr::POLYLINE16:
            Poly(R, true, false, false, false);
            break;
        case emr::POLYGON:
            Poly(R, false, true, false, false);
            break;
        case emr::POLYGON16:
            Poly(R, true, true, false, false);
            break;
        case emr::POLYBEZIER:
            Poly(R, false, false, true, false);
            break;
        case emr::POLYBEZIER16:
            Poly(R, true, false, true, false);
            break;
        case emr::POLYLINETO:
            Poly(R, false, false, false, true);
            break;
        case emr::POLYLINETO16:
            Poly(R, true, false, false, true);
            break;
        case emr::POLYBEZIERTO:
            Poly(R, false, false, true, true);
            break;
        case emr::POLYBEZIERTO16:
            Poly(R, true, false, true, true);
            break;
        case emr::POLYPOLYLINE:
            PolyPoly(R, false, false);
            break;
        case emr::POLYPOLYLINE16:
            PolyPoly(R, true, false);
            break;
        case emr::POLYPOLYGON:
            PolyPoly(R, false, true);
            break;
        case emr::POLYPOLYGON16:
            PolyPoly(R, true, true);
            break;
        case emr::POLYDRAW:
            PolyDraw(R, false);
            break;
        case emr::POLYDRAW16:
            PolyDraw(R, true);
            break;
        case emr::RECTANGLE:
            Figure(Box(R.I32(8), R.I32(12), R.I32(16), R.I32(20)), true);
            break;
        case emr::ELLIPSE:
            Figure(Ellipse(R.I32(8), R.I32(12), R.I32(16), R.I32(20)), true);
            break;
        case emr::ROUNDRECT:
            Figure(RoundRect(R.I32(8), R.I32(12), R.I32(16), R.I32(20), R.I32(24), R.I32(28)), true);
            break;
        case emr::ARC:
            ArcRecord(R, 0);
            break;
        case emr::CHORD:
            ArcRecord(R, 1);
            break;
        case emr::PIE:
            ArcRecord(R, 2);
            break;
        case emr::ARCTO:
            ArcRecord(R, 3);
            break;
        case emr::ANGLEARC:
            AngleArc(R);
            break;
        case emr::SETPIXELV: {
            // One logical unit square, filled in the given colour; nothing is drawn inside a path.
            TMFPath P = Box(R.I32(8), R.I32(12), R.I32(8) + 1, R.I32(12) + 1);
            TMFFill F;
            F.Kind = TMFFill::Solid;
            F.Color = ColorRef(R.U32(16));
            if (!InPath) Out.DrawPath(P, F, TMFStroke{}, false);
            break;
        }
        case emr::BEGINPATH:
            // A new bracket drops any earlier path.
            Path = TMFPath{};
            InPath = true;
            PathReady = false;
            break;
        case emr::ENDPATH:
            if (InPath) InPath = false, PathReady = true;
            break;
        case emr::ABORTPATH:
            Path = TMFPath{};
            InPath = PathReady = false;
            break;
        case emr::CLOSEFIGURE:
            if (InPath) Path.Close();
            break;
        case emr::FLATTENPATH:
            // Only a finished path is flattened.
            if (PathReady) Path = Path.Flattened();
            break;
        case emr::FILLPATH:
        case emr::STROKEPATH:
        case emr::STROKEANDFILLPATH: {
            // Filling or stroking uses up the path; a second fill record finds none.
            if (!PathReady) break;
            PathReady = false;
            TMFPath P;
            std::swap(P, Path);
            if (!Rop2Draws()) break;
            TMFFill F = R.Type == emr::STROKEPATH ? TMFFill{} : Fill();
            TMFStroke St = R.Type == emr::FILLPATH ? TMFStroke{} : Stroke();
            ApplyRop2(F, St);
            if (F.Kind != TMFFill::None || St.Visible) Out.DrawPath(P, F, St, S.PolyFill == 2);
            break;
        }
        case emr::SELECTCLIPPATH: {
            if (!PathReady) break;
            PathReady = false;
            TMFPath P;
            std::swap(P, Path);
            // The clip's outline rule follows the fill mode: alternate gives even-odd.
            CombineClip(P, static_cast<int>(R.U32(8)), S.PolyFill != 2);
            break;
        }
        case emr::INTERSECTCLIPRECT:
            // The rectangle is in logical units.
            CombineClip(Box(R.I32(8), R.I32(12), R.I32(16), R.I32(20)), 1, false);
            break;
        case emr::EXCLUDECLIPRECT:
            CombineClip(Box(R.I32(8), R.I32(12), R.I32(16), R.I32(20)), 4, false);
            break;
        case emr::EXTSELECTCLIPRGN: {
            const uint32_t Size = R.U32(8), Mode = R.U32(12);
            // Region rectangles here are in device units.
            const std::vector<TRect> Rects = RegionRects(R, 16, Size);
            if (Rects.empty()) {
                // An empty region with the copy mode removes the clip.
                if (Mode == 5) S.Clip.reset();
                break;
            }
            CombineClip(RectsPath(Rects, false), static_cast<int>(Mode), false);
            break;
        }
        case emr::OFFSETCLIPRGN: {
            if (!S.Clip) break;
            if (!Clips.Charge(TClipSender::PointsOf(*S.Clip))) break;
            // The offset is in logical units, mapped without translation.
            const TMFPoint V = M().Vector(R.I32(8), R.I32(12));
            TMFClip Clip = *S.Clip;
            for (TMFClipPath& C : Clip) C.Path.Translate(V.X, V.Y);
            S.Clip = std::make_shared<const TMFClip>(std::move(Clip));
            break;
        }
        case emr::SELECTOBJECT:
            Select(R.U32(8));
            break;
        case emr::DELETEOBJECT:
            // The system keeps a selected object until it is no longer selected: the state holds its own
            // reference, so drawing goes on with it.
            Objects.erase(R.U32(8));
            break;
        case emr::CREATEPEN:
            CreatePen(R);
            break;
        case emr::EXTCREATEPEN:
            ExtCreatePen(R);
            break;
        case emr::CREATEBRUSHINDIRECT:
            CreateBrush(R);
            break;
        case emr::CREATEMONOBRUSH:
            CreatePatternBrush(R, true);
            break;
        case emr::CREATEDIBPATTERNBRUSHPT:
            CreatePatternBrush(R, false);
            break;
        case emr::EXTCREATEFONTINDIRECTW:
            CreateFont(R);
            break;
        case emr::CREATEPALETTE: {
            const uint32_t Index = R.U32(8);
            // A palette only takes its handle slot.
            if (ValidHandle(Index)) Objects[Index] = TGDIObject{};
            break;
        }
        case emr::BITBLT:
        case emr::STRETCHBLT:
        case emr::MASKBLT:
        case emr::PLGBLT:
        case emr::STRETCHDIBITS:
        case emr::SETDIBITSTODEVICE:
        case emr::ALPHABLEND:
        case emr::TRANSPARENTBLT:
            // Bitmaps are not part of a path.
            if (!InPath) Blit(R);
            break;
        case emr::FILLRGN:
        case emr::PAINTRGN:
        case emr::FRAMERGN:
        case emr::INVERTRGN:
            // The region records draw even inside a path bracket.
            FillRegion(R);
            break;
        case emr::GRADIENTFILL:
            Gradient(R);
            break;
        case emr::EXTTEXTOUTA:
        case emr::EXTTEXTOUTW:
            if (!InPath) Text(R);
            break;
        case emr::SMALLTEXTOUT:
            if (!InPath) SmallText(R);
            break;
        default:
            break;
    }
}

TMetafilePlayer::TMetafilePlayer(const TMetafile& Metafile, TMetafileOutput& Output)
    : Impl_(std::make_unique<TImpl>(Metafile, Output, Pixel)) {}

TMetafilePlayer::~TMetafilePlayer() = default;

void TMetafilePlayer::Play() {
    // A file of EMF+ records whose plain records are no copy of the drawing is drawn from its EMF+ records.
    const TEmfPlusReader Plus(Impl_->File);
    if (Plus.Found() && !Plus.Dual()) {
        TEmfPlusPlayer Player(Impl_->File, Plus, Impl_->Out);
        // The EMF+ player gets the same pixel size for hairlines and dashes.
        Player.Pixel = Pixel;
        Player.Play();
        return;
    }
    Impl_->Play();
}
