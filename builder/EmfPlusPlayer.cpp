/*
 * Plays a metafile's EMF+ records onto a TMetafileOutput. Play walks the records in order and
 * Record sends each to its handler. Object records fill a table of MaxObjects slots, and later
 * drawing records name a slot by the low byte of their flags. The current state in S (world
 * transform, page unit and scale, clip) is pushed onto and popped from Saved by the save and
 * container records. Figures are kept in world units and carried through Device() only when drawn,
 * so the transform at that moment applies. After every record the clip goes to the output through
 * one TClipSender, and a record whose fields run past its end is skipped.
 */
#include "EmfPlusPlayer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClipSender.h"
#include "FontEngine.h"
#include "SymbolFonts.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
// Size of the object table; an id from a flags byte (0 to 255) at or above it is ignored by every
// reader and user of the table.
constexpr size_t MaxObjects = 64;
// Save and container records beyond this depth are not pushed, so a later Restore naming their id
// finds nothing and changes nothing.
constexpr size_t MaxSavedStates = 4096;
// Combine leaves the clip as it was when the result would hold more figures than this.
constexpr size_t MaxClipPaths = 32;
// Bounds the recursion of ReadRegionNode; a deeper region tree makes the region object fail to
// load.
constexpr int MaxRegionDepth = 16;
// Device coordinates are held within plus or minus this, and complements are drawn against a
// square of this half-width.
constexpr double MaxCoordinate = 1e7;
// 32 << 20 = 33,554,432 pixels. ReadImage refuses only once the remainder is zero or below, so the
// last picture it decodes may take the budget below zero.
constexpr int64_t BitmapPixelBudget = 32 << 20;  // pixels decoded over a whole drawing

// Record flags.
constexpr uint16_t Compressed = 0x4000;   // coordinates as 16-bit integers
// Tells BrushOf that the brush field holds an ARGB colour rather than an object id.
constexpr uint16_t ColourGiven = 0x8000;  // a fill's brush is a colour
// Takes precedence over Compressed in Points: with both set, the points are read as relative
// offsets.
constexpr uint16_t Relative = 0x0800;     // points relative to the one before
// Only DrawLines reads this bit, to close its figure.
constexpr uint16_t ClosedLines = 0x2000;

// V carries alpha in its top byte, then red, green and blue; 0x80FF0000 gives R 255, G 0, B 0, A
// 128.
TMFColor Argb(uint32_t V) {
    return {static_cast<uint8_t>(V >> 16), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V),
            static_cast<uint8_t>(V >> 24)};
}

// An affine map for row vectors: (x, y) goes to (x·M11 + y·M21 + Dx, x·M12 + y·M22 + Dy).
struct TMatrix {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TMFPoint Apply(TMFPoint P) const { return {P.X * M11 + P.Y * M21 + Dx, P.X * M12 + P.Y * M22 + Dy}; }
    // Drops the translation, for offsets and directions such as clip offsets and text axes.
    TMFPoint Vector(double X, double Y) const { return {X * M11 + Y * M21, X * M12 + Y * M22}; }
    // This transform followed by B.
    TMatrix Then(const TMatrix& B) const {
        // The product of this and B for row vectors, so a point goes through this first. Example:
        // a move by (5, 0) followed by a scale of 2 gives Dx = 10.
        return {M11 * B.M11 + M12 * B.M21, M11 * B.M12 + M12 * B.M22,      M21 * B.M11 + M22 * B.M21,
                M21 * B.M12 + M22 * B.M22, Dx * B.M11 + Dy * B.M21 + B.Dx, Dx * B.M12 + Dy * B.M22 + B.Dy};
    }
    double Det() const { return M11 * M22 - M12 * M21; }
    // A matrix that fails this (non-finite, or near-zero determinant) is never made the world
    // transform; the World lambda in Record keeps the old one.
    bool Usable() const {
        return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
               std::isfinite(Dx) && std::isfinite(Dy) && std::abs(Det()) > 1e-12;
    }
};

// Six floats from At in the order M11, M12, M21, M22, Dx, Dy.
TMatrix ReadMatrix(const TMFRecord& R, uint64_t At) {
    return {R.F32(At), R.F32(At + 4), R.F32(At + 8), R.F32(At + 12), R.F32(At + 16), R.F32(At + 20)};
}

// Only solid colours and linear gradients survive as such; ReadBrush turns every other brush into
// one solid colour.
struct TBrush {
    TMFFill::TKind Kind = TMFFill::Solid;
    TMFColor Color, Color2;
    TMFPoint Start, End;  // a gradient's ends, world units
};

struct TPen {
    double Width = 1;  // world units
    TBrush Brush;
    uint32_t Style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    TMFStroke::TJoin Join = TMFStroke::MiterJoin;
    TMFStroke::TCap Cap = TMFStroke::FlatCap;
};

// EmSize is in Unit; the default Unit 3 is a point in UnitScale.
struct TFont {
    double EmSize = 12;  // units of Unit
    uint32_t Unit = 3;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    std::string Family;
};

// One slot of the object table. Only the member matching Kind is filled; ReadObject replaces the
// whole slot, so an old member of another kind does not linger.
struct TObject {
    enum TKind : uint8_t { None, Brush, Pen, Path, Region, Image, Font, Format } Kind = None;
    TBrush BrushObject;
    TPen PenObject;
    TMFPath PathObject;  // world units
    TMFClip RegionObject;
    std::shared_ptr<const TMFBitmap> ImageObject;
    TFont FontObject;
    uint32_t Align = 0, LineAlign = 0;  // 0 near, 1 centre, 2 far
};

// A figure with every point carried through M.
TMFPath Mapped(const TMFPath& P, const TMatrix& M) {
    // Drawing ops are copied unchanged, since only the positions of the points move.
    TMFPath Out;
    Out.Ops = P.Ops;
    Out.Points.reserve(P.Points.size());
    for (const TMFPoint& Q : P.Points) {
        const TMFPoint D = M.Apply(Q);
        // Non-finite coordinates become 0 and the rest are held within MaxCoordinate, so the
        // output never receives infinities, NaN or huge values.
        auto Hold = [](double V) {
            return std::isfinite(V) ? std::clamp(V, -MaxCoordinate, MaxCoordinate) : 0.0;
        };
        Out.Points.push_back({Hold(D.X), Hold(D.Y)});
    }
    return Out;
}

// Corners in the order top left, top right, bottom right, bottom left; Image takes Points 0, 1 and
// 3 as three corners, and the ellipse records take Points 0 and 2 as opposite corners.
TMFPath RectPath(double X, double Y, double W, double H) {
    TMFPath P;
    P.MoveTo({X, Y});
    P.LineTo({X + W, Y});
    P.LineTo({X + W, Y + H});
    P.LineTo({X, Y + H});
    P.Close();
    return P;
}

// An elliptic arc of the box (X, Y, W, H) from Start over Sweep degrees (clockwise on a screen whose y grows
// downwards, angles measured on the ellipse as it is drawn), as cubic curves of at most a quarter turn.
void ArcTo(TMFPath& P, double X, double Y, double W, double H, double Start, double Sweep, bool Connect) {
    const double RX = W / 2, RY = H / 2, CX = X + RX, CY = Y + RY;
    // atan2 gives the parameter t in (-π, π] at which (RX cos t, RY sin t) points along the
    // ellipse's angle A; the floor term adds A's whole turns. Example: A = 450° is 7.85 rad,
    // floor((7.85 + π) / 2π) = 1, and atan2 gives π/2, so t = 5π/2. For a circle t equals A.
    auto Param = [&](double Degrees) {
        const double A = Degrees * Pi / 180;
        // The angle on the circle that the ellipse's angle comes from, in the same turn.
        return std::atan2(RX * std::sin(A), RY * std::cos(A)) + 2 * Pi * std::floor((A + Pi) / (2 * Pi));
    };
    // fmod keeps the start within one turn either side of zero, and a non-finite start becomes 0.
    Start = std::isfinite(Start) ? std::fmod(Start, 360.0) : 0;
    Sweep = std::isfinite(Sweep) ? std::clamp(Sweep, -3600.0, 3600.0) : 0;
    const double T0 = Param(Start);
    // A sweep of a full turn or more draws exactly one turn from T0, in the sweep's direction, so
    // 720° draws once round.
    const double T1 = std::abs(Sweep) >= 360 ? T0 + std::copysign(2 * Pi, Sweep) : Param(Start + Sweep);
    double Turn = T1 - T0;
    // The parameter span must turn the same way as the sweep; where wrapping gave it the other
    // sign, a turn is added or taken away.
    if (Sweep > 0 && Turn < 0) Turn += 2 * Pi;
    if (Sweep < 0 && Turn > 0) Turn -= 2 * Pi;
    auto At = [&](double T) { return TMFPoint{CX + RX * std::cos(T), CY + RY * std::sin(T)}; };
    auto Tangent = [&](double T) { return TMFPoint{-RX * std::sin(T), RY * std::cos(T)}; };
    // One cubic per quarter turn or part of one; the 1e-9 keeps an exact quarter turn from
    // rounding up to two pieces. A full turn gives 4 pieces, 100° gives 2.
    const int N = std::max(1, static_cast<int>(std::ceil(std::abs(Turn) / (Pi / 2) - 1e-9)));
    // K is 4/3·tan(θ/4), the usual length of a cubic's handles for an arc of θ; for a quarter turn
    // it is about 0.5523.
    const double Step = Turn / N, K = 4.0 / 3.0 * std::tan(Step / 4);
    // A pie has already moved to the centre, so its arc starts with a line from there; otherwise
    // the arc opens a figure of its own.
    if (Connect && P.FigureOpen())
        P.LineTo(At(T0));
    else
        P.MoveTo(At(T0));
    for (int i = 0; i < N; ++i) {
        const double A = T0 + i * Step, B = A + Step;
        const TMFPoint PA = At(A), PB = At(B), TA = Tangent(A), TB = Tangent(B);
        // The handles lie along the derivative of At at each end, scaled by K; because the ellipse
        // is a stretched circle, this matches the circle's construction stretched the same way.
        P.CubicTo({PA.X + K * TA.X, PA.Y + K * TA.Y}, {PB.X - K * TB.X, PB.Y - K * TB.Y}, PB);
    }
}

}  // namespace

// All playing state; Play and Record change it, and the other methods read it.
struct TEmfPlusPlayer::TImpl {
    // The part saved and restored by Save, Restore and the containers. The clip is shared, and
    // every change makes a new TMFClip, so a saved state keeps the clip it had.
    struct TState {
        TMatrix World;
        // Unit 0 falls to UnitScale's default of 1, so at first one world unit is one device unit
        // times PageScale.
        uint32_t PageUnit = 0;
        double PageScale = 1;
        std::shared_ptr<const TMFClip> Clip;
    };

    TImpl(const TMetafile& F, const TEmfPlusReader& R, TMetafileOutput& O, double& P)
        : File(F), Reader(R), Out(O), Pixel(P), Objects(MaxObjects) {}

    const TMetafile& File;
    const TEmfPlusReader& Reader;
    TMetafileOutput& Out;
    // A reference to the owning player's member, read by StrokeOf as the device size of one pixel
    // when dashes are scaled.
    double& Pixel;
    TState S;
    // A stack of (id, state) pairs; Restore and EndContainer pop back to the newest entry with the
    // matching id.
    std::vector<std::pair<uint32_t, TState>> Saved;
    // MaxObjects slots, each of Kind None until an object record fills it.
    std::vector<TObject> Objects;
    // One sender for the player, so its point budget spans the whole drawing.
    TClipSender Clips;
    // Pixels that ReadImage may still decode; each decoded picture's width × height is taken from
    // it.
    int64_t PixelBudget = BitmapPixelBudget;

    void Play();
    void Record(const TEmfPlusRecord& R);

    // World units to the walker's device units.
    TMatrix Device() const {
        // The page scales by unit × scale, y further by DpiY / DpiX, and moves the frame's top
        // left to the origin; the world transform comes first. Example: PageUnit 6, scale 1, DpiX
        // 96 gives U ≈ 3.78, so 10 world units become about 37.8 device units.
        const double U = UnitScale(S.PageUnit) * S.PageScale;
        const TMatrix Page{U, 0, 0, U * Reader.DpiY() / Reader.DpiX(), -File.FrameLeft(), -File.FrameTop()};
        return S.World.Then(Page);
    }
    // Device pixels of one unit.
    double UnitScale(uint32_t Unit) const {
        // Example: at 96 dpi a point is 96 / 72 = 1.33 device units, so a 12 point em is 16 device
        // units.
        switch (Unit) {
            case 3:
                return Reader.DpiX() / 72;  // point
            case 4:
                return Reader.DpiX();  // inch
            case 5:
                return Reader.DpiX() / 300;  // document
            case 6:
                return Reader.DpiX() / 25.4;  // millimetre
            default:
                return 1;  // world, display, pixel
        }
    }
    // The square root of the determinant's size is the geometric mean of the two axis scales,
    // giving one width for a pen under an uneven scale. Scales of 2 and 8 give 4.
    double LineScale() const { return std::sqrt(std::abs(Device().Det())); }

    // ---- Reading ----
    std::vector<TMFPoint> Points(const TMFRecord& R, uint64_t At, uint64_t Count, uint16_t Flags);
    // Rectangles (X, Y, W, H) as figures in world units.
    std::vector<TMFPath> Rects(const TMFRecord& R, uint64_t At, uint64_t Count, bool Short);
    TBrush ReadBrush(const TMFRecord& R, uint64_t At, uint64_t End);
    bool ReadPath(const TMFRecord& R, uint64_t At, uint64_t End, TMFPath& Out);
    bool ReadRegionNode(const TMFRecord& R, uint64_t& At, uint64_t End, int Depth, TMFClip& Out);
    std::shared_ptr<const TMFBitmap> ReadImage(const TMFRecord& R, uint64_t At, uint64_t End);
    void ReadObject(const TEmfPlusRecord& R);

    // ---- Styles ----
    bool BrushOf(const TEmfPlusRecord& R, uint64_t At, TBrush& Out) const;
    TMFFill Fill(const TBrush& B) const;
    bool StrokeOf(uint32_t Id, TMFStroke& Out) const;

    // ---- Drawing ----
    void FillFigure(const TMFPath& World, const TBrush& B, bool Winding = false);
    void DrawFigure(const TMFPath& World, uint32_t PenId);
    void Image(const TEmfPlusRecord& R);
    void String(const TEmfPlusRecord& R);
    void DriverString(const TEmfPlusRecord& R);
    void ShowText(std::u16string Codes, const TFont& Font, TMFColor Color, TMFPoint Origin,
                  const std::vector<double>* Positions, const TMatrix& Extra);

    // ---- Clip ----
    void Combine(TMFClip Region, uint32_t Mode);
    void SyncClip();
};

// ---- Reading
// ------------------------------------------------------------------------------------------------

std::vector<TMFPoint> TEmfPlusPlayer::TImpl::Points(const TMFRecord& R, uint64_t At, uint64_t Count,
                                                    uint16_t Flags) {
    std::vector<TMFPoint> P;
    const bool Short = Flags & Compressed, Rel = Flags & Relative;
    // Each relative point is the previous one plus its offsets, starting from a default TMFPoint;
    // the loop reads byte by byte and does no size check of its own.
    if (Rel) {
        // Each point a signed byte, or 0x80 and a signed 15-bit word.
        TMFPoint Last;
        for (uint64_t i = 0; i < Count; ++i) {
            double V[2];
            for (double& C : V) {
                const uint8_t B = R.U8(At);
                if (B & 0x80) {
                    // Bit 14 of the 15-bit word is its sign, so 0x4000 gives -16384.
                    int32_t W = (B & 0x7F) << 8 | R.U8(At + 1);
                    if (W & 0x4000) W -= 0x8000;
                    C = W, At += 2;
                } else {
                    // Shifting left and casting to int8_t moves bit 6 into the sign; halving
                    // brings the value back. Byte 0x7F becomes 0xFE, which is -2, and halves to
                    // -1.
                    C = static_cast<int8_t>(B << 1) / 2, At += 1;
                }
            }
            Last = {Last.X + V[0], Last.Y + V[1]};
            P.push_back(Last);
        }
        return P;
    }
    const uint64_t Each = Short ? 4 : 8;
    // The whole block is checked before any read; the throw is caught by Play, which skips the
    // record.
    if (!R.Has(At, Count * Each)) throw EMFRecordError("points past the record's end");
    // The reserve comes after the size check, so its size is bounded by the bytes the record
    // holds.
    P.reserve(static_cast<size_t>(Count));
    for (uint64_t i = 0; i < Count; ++i, At += Each)
        P.push_back(Short ? TMFPoint{double(R.I16(At)), double(R.I16(At + 2))}
                          : TMFPoint{double(R.F32(At)), double(R.F32(At + 4))});
    return P;
}

std::vector<TMFPath> TEmfPlusPlayer::TImpl::Rects(const TMFRecord& R, uint64_t At, uint64_t Count,
                                                  bool Short) {
    // X, Y, W, H as four 16-bit integers or four floats each; callers asking for one rectangle may
    // take element 0 directly, because a short record throws rather than returning none.
    const uint64_t Each = Short ? 8 : 16;
    if (!R.Has(At, Count * Each)) throw EMFRecordError("rectangles past the record's end");
    std::vector<TMFPath> Out;
    for (uint64_t i = 0; i < Count; ++i, At += Each) {
        if (Short)
            Out.push_back(RectPath(R.I16(At), R.I16(At + 2), R.I16(At + 4), R.I16(At + 6)));
        else
            Out.push_back(RectPath(R.F32(At), R.F32(At + 4), R.F32(At + 8), R.F32(At + 12)));
    }
    return Out;
}

// At is the brush's start: its type at At + 4 and its data from At + 8. Fewer than 12 bytes before
// End leave the default TBrush.
TBrush TEmfPlusPlayer::TImpl::ReadBrush(const TMFRecord& R, uint64_t At, uint64_t End) {
    TBrush B;
    if (At + 12 > End) return B;
    const uint32_t Type = R.U32(At + 4);
    const uint64_t D = At + 8;
    switch (Type) {
        case 0:  // solid
            B.Color = Argb(R.U32(D));
            break;
        // Hatch colours at D + 4 and D + 8 are averaged channel by channel; opaque black and
        // opaque white give (127, 127, 127, 255).
        case 1: {  // hatch: the mean of its colours
            const TMFColor F = Argb(R.U32(D + 4)), G = Argb(R.U32(D + 8));
            B.Color = {static_cast<uint8_t>((F.R + G.R) / 2), static_cast<uint8_t>((F.G + G.G) / 2),
                       static_cast<uint8_t>((F.B + G.B) / 2), static_cast<uint8_t>((F.A + G.A) / 2)};
            break;
        }
        // The centre colour is at D + 8, the count of surrounding colours at D + 20 and the first
        // of them at D + 24; with a count of 0 the centre colour stands alone.
        case 3: {  // path gradient: the mean of the centre and the first surrounding colour
            const TMFColor C = Argb(R.U32(D + 8));
            const TMFColor O = R.U32(D + 20) ? Argb(R.U32(D + 24)) : C;
            B.Color = {static_cast<uint8_t>((C.R + O.R) / 2), static_cast<uint8_t>((C.G + O.G) / 2),
                       static_cast<uint8_t>((C.B + O.B) / 2), static_cast<uint8_t>((C.A + O.A) / 2)};
            break;
        }
        // The gradient runs across the middle of its rectangle from the left edge to the right, in
        // world units; flag 2 carries both ends through the matrix at D + 40, and Fill maps them
        // to the device when drawn.
        case 4: {  // linear gradient along its rectangle's width, turned by its own transform
            const uint32_t Flags = R.U32(D);
            const double X = R.F32(D + 8), Y = R.F32(D + 12), W = R.F32(D + 16), H = R.F32(D + 20);
            B.Kind = TMFFill::Gradient;
            B.Color = Argb(R.U32(D + 24)), B.Color2 = Argb(R.U32(D + 28));
            B.Start = {X, Y + H / 2}, B.End = {X + W, Y + H / 2};
            if (Flags & 2) {
                const TMatrix M = ReadMatrix(R, D + 40);
                if (M.Usable()) B.Start = M.Apply(B.Start), B.End = M.Apply(B.End);
            }
            break;
        }
        default:  // textures and the rest: a grey that shows where they fill
            B.Color = {128, 128, 128, 255};
            break;
    }
    return B;
}

// At is the path's start: point count at At + 4, flags at At + 8, points from At + 12. It returns
// false when the data does not fit, so ReadObject keeps the slot's previous object.
bool TEmfPlusPlayer::TImpl::ReadPath(const TMFRecord& R, uint64_t At, uint64_t End, TMFPath& Out) {
    if (At + 12 > End) return false;
    const uint64_t Count = R.U32(At + 4);
    const uint32_t Flags = R.U32(At + 8);
    const bool Rle = Flags & 0x1000;
    const uint16_t PointFlags =
        static_cast<uint16_t>((Flags & 0x4000 ? Compressed : 0) | (Flags & 0x0800 ? Relative : 0));
    // Absolute points have a known size and are checked here, so a short path is refused rather
    // than thrown out of Points.
    if (!(Flags & 0x0800) && !R.Has(At + 12, Count * (Flags & 0x4000 ? 4 : 8))) return false;
    // Limits Count by the bytes left before End, so the vectors sized from it stay bounded by the
    // record.
    if (Count > (End - At) * 8) return false;
    // Relative points have sizes of their own: their end is found by reading them.
    const std::vector<TMFPoint> P = Points(R, At + 12, Count, PointFlags);
    uint64_t TypesAt = At + 12;
    if (Flags & 0x0800) {
        uint64_t Q = At + 12;
        // Each of the 2·Count coordinates takes two bytes when its first byte has the top bit set,
        // and one byte otherwise.
        for (uint64_t i = 0; i < 2 * Count; ++i) Q += R.U8(Q) & 0x80 ? 2 : 1;
        TypesAt = Q;
    } else {
        TypesAt += Count * (Flags & 0x4000 ? 4 : 8);
    }
    std::vector<uint8_t> Types;
    Types.reserve(static_cast<size_t>(Count));
    // One type byte per point, or with Rle set a byte with 0x40 giving a run of the following
    // byte: 0x43 then 0x01 gives three points of type 1.
    while (Types.size() < Count) {
        const uint8_t T = R.U8(TypesAt);
        if (Rle && (T & 0x40)) {
            const uint8_t Run = T & 0x3F, Type = R.U8(TypesAt + 1);
            for (uint8_t i = 0; i < Run && Types.size() < Count; ++i) Types.push_back(Type);
            TypesAt += 2;
        } else {
            Types.push_back(T);
            TypesAt += 1;
        }
    }
    Out = TMFPath{};
    for (size_t i = 0; i < P.size(); ++i) {
        // The low three bits give the kind: 0 starts a figure, 3 takes a cubic, and the rest draw
        // lines; bit 0x80 closes the figure after the point.
        const uint8_t Kind = Types[i] & 7;
        // A point following a closed figure always opens a new one, whatever its kind.
        if (Kind == 0 || !Out.FigureOpen()) {
            Out.MoveTo(P[i]);
        } else if (Kind == 3 && i + 2 < P.size()) {
            Out.CubicTo(P[i], P[i + 1], P[i + 2]);
            i += 2;
        } else {
            Out.LineTo(P[i]);
        }
        // After a cubic, i is on its end point, so the close bit is read from the end point's
        // type.
        if (Types[i] & 0x80) Out.Close();
    }
    return true;
}

// Reads one node at At and leaves At past it, so the two children of a combining node are read in
// turn through the same At. A TMFClip is a list of figures that are intersected, and an empty list
// clips nothing.
bool TEmfPlusPlayer::TImpl::ReadRegionNode(const TMFRecord& R, uint64_t& At, uint64_t End, int Depth,
                                           TMFClip& Out) {
    if (Depth > MaxRegionDepth || At + 4 > End) return false;
    const uint32_t Type = R.U32(At);
    At += 4;
    switch (Type) {
        case 0x10000000: {  // rectangle
            Out = {{RectPath(R.F32(At), R.F32(At + 4), R.F32(At + 8), R.F32(At + 12)), false}};
            At += 16;
            return true;
        }
        case 0x10000001: {  // path
            const uint64_t Size = R.U32(At);
            TMFClipPath C;
            if (At + 4 > End || Size > End - At - 4 || !ReadPath(R, At + 4, At + 4 + Size, C.Path))
                return false;
            At += 4 + Size;
            Out = {std::move(C)};
            return true;
        }
        case 0x10000002:  // empty
            // A rectangle of no size, so the clip covers nothing; an empty list would instead mean
            // no clip.
            Out = {{RectPath(0, 0, 0, 0), false}};
            return true;
        case 0x10000003:  // everything
            Out.clear();
            return true;
        case 1:
        case 2:
        case 3:
        case 4:
        // And joins the two lists, since a list is already an intersection. Union and exclusive or
        // of two single figures become one figure filled by nonzero or even-odd winding.
        // Difference intersects Left with a huge square holding Right under even-odd, which covers
        // everything outside Right.
        case 5: {  // and, union, exclusive or, difference, complement of two nodes
            TMFClip Left, Right;
            if (!ReadRegionNode(R, At, End, Depth + 1, Left) || !ReadRegionNode(R, At, End, Depth + 1, Right))
                return false;
            if (Type == 1) {
                Out = Left;
                Out.insert(Out.end(), Right.begin(), Right.end());
            } else if ((Type == 2 || Type == 3) && Left.size() == 1 && Right.size() == 1) {
                Out = Left;
                Out.front().Path.Append(Right.front().Path);
                Out.front().EvenOdd = Type == 3;
            } else if (Type == 4 && Right.size() == 1) {
                Out = Left;
                TMFClipPath C;
                C.Path = RectPath(-MaxCoordinate, -MaxCoordinate, 2 * MaxCoordinate, 2 * MaxCoordinate);
                C.Path.Append(Right.front().Path);
                C.EvenOdd = true;
                Out.push_back(std::move(C));
            } else {
                // Combinations a list of intersected figures cannot hold keep their first part.
                Out = Type == 5 ? Right : Left;
            }
            return true;
        }
        default:
            return false;
    }
}

std::shared_ptr<const TMFBitmap> TEmfPlusPlayer::TImpl::ReadImage(const TMFRecord& R, uint64_t At,
                                                                  uint64_t End) {
    // Only image type 1 is read; any other type, a short record or a used-up pixel budget gives no
    // picture, and ReadObject still stores an Image object with a null picture.
    if (At + 8 > End || R.U32(At + 4) != 1 || PixelBudget <= 0) return nullptr;  // bitmaps only
    const uint64_t B = At + 8;
    if (B + 20 > End) return nullptr;
    // Width, height, stride, pixel format and bitmap kind follow the image header; kind 1 means
    // compressed bytes and any other kind raw pixels.
    const int32_t W = R.I32(B), H = R.I32(B + 4), Stride = R.I32(B + 8);
    const uint32_t Format = R.U32(B + 12), Kind = R.U32(B + 16);
    const uint64_t Data = B + 20;
    auto Out = std::make_shared<TMFBitmap>();
    if (Kind == 1) {
        // A compressed picture (PNG, JPEG, GIF, ...), sized before it is decoded.
        const uint64_t Size = End - Data;
        const QByteArray Bytes(reinterpret_cast<const char*>(R.Bytes(Data, Size)),
                               static_cast<qsizetype>(Size));
        QBuffer Buffer;
        Buffer.setData(Bytes);
        Buffer.open(QIODevice::ReadOnly);
        QImageReader Decoder(&Buffer);
        const QSize Shown = Decoder.size();
        // The size the header claims is checked before decoding, so an oversized picture is never
        // decoded in full.
        if (!Shown.isValid() || int64_t{Shown.width()} * Shown.height() > TMetafilePlayer::MaxBitmapPixels)
            return nullptr;
        // ARGB32 pixels read as uint32_t are alpha, red, green, blue from the top byte down, the
        // same layout the raw branch builds.
        const QImage Decoded = Decoder.read().convertToFormat(QImage::Format_ARGB32);
        if (Decoded.isNull()) return nullptr;
        Out->Width = Decoded.width(), Out->Height = Decoded.height();
        for (int Y = 0; Y < Out->Height; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(Decoded.constScanLine(Y));
            Out->Pixels.insert(Out->Pixels.end(), Row, Row + Out->Width);
        }
    } else {
        // Bits per pixel sit in bits 8 to 15 of the format. For format 0x0026200A that gives 0x20
        // = 32 bits; bit 0x00040000 is set, so there is alpha, and bit 0x00080000 is clear, so it
        // is not premultiplied.
        const int Bits = static_cast<int>(Format >> 8 & 0xFF);
        if (W <= 0 || H <= 0 || int64_t{W} * H > TMetafilePlayer::MaxBitmapPixels) return nullptr;
        // Only 24- and 32-bit pixels are read, and a row's stride must hold all of its pixels.
        if ((Bits != 24 && Bits != 32) || Stride < int64_t{W} * Bits / 8) return nullptr;
        // The whole block of Stride × H bytes must lie inside the record and before End.
        if (!R.Has(Data, uint64_t(Stride) * uint64_t(H)) || Data + uint64_t(Stride) * H > End) return nullptr;
        const bool Alpha = Format & 0x00040000, Premultiplied = Format & 0x00080000;
        Out->Width = W, Out->Height = H;
        Out->Pixels.reserve(static_cast<size_t>(W) * H);
        for (int32_t Y = 0; Y < H; ++Y) {
            const uint8_t* Row = R.Bytes(Data + uint64_t(Stride) * Y, uint64_t(W) * Bits / 8);
            for (int32_t X = 0; X < W; ++X) {
                const uint8_t* P = Row + X * Bits / 8;
                // Raw pixels are stored blue, green, red, then alpha; 24-bit pixels, and 32-bit
                // ones without the alpha bit, are opaque.
                uint32_t A = Bits == 32 && Alpha ? P[3] : 255, Rd = P[2], G = P[1], Bl = P[0];
                // Undoes premultiplied alpha: alpha 128 with a stored red of 64 gives 64 × 255 /
                // 128 = 127. Alpha 0 is left alone to avoid dividing by zero.
                if (Premultiplied && A && A < 255)
                    Rd = std::min(255u, Rd * 255 / A), G = std::min(255u, G * 255 / A),
                    Bl = std::min(255u, Bl * 255 / A);
                Out->Pixels.push_back(A << 24 | Rd << 16 | G << 8 | Bl);
            }
        }
    }
    // Charged after decoding, with the size actually decoded.
    PixelBudget -= int64_t{Out->Width} * Out->Height;
    // Set when any pixel is less than fully opaque.
    Out->HasAlpha =
        std::any_of(Out->Pixels.begin(), Out->Pixels.end(), [](uint32_t P) { return P >> 24 != 255; });
    return Out;
}

// The low byte of the flags picks the slot and the next seven bits the object's kind; the object's
// data starts at 12 in the body. A path or region that fails to read, or an unknown kind, leaves
// the slot as it was.
void TEmfPlusPlayer::TImpl::ReadObject(const TEmfPlusRecord& Rec) {
    const TMFRecord& R = Rec.Body;
    const size_t Id = Rec.Flags & 0xFF;
    const uint32_t Kind = Rec.Flags >> 8 & 0x7F;
    if (Id >= MaxObjects) return;
    const uint64_t End = R.Size();
    TObject O;
    switch (Kind) {
        case 1:
            O.Kind = TObject::Brush;
            O.BrushObject = ReadBrush(R, 12, End);
            break;
        case 2: {
            O.Kind = TObject::Pen;
            TPen& P = O.PenObject;
            // Pen data: flags at 20, width's unit at 24, width at 28, then optional fields from 32
            // in the order of their flag bits. Each present field is read or skipped in that
            // order, so the brush after them is found at the right place.
            const uint32_t Flags = R.U32(20), Unit = R.U32(24);
            // A width in world units is taken as it is; others are turned into the page's units.
            P.Width = Unit == 0
                          ? R.F32(28)
                          : R.F32(28) * UnitScale(Unit) / std::max(1e-9, UnitScale(S.PageUnit) * S.PageScale);
            uint64_t At = 32;
            if (Flags & 0x1) At += 24;  // transform
            if (Flags & 0x2) {
                const uint32_t Cap = R.U32(At);
                P.Cap = Cap == 1 ? TMFStroke::SquareCap : Cap == 2 ? TMFStroke::RoundCap : TMFStroke::FlatCap;
                At += 4;
            }
            if (Flags & 0x4) At += 4;  // end cap
            if (Flags & 0x8) {
                const uint32_t Join = R.U32(At);
                P.Join = Join == 1   ? TMFStroke::BevelJoin
                         : Join == 2 ? TMFStroke::RoundJoin
                                     : TMFStroke::MiterJoin;
                At += 4;
            }
            if (Flags & 0x10) At += 4;  // miter limit
            // The style is held to 0 to 5 so that it indexes Patterns in StrokeOf once 5 is turned
            // into 1 below.
            if (Flags & 0x20) P.Style = std::min<uint32_t>(R.U32(At), 5), At += 4;
            if (Flags & 0x40) At += 4;  // dashed line cap
            if (Flags & 0x80) At += 4;  // dash offset
            // A count followed by that many 4-byte values.
            if (Flags & 0x100) At += 4 + 4 * uint64_t{R.U32(At)};
            if (Flags & 0x200) At += 4;  // alignment
            if (Flags & 0x400) At += 4 + 4 * uint64_t{R.U32(At)};
            // A byte size followed by that many bytes.
            if (Flags & 0x800) At += 4 + uint64_t{R.U32(At)};
            if (Flags & 0x1000) At += 4 + uint64_t{R.U32(At)};
            if (P.Style == 5) P.Style = 1;  // a pattern of its own: dashed
            P.Brush = ReadBrush(R, At, End);
            break;
        }
        case 3:
            O.Kind = TObject::Path;
            if (!ReadPath(R, 12, End, O.PathObject)) return;
            break;
        case 4: {
            O.Kind = TObject::Region;
            uint64_t At = 20;
            // The region's first node starts at 20, after its version and node count.
            if (!ReadRegionNode(R, At, End, 0, O.RegionObject)) return;
            break;
        }
        case 5:
            O.Kind = TObject::Image;
            O.ImageObject = ReadImage(R, 12, End);
            break;
        case 6: {
            O.Kind = TObject::Font;
            TFont& F = O.FontObject;
            // Em size at 16, unit at 20, style bits at 24, name length at 32 and the UTF-16 name
            // from 36, read up to 64 characters or the first zero.
            F.EmSize = R.F32(16), F.Unit = R.U32(20);
            const uint32_t Style = R.U32(24), Length = std::min<uint32_t>(R.U32(32), 64);
            F.Bold = Style & 1, F.Italic = Style & 2, F.Underline = Style & 4, F.StrikeOut = Style & 8;
            for (uint32_t i = 0; i < Length && R.Has(36 + 2 * i, 2); ++i) {
                const char16_t C = static_cast<char16_t>(R.U16(36 + 2 * i));
                if (!C) break;
                // Face names of installed fonts are ASCII; others are matched by what they share.
                F.Family.push_back(C < 0x80 ? static_cast<char>(C) : '?');
            }
            break;
        }
        case 7:
            O.Kind = TObject::Format;
            // Alignment at 24 and line alignment at 28, both held to 0 to 2.
            O.Align = std::min<uint32_t>(R.U32(24), 2), O.LineAlign = std::min<uint32_t>(R.U32(28), 2);
            break;
        default:
            return;
    }
    Objects[Id] = std::move(O);
}

// ---- Styles
// -------------------------------------------------------------------------------------------------

bool TEmfPlusPlayer::TImpl::BrushOf(const TEmfPlusRecord& R, uint64_t At, TBrush& Out) const {
    // The field at At is a colour when ColourGiven is set, and otherwise the id of a brush object;
    // a missing or wrong object makes the caller skip its drawing.
    const uint32_t V = R.Body.U32(At);
    if (R.Flags & ColourGiven) {
        Out = TBrush{};
        Out.Color = Argb(V);
        return true;
    }
    if (V >= MaxObjects || Objects[V].Kind != TObject::Brush) return false;
    Out = Objects[V].BrushObject;
    return true;
}

// Gradient ends are carried through Device() at fill time, so the world transform then in force
// applies to them.
TMFFill TEmfPlusPlayer::TImpl::Fill(const TBrush& B) const {
    TMFFill F;
    F.Kind = B.Kind;
    F.Color = B.Color;
    if (B.Kind == TMFFill::Gradient) {
        const TMatrix D = Device();
        F.Color2 = B.Color2, F.Start = D.Apply(B.Start), F.End = D.Apply(B.End);
    }
    // A fully transparent solid fill becomes None, and FillFigure and Clear then draw nothing.
    if (F.Kind == TMFFill::Solid && F.Color.A == 0) F.Kind = TMFFill::None;
    return F;
}

bool TEmfPlusPlayer::TImpl::StrokeOf(uint32_t Id, TMFStroke& Out) const {
    if (Id >= MaxObjects || Objects[Id].Kind != TObject::Pen) return false;
    const TPen& P = Objects[Id].PenObject;
    Out = TMFStroke{};
    Out.Visible = P.Brush.Color.A != 0;
    Out.Color = P.Brush.Color;
    // The world width is turned to device units by LineScale and held to 0 to 1e6; a NaN that the
    // clamp lets through is caught next.
    Out.Width = std::clamp(P.Width * LineScale(), 0.0, 1e6);
    if (!std::isfinite(Out.Width)) Out.Width = 0;
    Out.Join = P.Join, Out.Cap = P.Cap;
    static const std::vector<double> Patterns[5] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    // Dash lengths count in pen widths expressed in pixels, never under one. Example: width 6 and
    // Pixel 2 give a unit of 3, so the dash pattern {3, 1} becomes {9, 3}; each length is held to
    // 1 to 255 to fit a byte.
    const double Unit = std::max(Out.Width, Pixel) / std::max(Pixel, 1e-9);
    for (double D : Patterns[P.Style])
        Out.Dashes.push_back(static_cast<uint8_t>(std::clamp(std::lround(D * Unit), 1L, 255L)));
    return true;
}

// ---- Drawing
// ------------------------------------------------------------------------------------------------

void TEmfPlusPlayer::TImpl::FillFigure(const TMFPath& World, const TBrush& B, bool Winding) {
    const TMFFill F = Fill(B);
    if (F.Kind == TMFFill::None || World.Empty()) return;
    // The fill goes with an empty stroke; Winding chooses nonzero filling over even-odd.
    Out.DrawPath(Mapped(World, Device()), F, TMFStroke{}, Winding);
}

void TEmfPlusPlayer::TImpl::DrawFigure(const TMFPath& World, uint32_t PenId) {
    TMFStroke St;
    if (World.Empty() || !StrokeOf(PenId, St) || !St.Visible) return;
    Out.DrawPath(Mapped(World, Device()), TMFFill{}, St, false);
}

void TEmfPlusPlayer::TImpl::Image(const TEmfPlusRecord& Rec) {
    const TMFRecord& R = Rec.Body;
    // The image object's id is the flags' low byte; the source rectangle in the picture's pixels
    // is read at 20 to 32.
    const uint32_t Id = Rec.Flags & 0xFF;
    if (Id >= MaxObjects || Objects[Id].Kind != TObject::Image || !Objects[Id].ImageObject) return;
    const std::shared_ptr<const TMFBitmap>& B = Objects[Id].ImageObject;
    // The source rectangle, in pixels of the picture.
    const double SX = R.F32(20), SY = R.F32(24), SW = R.F32(28), SH = R.F32(32);
    TMFPoint P0, P1, P2;  // where the source's top left, top right and bottom left corners go, world units
    if (Rec.Type == emfplus::DrawImage) {
        const std::vector<TMFPath> Dest = Rects(R, 36, 1, Rec.Flags & Compressed);
        P0 = Dest[0].Points[0], P1 = Dest[0].Points[1], P2 = Dest[0].Points[3];
    } else {
        // Only the three-point form is drawn: the points give the corners of a parallelogram that
        // the source fills.
        if (R.U32(36) != 3) return;
        const std::vector<TMFPoint> P = Points(R, 40, 3, Rec.Flags & (Compressed | Relative));
        P0 = P[0], P1 = P[1], P2 = P[2];
    }
    // The source is clamped to the picture in whole pixels. Example: width 100 with SX = -10 and
    // SW = 120 gives X0 = 0 and X1 = 100.
    const int64_t X0 = std::clamp<int64_t>(std::lround(SX), 0, B->Width),
                  Y0 = std::clamp<int64_t>(std::lround(SY), 0, B->Height);
    const int64_t X1 = std::clamp<int64_t>(std::lround(SX + SW), 0, B->Width),
                  Y1 = std::clamp<int64_t>(std::lround(SY + SH), 0, B->Height);
    if (X1 <= X0 || Y1 <= Y0 || !(SW > 0) || !(SH > 0)) return;
    std::shared_ptr<const TMFBitmap> Part = B;
    // A copy is made only when the source leaves part of the picture out; otherwise the shared
    // picture itself is drawn.
    if (X0 > 0 || Y0 > 0 || X1 < B->Width || Y1 < B->Height) {
        auto C = std::make_shared<TMFBitmap>();
        C->Width = static_cast<int32_t>(X1 - X0), C->Height = static_cast<int32_t>(Y1 - Y0);
        C->HasAlpha = B->HasAlpha;
        for (int64_t Y = Y0; Y < Y1; ++Y)
            C->Pixels.insert(C->Pixels.end(), B->Pixels.begin() + Y * B->Width + X0,
                             B->Pixels.begin() + Y * B->Width + X1);
        Part = C;
    }
    // The part of the destination that the part of the source inside the picture covers.
    auto Lerp = [](TMFPoint A, TMFPoint B, double T) {
        return TMFPoint{A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T};
    };
    // U0 to V1 are the fractions of the source rectangle that the clamped part covers; in the
    // example above U0 = 10 / 120 ≈ 0.083 and U1 = 110 / 120 ≈ 0.917, so the part is drawn only on
    // that span of the destination.
    const double U0 = (X0 - SX) / SW, U1 = (X1 - SX) / SW, V0 = (Y0 - SY) / SH, V1 = (Y1 - SY) / SH;
    const TMFPoint AxisX{P1.X - P0.X, P1.Y - P0.Y}, AxisY{P2.X - P0.X, P2.Y - P0.Y};
    const TMFPoint O{P0.X + AxisX.X * U0 + AxisY.X * V0, P0.Y + AxisX.Y * U0 + AxisY.Y * V0};
    const TMFPoint OX = Lerp(O, {O.X + AxisX.X, O.Y + AxisX.Y}, U1 - U0),
                   OY = Lerp(O, {O.X + AxisY.X, O.Y + AxisY.Y}, V1 - V0);
    const TMatrix D = Device();
    const TMFPoint DO = D.Apply(O), DX = D.Apply(OX), DY = D.Apply(OY);
    const TMFPlace Place{DO, {DX.X - DO.X, DX.Y - DO.Y}, {DY.X - DO.X, DY.Y - DO.Y}};
    // A place with a non-finite or too-large value is dropped rather than clamped, since clamping
    // one axis would skew the picture.
    for (double V :
         {Place.Origin.X, Place.Origin.Y, Place.AxisX.X, Place.AxisX.Y, Place.AxisY.X, Place.AxisY.Y})
        if (!std::isfinite(V) || std::abs(V) > MaxCoordinate) return;
    Out.DrawImage(*Part, Place, TMFBlend::Normal, 1);
}

void TEmfPlusPlayer::TImpl::ShowText(std::u16string Codes, const TFont& Font, TMFColor Color, TMFPoint Origin,
                                     const std::vector<double>* Positions, const TMatrix& Extra) {
    // Empty text or a fully transparent colour draws nothing.
    if (Codes.empty() || Color.A == 0) return;
    TLogFont L;
    L.FaceName = Font.Family, L.Weight = Font.Bold ? 700 : 400, L.Italic = Font.Italic;
    L.Underline = Font.Underline, L.StrikeOut = Font.StrikeOut, L.CharSet = DEFAULT_CHARSET;
    if (const TSymbolFont Symbol = SymbolFontOf(Font.Family); Symbol != TSymbolFont::None) {
        for (char16_t& C : Codes)
            if (const char16_t U = SymbolFontCharacter(Symbol, C)) C = U;
        L.FaceName = SymbolStandInFamily;
    }
    const std::shared_ptr<TFontFace> Face = TFontFace::Match(L.FaceName, L.Weight, L.Italic);
    // The em in world units (a font in world units takes the page's), then on the device.
    const double EmWorld =
        Font.EmSize *
        (Font.Unit == 0 ? 1 : UnitScale(Font.Unit) / std::max(1e-9, UnitScale(S.PageUnit) * S.PageScale));
    // Extra (a driver string's own matrix) applies before the world and page transforms.
    const TMatrix D = Extra.Then(Device());
    const TMFPoint Along = D.Vector(1, 0), Up = D.Vector(0, 1);
    const double AlongScale = std::hypot(Along.X, Along.Y), UpScale = std::hypot(Up.X, Up.Y);
    // The em is measured along the transformed y axis, and ScaleX below is how much wider the x
    // axis stretches: a world scale of 2 across and 1 up gives ScaleX 2.
    const double Em = EmWorld * UpScale;
    // Text under a hundredth of a device unit, non-finite, over 1e6, or with no length along its
    // line is not drawn.
    if (!(Em > 0.01) || !std::isfinite(Em) || Em > 1e6 || !(AlongScale > 0)) return;
    TMFText T;
    T.Codes = std::move(Codes);
    T.Font = L;
    // A negative height asks for the em itself rather than the cell, as a GDI LOGFONT does.
    T.Font.Height = -static_cast<int32_t>(std::lround(Em));
    T.Face = Face;
    T.EmHeight = Em;
    T.ScaleX = AlongScale / UpScale;
    T.Direction = {Along.X / AlongScale, Along.Y / AlongScale};
    T.Color = Color;
    // Face metrics are in 1024ths of the em.
    T.Ascent = Face->Ascent() / 1024.0 * Em;
    T.Descent = Face->Descent() / 1024.0 * Em;
    double Natural = 0;
    for (size_t i = 0; i < T.Codes.size(); ++i) {
        const double A = Face->Advance(T.Codes[i]) / 1024.0 * Em * T.ScaleX;
        Natural += A;
        // Given positions set each advance as the gap to the next position in device units; the
        // last glyph, and text without positions, take the font's own advance.
        if (Positions && i + 1 < Positions->size())
            T.Advances.push_back(((*Positions)[i + 1] - (*Positions)[i]) * AlongScale);
        else
            T.Advances.push_back(A);
    }
    double Given = 0;
    for (double A : T.Advances) Given += A;
    // Advances are marked as custom only when their total differs from the font's own by more than
    // two device units.
    T.CustomAdvances = std::abs(Given - Natural) > 2;
    const TMFPoint O = D.Apply(Origin);
    T.Origin = {std::clamp(O.X, -MaxCoordinate, MaxCoordinate),
                std::clamp(O.Y, -MaxCoordinate, MaxCoordinate)};
    Out.DrawText(T);
}

void TEmfPlusPlayer::TImpl::String(const TEmfPlusRecord& Rec) {
    const TMFRecord& R = Rec.Body;
    const uint32_t FontId = Rec.Flags & 0xFF;
    if (FontId >= MaxObjects || Objects[FontId].Kind != TObject::Font) return;
    TBrush B;
    if (!BrushOf(Rec, 12, B)) return;
    // Brush at 12, format object id at 16, length at 20 (held to 32767), layout box at 24 to 36,
    // and the characters from 40.
    const uint32_t FormatId = R.U32(16), Length = std::min<uint32_t>(R.U32(20), 32767);
    const double X = R.F32(24), Y = R.F32(28), W = R.F32(32), H = R.F32(36);
    if (!R.Has(40, uint64_t{Length} * 2)) return;
    std::u16string Codes;
    for (uint32_t i = 0; i < Length; ++i) Codes.push_back(static_cast<char16_t>(R.U16(40 + 2 * uint64_t{i})));
    const TFont& Font = Objects[FontId].FontObject;
    uint32_t Align = 0, LineAlign = 0;
    if (FormatId < MaxObjects && Objects[FormatId].Kind == TObject::Format)
        Align = Objects[FormatId].Align, LineAlign = Objects[FormatId].LineAlign;
    // One line at the layout box's edge or centre, a sixth of the em in from its side as GDI+ places it.
    const std::shared_ptr<TFontFace> Face =
        TFontFace::Match(SymbolFontOf(Font.Family) != TSymbolFont::None ? SymbolStandInFamily : Font.Family,
                         Font.Bold ? 700 : 400, Font.Italic);
    const double EmWorld =
        Font.EmSize *
        (Font.Unit == 0 ? 1 : UnitScale(Font.Unit) / std::max(1e-9, UnitScale(S.PageUnit) * S.PageScale));
    double Width = 0;
    // Measured with the same face ShowText will use, so centred and far alignments line up with
    // what is drawn.
    for (char16_t C : Codes) Width += Face->Advance(C) / 1024.0 * EmWorld;
    const double Ascent = Face->Ascent() / 1024.0 * EmWorld,
                 Height = (Face->Ascent() + Face->Descent()) / 1024.0 * EmWorld;
    const double Margin = EmWorld / 6;
    // OY is the baseline, one ascent below the box's top.
    double OX = X + Margin, OY = Y + Ascent;
    // Centring has no margin: a 40-unit text in a 100-unit box starts at X + 30.
    if (W > 0 && Align == 1) OX = X + (W - Width) / 2;
    if (W > 0 && Align == 2) OX = X + W - Width - Margin;
    if (H > 0 && LineAlign == 1) OY = Y + (H - Height) / 2 + Ascent;
    if (H > 0 && LineAlign == 2) OY = Y + H - Height + Ascent;
    ShowText(std::move(Codes), Font, B.Color, {OX, OY}, nullptr, TMatrix{});
}

void TEmfPlusPlayer::TImpl::DriverString(const TEmfPlusRecord& Rec) {
    const TMFRecord& R = Rec.Body;
    const uint32_t FontId = Rec.Flags & 0xFF;
    if (FontId >= MaxObjects || Objects[FontId].Kind != TObject::Font) return;
    TBrush B;
    if (!BrushOf(Rec, 12, B)) return;
    // Options at 16, matrix flag at 20, glyph count at 24 (held to 32767), codes from 28; each
    // glyph takes two bytes of code and eight of position, which the next check covers.
    const uint32_t Options = R.U32(16), HasMatrix = R.U32(20), Count = std::min<uint32_t>(R.U32(24), 32767);
    if (!R.Has(28, uint64_t{Count} * 10)) return;
    const TFont& Font = Objects[FontId].FontObject;
    std::u16string Codes;
    for (uint32_t i = 0; i < Count; ++i) Codes.push_back(static_cast<char16_t>(R.U16(28 + 2 * uint64_t{i})));
    // Without option bit 1 the codes are glyph indices, turned back into characters through the
    // matched face.
    if (!(Options & 1)) {  // glyph indices of the font
        const std::shared_ptr<TFontFace> Face =
            TFontFace::Match(Font.Family, Font.Bold ? 700 : 400, Font.Italic);
        for (char16_t& C : Codes) C = static_cast<char16_t>(Face->CodeForGlyph(C));
    }
    const uint64_t PositionsAt = 28 + 2 * uint64_t{Count};
    std::vector<double> X;
    TMFPoint Origin{R.F32(PositionsAt), R.F32(PositionsAt + 4)};
    // Only each glyph's x offset from the first glyph is kept; ShowText turns the gaps between
    // them into advances.
    for (uint32_t i = 0; i < Count; ++i) X.push_back(R.F32(PositionsAt + 8 * uint64_t{i}) - Origin.X);
    TMatrix Extra;
    // The matrix follows the positions; one that is missing or fails Usable leaves the identity.
    if (HasMatrix && R.Has(PositionsAt + 8 * uint64_t{Count}, 24)) {
        const TMatrix M = ReadMatrix(R, PositionsAt + 8 * uint64_t{Count});
        if (M.Usable()) Extra = M;
    }
    ShowText(std::move(Codes), Font, B.Color, Origin, &X, Extra);
}

// ---- Clip
// ---------------------------------------------------------------------------------------------------

// Mode: 0 replace, 1 intersect, 2 union, 3 exclusive or, 4 exclude, 5 complement. Region in device units.
void TEmfPlusPlayer::TImpl::Combine(TMFClip Region, uint32_t Mode) {
    // The clip stays a list of intersected figures in device units; an empty list means no clip.
    TMFClip Clip = S.Clip ? *S.Clip : TMFClip{};
    // A huge square holding the figures under even-odd covers everything outside them.
    auto Complement = [](const TMFClip& Of) {
        TMFClipPath C;
        C.Path = RectPath(-MaxCoordinate, -MaxCoordinate, 2 * MaxCoordinate, 2 * MaxCoordinate);
        for (const TMFClipPath& P : Of) C.Path.Append(P.Path);
        C.EvenOdd = true;
        return C;
    };
    switch (Mode) {
        case 0:
            Clip = std::move(Region);
            break;
        case 1:
            // Intersection appends to the list, so intersecting with an empty region changes
            // nothing.
            Clip.insert(Clip.end(), Region.begin(), Region.end());
            break;
        case 2:
        case 3:
            // Union and exclusive or are exact only for one figure on each side. With no clip,
            // exclusive or gives everything outside the region, union keeps no clip, and other
            // mixes take the region in place of the clip.
            if (Clip.size() == 1 && Region.size() == 1) {
                Clip.front().Path.Append(Region.front().Path);
                Clip.front().EvenOdd = Mode == 3;
            } else if (Clip.empty() && Mode == 3) {
                Clip = {Complement(Region)};
            } else if (!Clip.empty()) {
                Clip = std::move(Region);
            }
            break;
        case 4:
            if (!Region.empty()) Clip.push_back(Complement(Region));
            break;
        case 5:
            // The region with the old clip cut out; with no old clip, the region alone.
            Clip = Region;
            if (S.Clip && !S.Clip->empty()) Clip.push_back(Complement(*S.Clip));
            break;
        default:
            return;
    }
    // The new clip replaces the shared one rather than changing it, so saved states keep their
    // clips.
    if (Clip.size() > MaxClipPaths) return;
    S.Clip = std::make_shared<const TMFClip>(std::move(Clip));
}

void TEmfPlusPlayer::TImpl::SyncClip() {
    // S.Clip is passed by reference: when the budget is spent the sender puts it back to the clip
    // last sent, so the state follows what the output holds.
    Clips.Sync(S.Clip, Out);
}

// ---- The records
// --------------------------------------------------------------------------------------------

void TEmfPlusPlayer::TImpl::Play() {
    for (const TEmfPlusRecord& R : Reader.Records()) {
        try {
            // Record reads fields through the record body, which throws EMFRecordError when a read
            // runs past the end.
            Record(R);
        } catch (const EMFRecordError&) {
            // A record whose fields do not fit in it is left out; the drawing goes on.
        }
        // Runs after every record, skipped ones too, so a clip change reaches the output before
        // the next drawing record.
        SyncClip();
        if (R.Type == emfplus::EndOfFile) break;
    }
}

void TEmfPlusPlayer::TImpl::Record(const TEmfPlusRecord& Rec) {
    const TMFRecord& R = Rec.Body;
    const uint16_t F = Rec.Flags;
    // Sets the world transform only when the new matrix is usable, otherwise keeping the old one.
    auto World = [&](const TMatrix& M) {
        if (M.Usable()) S.World = M;
    };
    switch (Rec.Type) {
        case emfplus::Object:
            ReadObject(Rec);
            break;
        // The colour at 12 fills the whole frame in device units, unaffected by the world
        // transform or page; a transparent colour draws nothing.
        case emfplus::Clear: {
            TBrush B;
            B.Color = Argb(R.U32(12));
            const TMFFill Paint = Fill(B);
            if (Paint.Kind != TMFFill::None)
                Out.DrawPath(RectPath(0, 0, File.FrameWidth(), File.FrameHeight()), Paint, TMFStroke{},
                             false);
            break;
        }
        // Brush at 12, count at 16, rectangles from 20; all become one figure filled with nonzero
        // winding.
        case emfplus::FillRects: {
            TBrush B;
            if (!BrushOf(Rec, 12, B)) break;
            TMFPath All;
            for (const TMFPath& P : Rects(R, 20, R.U32(16), F & Compressed)) All.Append(P);
            FillFigure(All, B, true);
            break;
        }
        // The pen id is in the flags' low byte, the count at 12 and the rectangles from 16.
        case emfplus::DrawRects: {
            TMFPath All;
            for (const TMFPath& P : Rects(R, 16, R.U32(12), F & Compressed)) All.Append(P);
            DrawFigure(All, F & 0xFF);
            break;
        }
        case emfplus::FillPolygon:
        case emfplus::DrawLines:
        case emfplus::DrawBeziers:
        case emfplus::FillClosedCurve:
        case emfplus::DrawClosedCurve:
        case emfplus::DrawCurve: {
            // Curves through the points are drawn through them with straight lines.
            const bool Fills = Rec.Type == emfplus::FillPolygon || Rec.Type == emfplus::FillClosedCurve;
            // Fills carry a brush at 12, so their count moves on four bytes; the curve kinds also
            // skip their tension and offsets. Tension is never read, so curves become straight
            // lines through their points.
            uint64_t CountAt = Fills ? 16 : 12;
            if (Rec.Type == emfplus::FillClosedCurve) CountAt = 20;  // brush, tension, count
            if (Rec.Type == emfplus::DrawClosedCurve) CountAt = 16;  // tension, count
            if (Rec.Type == emfplus::DrawCurve) CountAt = 24;        // tension, offset, segments, count
            const std::vector<TMFPoint> P = Points(R, CountAt + 4, R.U32(CountAt), F);
            if (P.empty()) break;
            TMFPath Path;
            Path.MoveTo(P[0]);
            size_t i = 1;
            // Beziers take three points each after the start; points left over are drawn as lines.
            if (Rec.Type == emfplus::DrawBeziers)
                for (; i + 2 < P.size(); i += 3) Path.CubicTo(P[i], P[i + 1], P[i + 2]);
            for (; i < P.size(); ++i) Path.LineTo(P[i]);
            const bool Closed = Fills || Rec.Type == emfplus::DrawClosedCurve ||
                                (Rec.Type == emfplus::DrawLines && (F & ClosedLines));
            if (Closed) Path.Close();
            if (Fills) {
                TBrush B;
                if (BrushOf(Rec, 12, B))
                    FillFigure(Path, B, Rec.Type == emfplus::FillClosedCurve && (F & 0x2000));
            } else {
                DrawFigure(Path, F & 0xFF);
            }
            break;
        }
        case emfplus::FillEllipse:
        case emfplus::DrawEllipse:
        case emfplus::FillPie:
        case emfplus::DrawPie:
        case emfplus::DrawArc: {
            const bool Fills = Rec.Type == emfplus::FillEllipse || Rec.Type == emfplus::FillPie;
            const bool Angles =
                Rec.Type == emfplus::FillPie || Rec.Type == emfplus::DrawPie || Rec.Type == emfplus::DrawArc;
            // A fill's brush sits at 12, so its fields start at 16; angles, when present, come
            // before the box.
            uint64_t At = Fills ? 16 : 12;
            double Start = 0, Sweep = 360;
            if (Angles) Start = R.F32(At), Sweep = R.F32(At + 4), At += 8;
            const std::vector<TMFPath> Box = Rects(R, At, 1, F & Compressed);
            const TMFPoint A = Box[0].Points[0], C = Box[0].Points[2];
            TMFPath P;
            const bool Pie = Rec.Type == emfplus::FillPie || Rec.Type == emfplus::DrawPie;
            // A pie starts at the box's centre, so ArcTo draws a line out to the arc and Close
            // draws the line back.
            if (Pie) P.MoveTo({(A.X + C.X) / 2, (A.Y + C.Y) / 2});
            ArcTo(P, A.X, A.Y, C.X - A.X, C.Y - A.Y, Start, Sweep, Pie);
            if (Rec.Type != emfplus::DrawArc) P.Close();
            if (Fills) {
                TBrush B;
                if (BrushOf(Rec, 12, B)) FillFigure(P, B);
            } else {
                DrawFigure(P, F & 0xFF);
            }
            break;
        }
        case emfplus::FillPath:
        case emfplus::DrawPath: {
            const uint32_t Id = F & 0xFF;
            // The path object's id is the flags' low byte; DrawPath reads its pen id at 12 and
            // FillPath its brush there.
            if (Id >= MaxObjects || Objects[Id].Kind != TObject::Path) break;
            if (Rec.Type == emfplus::FillPath) {
                TBrush B;
                if (BrushOf(Rec, 12, B)) FillFigure(Objects[Id].PathObject, B);
            } else {
                DrawFigure(Objects[Id].PathObject, R.U32(12));
            }
            break;
        }
        case emfplus::FillRegion: {
            const uint32_t Id = F & 0xFF;
            TBrush B;
            if (Id >= MaxObjects || Objects[Id].Kind != TObject::Region || !BrushOf(Rec, 12, B)) break;
            const TMFClip& Region = Objects[Id].RegionObject;
            // Only a region of one figure is filled; its even-odd rule turns into the winding
            // choice.
            if (Region.size() == 1) FillFigure(Region.front().Path, B, !Region.front().EvenOdd);
            break;
        }
        case emfplus::DrawImage:
        case emfplus::DrawImagePoints:
            Image(Rec);
            break;
        case emfplus::DrawString:
            String(Rec);
            break;
        case emfplus::DrawDriverString:
            DriverString(Rec);
            break;
        case emfplus::Save:
        case emfplus::BeginContainerNoParams:
            // The state's id is at 12; the whole current state is copied.
            if (Saved.size() < MaxSavedStates) Saved.emplace_back(R.U32(12), S);
            break;
        case emfplus::BeginContainer: {
            // The source rectangle (units of the flags) is mapped onto the destination (world units).
            if (Saved.size() >= MaxSavedStates) break;
            // Destination rectangle at 12 to 24, source at 28 to 40, state id at 44, the source's
            // unit in flag bits 8 to 15.
            Saved.emplace_back(R.U32(44), S);
            const double DX = R.F32(12), DY = R.F32(16), DW = R.F32(20), DH = R.F32(24);
            const double SX = R.F32(28), SY = R.F32(32), SW = R.F32(36), SH = R.F32(40);
            const double U = UnitScale(F >> 8 & 0xFF) / std::max(1e-9, UnitScale(S.PageUnit) * S.PageScale);
            if (SW != 0 && SH != 0) {
                // Example: destination (0, 0, 100, 100), source (0, 0, 50, 50) and U = 1 give KX =
                // KY = 2 with no offset, so the container doubles what it draws before the old
                // world transform applies.
                const double KX = DW / (SW * U), KY = DH / (SH * U);
                World(TMatrix{KX, 0, 0, KY, DX - SX * U * KX, DY - SY * U * KY}.Then(S.World));
            }
            break;
        }
        case emfplus::Restore:
        case emfplus::EndContainer: {
            const uint32_t Id = R.U32(12);
            // Searched from the newest entry; an unknown id leaves state and stack unchanged.
            for (size_t i = Saved.size(); i-- > 0;)
                if (Saved[i].first == Id) {
                    S = Saved[i].second;
                    Saved.resize(i);
                    break;
                }
            break;
        }
        case emfplus::SetWorldTransform:
            World(ReadMatrix(R, 12));
            break;
        case emfplus::ResetWorldTransform:
            S.World = TMatrix{};
            break;
        case emfplus::MultiplyWorldTransform: {
            const TMatrix M = ReadMatrix(R, 12);
            // With bit 0x2000 the new matrix applies after the current transform; without it,
            // before.
            World(F & 0x2000 ? S.World.Then(M) : M.Then(S.World));
            break;
        }
        case emfplus::TranslateWorldTransform: {
            const TMatrix M{1, 0, 0, 1, R.F32(12), R.F32(16)};
            World(F & 0x2000 ? S.World.Then(M) : M.Then(S.World));
            break;
        }
        case emfplus::ScaleWorldTransform: {
            const TMatrix M{R.F32(12), 0, 0, R.F32(16), 0, 0};
            World(F & 0x2000 ? S.World.Then(M) : M.Then(S.World));
            break;
        }
        case emfplus::RotateWorldTransform: {
            // Degrees to radians; with row vectors a positive angle turns the x axis toward +y,
            // clockwise on a y-down screen.
            const double A = R.F32(12) * Pi / 180;
            const TMatrix M{std::cos(A), std::sin(A), -std::sin(A), std::cos(A), 0, 0};
            World(F & 0x2000 ? S.World.Then(M) : M.Then(S.World));
            break;
        }
        case emfplus::SetPageTransform: {
            const double Scale = R.F32(12);
            // The unit comes from the flags' low byte; a scale outside (0, 1e6) leaves both the
            // unit and the scale unchanged.
            if (Scale > 0 && Scale < 1e6) S.PageUnit = F & 0xFF, S.PageScale = Scale;
            break;
        }
        case emfplus::ResetClip:
            S.Clip.reset();
            break;
        case emfplus::SetClipRect: {
            const std::vector<TMFPath> Box = Rects(R, 12, 1, false);
            // The rectangle is mapped to device units now, so later transform changes do not move
            // the clip; the combine mode is in flag bits 8 to 11.
            Combine({{Mapped(Box[0], Device()), false}}, F >> 8 & 0xF);
            break;
        }
        case emfplus::SetClipPath:
        case emfplus::SetClipRegion: {
            const uint32_t Id = F & 0xFF;
            if (Id >= MaxObjects) break;
            const TObject& O = Objects[Id];
            TMFClip Region;
            if (Rec.Type == emfplus::SetClipPath && O.Kind == TObject::Path)
                Region = {{Mapped(O.PathObject, Device()), false}};
            else if (Rec.Type == emfplus::SetClipRegion && O.Kind == TObject::Region)
                for (const TMFClipPath& C : O.RegionObject)
                    Region.push_back({Mapped(C.Path, Device()), C.EvenOdd});
            else
                break;
            // An empty region (an everything node) replacing the clip means no clip; under other
            // modes Combine gets the empty list.
            if (Region.empty() && (F >> 8 & 0xF) == 0) {
                S.Clip.reset();  // an infinite region
                break;
            }
            Combine(std::move(Region), F >> 8 & 0xF);
            break;
        }
        case emfplus::OffsetClip: {
            if (!S.Clip) break;
            // The offset is in world units and becomes a device vector without translation; a copy
            // is moved so saved states keep their clips.
            const TMFPoint V = Device().Vector(R.F32(12), R.F32(16));
            TMFClip Clip = *S.Clip;
            for (TMFClipPath& C : Clip) C.Path.Translate(V.X, V.Y);
            S.Clip = std::make_shared<const TMFClip>(std::move(Clip));
            break;
        }
        default:
            break;
    }
}

TEmfPlusPlayer::TEmfPlusPlayer(const TMetafile& File, const TEmfPlusReader& Records, TMetafileOutput& Output)
    : Impl_(std::make_unique<TImpl>(File, Records, Output, Pixel)) {}

TEmfPlusPlayer::~TEmfPlusPlayer() = default;

void TEmfPlusPlayer::Play() {
    Impl_->Play();
}
