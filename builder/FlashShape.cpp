/*
 * Turns drawing calls into SWF shape records and writes shape characters. TFlashEdges converts
 * coordinates in movie units to twips and appends move, straight and quadratic curve records to a
 * record list owned by a shape. It tracks the pen and the start of the current sub-path, and
 * splits long edges into pieces that fit a record. Cubic curves, arcs and ellipses are built from
 * quadratic pieces. TFlashShape keeps those records with the bounds and fill and line styles, and
 * writes its style indices into a style-change record. When a dash pattern applies, it rewrites
 * the outline through TDashWriter at write time and pads the bounds by half the widest line.
 * Bounds should be set before gradient or bitmap fills, whose matrices read them. The movie's
 * shape helpers register a new shape and draw into it.
 */
#include "FlashShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "FlashImage.h"
#include "FlashMovie.h"

namespace {
// Edge deltas of a record need at most 17 signed bits.
constexpr int32_t MaxEdgeDelta = 65535;
constexpr double Pi = 3.14159265358979323846;

// Nearest integer, halves to even (the default rounding mode).
int32_t Rnd(double X) {
    // Example: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(X));
}
int32_t Trunc(double X) {
    // Truncates toward zero: -2.7 gives -2.
    return static_cast<int32_t>(X);
}
double Radians(double Degrees) {
    return Degrees * Pi / 180.0;
}

template <class T>
T* LastAs(const TSWFShapeRecordList& Records, TSWFShapeRecType Type) {
    TSWFShapeRecord* R = Records.Last();
    // Null when the list is empty or its last record has another type; the type tag alone decides
    // the cast.
    return R && R->ShapeRecType == Type ? static_cast<T*>(R) : nullptr;
}

int IndexOf(const TFlashMovieObjectList& List, const TBasedSWFObject* Object) {
    // Compares pointers; -1 when the object is not in the list.
    for (size_t i = 0; i < List.Count(); ++i)
        if (List[i] == Object) return static_cast<int>(i);
    return -1;
}

// ---- Cubic curves ----

TFlashPointF CubicAt(const TFlashPointF (&P)[4], double T) {
    return {BezierPoint(P[0].X, P[1].X, P[2].X, P[3].X, T), BezierPoint(P[0].Y, P[1].Y, P[2].Y, P[3].Y, T)};
}

TFlashPointF CubicTangent(const TFlashPointF (&P)[4], double T) {
    const double U = 1 - T;
    auto D = [&](double A, double B, double C, double E) {
        // The derivative of the cubic in Bernstein form, 3(1-t)²(P1-P0) + 6(1-t)t(P2-P1) +
        // 3t²(P3-P2), used as the end tangents in CubicPart.
        return 3 * U * U * (B - A) + 6 * U * T * (C - B) + 3 * T * T * (E - C);
    };
    return {D(P[0].X, P[1].X, P[2].X, P[3].X), D(P[0].Y, P[1].Y, P[2].Y, P[3].Y)};
}

double Distance(TFlashPointF A, TFlashPointF B) {
    return std::hypot(B.X - A.X, B.Y - A.Y);
}
}  // namespace

// ---- TFlashEdges
// --------------------------------------------------------------------------------------------

TFlashEdges::TFlashEdges(TSWFShapeRecordList& Records, const TFlashVisualObject& Owner)
    : Records_(&Records), Owner_(&Owner) {}

void TFlashEdges::CopyState(const TFlashEdges& Other) {
    // Copies the flags and pen but not the record list or owner, so a copied shape's edges keep
    // drawing into that shape's own records.
    MergeEdges = Other.MergeEdges;
    Current_ = Other.Current_;
    Start_ = Other.Start_;
}

int TFlashEdges::Factor() const {
    return Owner_->UnitFactor();
}

int32_t TFlashEdges::ToTwips(double V) const {
    // Scaled first, then rounded. Example: with factor 20, 1.5 becomes 30 twips.
    return Rnd(V * Factor());
}

TSWFStyleChangeRecord& TFlashEdges::EnsureStyleChange() {
    // A trailing style-change record is reused, so consecutive moves and style changes fold into
    // one record.
    if (auto* Last = LastAs<TSWFStyleChangeRecord>(*Records_, rtStyleChange)) return *Last;
    return *Records_->Add(std::make_unique<TSWFStyleChangeRecord>());
}

void TFlashEdges::MoveToTwips(int32_t X, int32_t Y) {
    const TPoint P{X, Y};
    // A move to where the pen already is gets dropped only while the list holds at most one
    // record; later it still starts a new sub-path.
    if (P == Current_ && Records_->Count() <= 1) return;
    EnsureStyleChange().SetMoveTo(X, Y);
    // Both the pen and the sub-path start move here; CloseShape draws back to Start_.
    Current_ = Start_ = P;
}

void TFlashEdges::MoveTo(double X, double Y) {
    MoveToTwips(ToTwips(X), ToTwips(Y));
}

void TFlashEdges::MoveDelta(double DX, double DY) {
    const int32_t X = ToTwips(DX), Y = ToTwips(DY);
    // A zero move still makes sure a style-change record ends the list, but sets no move.
    if (X == 0 && Y == 0) {
        EnsureStyleChange();
        return;
    }
    MoveToTwips(Current_.X + X, Current_.Y + Y);
}

void TFlashEdges::AddStraightPiece(int32_t DX, int32_t DY) {
    // Merging happens only with MergeEdges set and a straight edge last. Pieces in the same axis
    // and direction add up while the sum fits. Example: (0,100) then (0,50) gives (0,150). Equal
    // diagonal pieces merge when the doubled length fits: (30,40) twice gives (60,80), since
    // hypot(60,80) = 100.
    if (auto* Last = MergeEdges ? LastAs<TSWFStraightEdgeRecord>(*Records_, rtStraightEdge) : nullptr) {
        const int64_t SX = int64_t{Last->DeltaX} + DX, SY = int64_t{Last->DeltaY} + DY;
        const bool Vertical = DX == 0 && Last->DeltaX == 0 && (DY > 0) == (Last->DeltaY > 0);
        const bool Horizontal = DY == 0 && Last->DeltaY == 0 && (DX > 0) == (Last->DeltaX > 0);
        if ((Vertical && std::abs(SY) <= MaxEdgeDelta - 1) || (Horizontal && std::abs(SX) < MaxEdgeDelta) ||
            (!Vertical && !Horizontal && Last->DeltaX == DX && Last->DeltaY == DY &&
             Rnd(std::hypot(2.0 * DX, 2.0 * DY)) <= MaxEdgeDelta - 1)) {
            Last->DeltaX = static_cast<int32_t>(SX);
            Last->DeltaY = static_cast<int32_t>(SY);
            return;
        }
    }
    // Any other piece, including a different diagonal, becomes a new record.
    Records_->Add(std::make_unique<TSWFStraightEdgeRecord>(DX, DY));
}

void TFlashEdges::StraightTwips(int32_t DX, int32_t DY) {
    if (DX == 0 && DY == 0) return;
    const int64_t Longest = std::max(std::abs(int64_t{DX}), std::abs(int64_t{DY}));
    // N is the number of pieces so that none is longer than MaxEdgeDelta on either axis.
    const int64_t N = (Longest + MaxEdgeDelta - 1) / MaxEdgeDelta;
    for (int64_t K = 1; K <= N; ++K) {
        const double A = static_cast<double>(K) / N, B = static_cast<double>(K - 1) / N;
        // Each piece is the difference of rounded cumulative positions, so the pieces add up
        // exactly to the delta. Example: DX 131071 needs N = 3 and gives 43690, 43691 and 43690.
        AddStraightPiece(Rnd(DX * A) - Rnd(DX * B), Rnd(DY * A) - Rnd(DY * B));
    }
    // The pen advances by the exact total, whether or not the pieces were merged.
    Current_.X += DX;
    Current_.Y += DY;
}

void TFlashEdges::LineToTwips(int32_t X, int32_t Y) {
    // A line to the current point writes nothing.
    if (X == Current_.X && Y == Current_.Y) return;
    StraightTwips(X - Current_.X, Y - Current_.Y);
}

void TFlashEdges::LineTo(double X, double Y) {
    LineToTwips(ToTwips(X), ToTwips(Y));
}

void TFlashEdges::LineDelta(double DX, double DY) {
    // Each delta is rounded on its own, so rounding errors add up across calls; LineTo rounds the
    // absolute target and does not drift.
    StraightTwips(ToTwips(DX), ToTwips(DY));
}

void TFlashEdges::CurveTwips(int32_t CX, int32_t CY, int32_t AX, int32_t AY) {
    // A missing control or anchor delta, or a curve with no motion on one axis, is written as one
    // straight edge of the summed deltas.
    const bool Degenerate =
        (CX == 0 && CY == 0) || (AX == 0 && AY == 0) || (CX == 0 && AX == 0) || (CY == 0 && AY == 0);
    if (Degenerate) {
        StraightTwips(CX + AX, CY + AY);
        return;
    }
    if (MaxAbs(CX, CY, AX, AY) > static_cast<uint32_t>(MaxEdgeDelta)) {
        // Too long for one record: the two halves of the curve (de Casteljau at t = 1/2).
        const TPoint O = Current_;
        // C1 and C2 are the midpoints of the control polygon's two legs; their midpoint M lies on
        // the curve. Example: control (80000,40000) and anchor (80000,-40000) give C1
        // (40000,20000), C2 (120000,20000) and M (80000,20000).
        const double C1X = CX / 2.0, C1Y = CY / 2.0, C2X = CX + AX / 2.0, C2Y = CY + AY / 2.0;
        const double MX = (C1X + C2X) / 2, MY = (C1Y + C2Y) / 2;
        // Absolute targets let the second half start wherever the first half left the pen,
        // absorbing its rounding; halves that are still too long split again.
        CurveToTwips(O.X + Rnd(C1X), O.Y + Rnd(C1Y), O.X + Rnd(MX), O.Y + Rnd(MY));
        CurveToTwips(O.X + Rnd(C2X), O.Y + Rnd(C2Y), O.X + CX + AX, O.Y + CY + AY);
        return;
    }
    Records_->Add(std::make_unique<TSWFCurvedEdgeRecord>(CX, CY, AX, AY));
    Current_.X += CX + AX;
    Current_.Y += CY + AY;
}

void TFlashEdges::CurveToTwips(int32_t CX, int32_t CY, int32_t AX, int32_t AY) {
    // A curve whose anchor is the current point is dropped, even when its control point lies
    // elsewhere.
    if (AX == Current_.X && AY == Current_.Y) return;
    // Converts to the record's form: the control relative to the pen, the anchor relative to the
    // control.
    CurveTwips(CX - Current_.X, CY - Current_.Y, AX - CX, AY - CY);
}

void TFlashEdges::CurveTo(double ControlX, double ControlY, double AnchorX, double AnchorY) {
    CurveToTwips(ToTwips(ControlX), ToTwips(ControlY), ToTwips(AnchorX), ToTwips(AnchorY));
}

void TFlashEdges::CurveDelta(double ControlDX, double ControlDY, double AnchorDX, double AnchorDY) {
    CurveTwips(ToTwips(ControlDX), ToTwips(ControlDY), ToTwips(AnchorDX), ToTwips(AnchorDY));
}

void TFlashEdges::CloseShape() {
    // Does nothing when the pen is already at the sub-path's start.
    LineToTwips(Start_.X, Start_.Y);
}

void TFlashEdges::EndShape() {
    // Appended on every call; calling twice adds two end records.
    Records_->Add(std::make_unique<TSWFEndShapeRecord>());
}

void TFlashEdges::MakeRectangle(double W, double H) {
    // Each side is rounded once and the four sides cancel, so the path ends exactly where it
    // began: right, down, left, then up from the pen.
    const int32_t X = ToTwips(W), Y = ToTwips(H);
    StraightTwips(X, 0);
    StraightTwips(0, Y);
    StraightTwips(-X, 0);
    StraightTwips(0, -Y);
}

// One eighth of an ellipse W x H (twips), clockwise on the screen from its rightmost point.
void TFlashEdges::EllipseSegment(int i, int32_t W, int32_t H) {
    static constexpr int8_t Signs[8][4] = {{0, 1, -1, 1},  {-1, 1, -1, 0}, {-1, 0, -1, -1}, {-1, -1, 0, -1},
                                           {0, -1, 1, -1}, {1, -1, 1, 0},  {1, 0, 1, 1},    {1, 1, 0, 1}};
    // Even and odd segments use the same two coefficients in swapped roles.
    const double A = i % 2 == 0 ? 0.1465 : 0.207, B = i % 2 == 0 ? 0.207 : 0.1465;
    const int8_t* S = Signs[i];
    // Deltas are truncated and taken from the pen, so their errors add up over the eight segments,
    // and nothing closes the path afterwards.
    CurveTwips(Trunc(W * S[0] * B), Trunc(H * S[1] * B), Trunc(W * S[2] * A), Trunc(H * S[3] * A));
}

void TFlashEdges::MakeEllipse(double W, double H) {
    const int32_t X = ToTwips(W), Y = ToTwips(H);
    // The pen is taken as the box's top left corner. Example: pen (0,0) and a 2000 x 2000 twip box
    // start at (2000,1000).
    MoveToTwips(Current_.X + X, Current_.Y + Y / 2);
    for (int i = 0; i < 8; ++i) EllipseSegment(i, X, Y);
}

void TFlashEdges::MakeRoundRect(double W, double H, double RX, double RY) {
    const int32_t X = ToTwips(W), Y = ToTwips(H), CX = ToTwips(RX), CY = ToTwips(RY);
    // Starts on the right side, CY below the top. Straight sides come before segments 0, 2, 4 and
    // 6, and each corner is a quarter of a 2CX x 2CY ellipse.
    MoveToTwips(Current_.X + X, Current_.Y + CY);
    for (int i = 0; i < 8; ++i) {
        if (i == 0) StraightTwips(0, Y - 2 * CY);
        if (i == 2) StraightTwips(2 * CX - X, 0);
        if (i == 4) StraightTwips(0, 2 * CY - Y);
        if (i == 6) StraightTwips(X - 2 * CX, 0);
        EllipseSegment(i, 2 * CX, 2 * CY);
    }
}

namespace {
// The steps of an arc in degrees: the sweep from Start to End (going past 360 when End is below Start) in
// steps of at most 45 degrees.
struct TArcSteps {
    int Count;
    double Step;
    TArcSteps(double Start, double End, int AtLeast) {
        // Example: Start 300 and End 30 sweep 90 degrees, giving two steps of 45; equal angles
        // sweep 0.
        const double Sweep = End - Start + (End < Start ? 360 : 0);
        // The small epsilon keeps an exact multiple of 45 from gaining a step through
        // floating-point error.
        Count = std::max(AtLeast, static_cast<int>(std::ceil(Sweep / 45 - 1e-9)));
        // Guards the division when a zero sweep leaves Count at 0.
        Step = Count ? Sweep / Count : 0;
    }
};
}  // namespace

void TFlashEdges::MakeArc(double X, double Y, double RadiusX, double RadiusY, double StartAngle,
                          double EndAngle, bool Closed, bool Clockwise) {
    // The centre is rounded to twips, the radii are scaled without rounding, and each point is
    // truncated.
    const int32_t CX = ToTwips(X), CY = ToTwips(Y);
    // Clockwise gives positive angles, which turn clockwise on screen because y grows downward.
    const double RX = RadiusX * Factor(), RY = RadiusY * Factor(), Sign = Clockwise ? 1 : -1;
    auto At = [&](double T, double Scale) {
        const double A = Radians(T * Sign);
        return TPoint{CX + Trunc(RX * Scale * std::cos(A)), CY + Trunc(RY * Scale * std::sin(A))};
    };
    const TArcSteps Steps(StartAngle, EndAngle, 0);
    const TPoint First = At(StartAngle, 1);
    MoveToTwips(First.X, First.Y);
    // Pushes the mid-angle control point out to where the tangents at both ends meet. Example:
    // 45-degree steps give 1/cos(22.5°), about 1.082.
    const double ControlScale = 1 / std::cos(Radians(Steps.Step / 2));
    for (int K = 1; K <= Steps.Count; ++K) {
        // Each angle is computed from StartAngle, not accumulated, so it does not drift.
        const double T = StartAngle + K * Steps.Step;
        const TPoint C = At(T - Steps.Step / 2, ControlScale), P = At(T, 1);
        CurveToTwips(C.X, C.Y, P.X, P.Y);
    }
    if (Closed) LineToTwips(First.X, First.Y);
}

void TFlashEdges::MakePie(double RadiusX, double RadiusY, double StartAngle, double EndAngle,
                          bool Clockwise) {
    // The pen is the centre: a line out to the arc, the arc, then a line back.
    const TPoint Centre = Current_;
    const double RX = RadiusX * Factor(), RY = RadiusY * Factor(), Sign = Clockwise ? 1 : -1;
    auto At = [&](double T, double Scale) {
        const double A = Radians(T * Sign);
        return TPoint{Centre.X + Trunc(RX * Scale * std::cos(A)), Centre.Y + Trunc(RY * Scale * std::sin(A))};
    };
    // At least one step, so a zero sweep still tries one curve, which CurveToTwips drops because
    // it ends at the pen.
    const TArcSteps Steps(StartAngle, EndAngle, 1);
    const TPoint First = At(StartAngle, 1);
    LineToTwips(First.X, First.Y);
    const double ControlScale = 1 / std::cos(Radians(Steps.Step / 2));
    for (int K = 1; K <= Steps.Count; ++K) {
        const double T = StartAngle + K * Steps.Step;
        const TPoint C = At(T - Steps.Step / 2, ControlScale), P = At(T, 1);
        CurveToTwips(C.X, C.Y, P.X, P.Y);
    }
    LineToTwips(Centre.X, Centre.Y);
}

// The interval [T0, T1] of the cubic P (twips) as one quadratic curve whose control point is where the end
// tangents meet, when that point lies no farther from either end than the chord; else its two halves.
void TFlashEdges::CubicPart(const TFlashPointF (&P)[4], double T0, double T1, int Depth) {
    const TFlashPointF A = CubicAt(P, T0), D = CubicAt(P, T1);
    const TFlashPointF TA = CubicTangent(P, T0), TD = CubicTangent(P, T1);
    const double Chord = Distance(A, D);
    // The cross product of the end tangents; near zero means they are parallel and have no usable
    // intersection.
    const double Cross = TA.X * TD.Y - TA.Y * TD.X;
    // Scales the threshold by the tangents' lengths, with 1 as the floor, so it does not depend on
    // their magnitude.
    const double Scale = std::max(1.0, std::hypot(TA.X, TA.Y) * std::hypot(TD.X, TD.Y));
    if (std::abs(Cross) > 1e-9 * Scale) {
        // Solves A + S·TA lying on the line through D along TD.
        const double S = ((D.X - A.X) * TD.Y - (D.Y - A.Y) * TD.X) / Cross;
        const TFlashPointF I{A.X + S * TA.X, A.Y + S * TA.Y};
        // An intersection farther than the chord from either end, as near an inflection, is
        // rejected and the interval is split instead.
        if (Distance(I, A) <= Chord && Distance(I, D) <= Chord) {
            // Starts from the current pen, not from A, so the previous piece's rounding is
            // absorbed.
            CurveToTwips(Rnd(I.X), Rnd(I.Y), Rnd(D.X), Rnd(D.Y));
            return;
        }
    } else {
        // Parallel end tangents: a straight piece needs no further splitting.
        const TFlashPointF M = CubicAt(P, (T0 + T1) / 2);
        const double Off = Chord > 0 ? std::abs((D.X - A.X) * (M.Y - A.Y) - (D.Y - A.Y) * (M.X - A.X)) / Chord
                                     : Distance(A, M);
        // A middle point within one twip of the chord, or of A when the chord is empty, forces a
        // straight line right away.
        if (Off < 1) Depth = 10;
    }
    // Depth 10 caps the recursion at 1024 pieces per starting interval; pieces that reach it
    // become straight lines.
    if (Depth >= 10) {
        LineToTwips(Rnd(D.X), Rnd(D.Y));
        return;
    }
    // Splits at the parameter midpoint, not at half the arc length.
    const double TM = (T0 + T1) / 2;
    CubicPart(P, T0, TM, Depth + 1);
    CubicPart(P, TM, T1, Depth + 1);
}

void TFlashEdges::MakeCubicBezier(TFlashPointF P1, TFlashPointF P2, TFlashPointF P3, int Parts) {
    const double F = Factor();
    // P0 is the pen, already in twips; the other points are scaled by the factor without rounding.
    const TFlashPointF P[4] = {{static_cast<double>(Current_.X), static_cast<double>(Current_.Y)},
                               {P1.X * F, P1.Y * F},
                               {P2.X * F, P2.Y * F},
                               {P3.X * F, P3.Y * F}};
    // Parts below 1 count as 1; the parts are equal parameter intervals.
    const int N = std::max(1, Parts);
    for (int K = 0; K < N; ++K) CubicPart(P, static_cast<double>(K) / N, static_cast<double>(K + 1) / N, 0);
}

void TFlashEdges::MakePolyBezier(const TFlashPointF* Points, size_t Count, TFlashPointF Start) {
    size_t i = 0;
    // (-1,-1) means no start was given, so the first point becomes the start; a real start at
    // (-1,-1) cannot be passed.
    if (Start.X == -1 && Start.Y == -1) {
        if (Count == 0) return;
        Start = Points[i++];
    }
    MoveTo(Start.X, Start.Y);
    // Each group of three points is one cubic from the pen. Example: 8 points without a start give
    // the start P0, cubics P1–P3 and P4–P6, then a line to P7.
    for (; i + 3 <= Count; i += 3) MakeCubicBezier(Points[i], Points[i + 1], Points[i + 2], 4);
    // Left over points (one or two) become straight lines.
    for (; i < Count; ++i) LineTo(Points[i].X, Points[i].Y);
}

bool TFlashEdges::IsClockwise() const {
    // The direction vectors of each sub-path in drawing order; curves contribute both of their deltas.
    int64_t Sum = 0;
    std::vector<TPoint> Path;
    TPoint Pen, PathStart;
    auto Close = [&] {
        const size_t N = Path.size();
        const bool Closed = Pen == PathStart;
        // A closed sub-path also pairs its last vector with its first; an open one pairs
        // consecutive vectors only.
        for (size_t i = 0; i + 1 < N || (Closed && N > 1 && i < N); ++i) {
            const TPoint& A = Path[i];
            const TPoint& B = Path[(i + 1) % N];
            const int64_t Cross = int64_t{A.X} * B.Y - int64_t{A.Y} * B.X;
            // Only the sign of each turn counts, so every corner weighs the same. Example: right,
            // down, left, up, as (1,0), (0,1), (-1,0), (0,-1), gives four positive turns and
            // counts as clockwise.
            Sum += (Cross > 0) - (Cross < 0);
        }
        Path.clear();
    };
    for (const auto& R : *Records_) {
        switch (R->ShapeRecType) {
            case rtStyleChange: {
                auto* S = static_cast<const TSWFStyleChangeRecord*>(R.get());
                if (S->StateMoveTo) {
                    // Each move closes the sub-path before it, so every sub-path is summed on its
                    // own into the shared total.
                    Close();
                    Pen = PathStart = {S->MoveDeltaX, S->MoveDeltaY};
                }
                break;
            }
            case rtStraightEdge: {
                auto* E = static_cast<const TSWFStraightEdgeRecord*>(R.get());
                Path.push_back({E->DeltaX, E->DeltaY});
                Pen = {Pen.X + E->DeltaX, Pen.Y + E->DeltaY};
                break;
            }
            case rtCurvedEdge: {
                auto* C = static_cast<const TSWFCurvedEdgeRecord*>(R.get());
                Path.push_back({C->ControlDeltaX, C->ControlDeltaY});
                Path.push_back({C->AnchorDeltaX, C->AnchorDeltaY});
                Pen = {Pen.X + C->ControlDeltaX + C->AnchorDeltaX,
                       Pen.Y + C->ControlDeltaY + C->AnchorDeltaY};
                break;
            }
            case rtEndShape:
                break;
        }
    }
    Close();
    return Sum > 0;
}

// ---- Dashed outlines
// ------------------------------------------------------------------------------------------

namespace {
// Walks the edges of a path and writes them as alternating drawn and skipped pieces of the pattern's lengths.
class TDashWriter {
  public:
    TDashWriter(const std::vector<uint8_t>& Pattern, TSWFShapeRecordList& Out, uint16_t GapStyle)
        : Pattern_(Pattern), Out_(Out), GapStyle_(GapStyle) {
        // Pattern lengths are pixels, times 20 for twips. Dashed() guarantees a non-zero entry,
        // which keeps the skipping loop from running forever.
        Left_ = Pattern_[0] * 20.0;
        SkipEmptyPieces();
    }

    // Copies the style changes of In (their fills cleared when ClearFills) and dashes its edges.
    void Walk(const TSWFShapeRecordList& In, bool ClearFills) {
        TPoint Pen;
        bool First = true;
        for (const auto& R : In) {
            // Edges that come before any style change get a move record of their own first.
            if (First && R->ShapeRecType != rtStyleChange && R->ShapeRecType != rtEndShape)
                StartRecord(Pen, ClearFills);
            switch (R->ShapeRecType) {
                case rtStyleChange: {
                    auto Copy = std::make_unique<TSWFStyleChangeRecord>(
                        *static_cast<const TSWFStyleChangeRecord*>(R.get()));
                    if (Copy->StateMoveTo) Pen = {Copy->MoveDeltaX, Copy->MoveDeltaY};
                    // The first record of the outline pass restarts at the path's start with both
                    // fills off, so the fill drawn separately is not repeated.
                    if (First && ClearFills) {
                        // The outline after the fill starts again where the path starts, without fill.
                        Copy->SetMoveTo(Pen.X, Pen.Y);
                        Copy->SetFillStyle0(0);
                        Copy->SetFillStyle1(0);
                    } else if (ClearFills) {
                        // Later records keep only the fill selections they make, set to 0.
                        if (Copy->StateFillStyle0) Copy->SetFillStyle0(0);
                        if (Copy->StateFillStyle1) Copy->SetFillStyle1(0);
                    }
                    // A copied record that selects a line style selects it in the output too, so
                    // both styles agree.
                    if (Copy->StateLineStyle) Line_ = OutStyle_ = Copy->LineStyle();
                    Out_.Add(std::move(Copy));
                    // Whether or not the record moved, the output pen now equals the input pen.
                    OutPen_ = Pen;
                    break;
                }
                case rtStraightEdge: {
                    auto* E = static_cast<const TSWFStraightEdgeRecord*>(R.get());
                    const TPoint End{Pen.X + E->DeltaX, Pen.Y + E->DeltaY};
                    DashLine(Pen, End);
                    Pen = End;
                    break;
                }
                case rtCurvedEdge: {
                    auto* C = static_cast<const TSWFCurvedEdgeRecord*>(R.get());
                    const TPoint Control{Pen.X + C->ControlDeltaX, Pen.Y + C->ControlDeltaY};
                    const TPoint End{Control.X + C->AnchorDeltaX, Control.Y + C->AnchorDeltaY};
                    DashCurve(Pen, Control, End);
                    Pen = End;
                    break;
                }
                case rtEndShape:
                    // End records are not copied and do not count as the first record.
                    continue;
            }
            First = false;
        }
    }

  private:
    bool Drawn() const { return !Gap_; }

    void StartRecord(TPoint Pen, bool ClearFills) {
        auto S = std::make_unique<TSWFStyleChangeRecord>();
        S->SetMoveTo(Pen.X, Pen.Y);
        if (ClearFills) {
            S->SetFillStyle0(0);
            S->SetFillStyle1(0);
        }
        Out_.Add(std::move(S));
        OutPen_ = Pen;
    }

    void SkipEmptyPieces() {
        // Gap_ flips with each entry, so an odd-length pattern swaps drawn and gap on its next
        // pass. Example: {4,2,1} draws 4, skips 2, draws 1, skips 4, draws 2, skips 1.
        while (Left_ <= 1e-9) {
            Index_ = (Index_ + 1) % Pattern_.size();
            Gap_ = !Gap_;
            Left_ = Pattern_[Index_] * 20.0;
        }
    }

    // Takes up to Length of the current piece; returns the length taken.
    double Take(double Length) {
        // Whatever is left of a piece carries into the next edge, so the pattern continues around
        // corners.
        const double Step = std::min(Left_, Length);
        Left_ -= Step;
        return Step;
    }

    void SwitchStyle(uint16_t Style) {
        // Writes nothing when the style is already selected, and reuses a trailing style-change
        // record.
        if (OutStyle_ == Style) return;
        auto* S = LastAs<TSWFStyleChangeRecord>(Out_, rtStyleChange);
        if (!S) S = Out_.Add(std::make_unique<TSWFStyleChangeRecord>());
        S->SetLineStyle(Style);
        OutStyle_ = Style;
    }

    void MoveOut(TPoint P) {
        auto* S = LastAs<TSWFStyleChangeRecord>(Out_, rtStyleChange);
        if (!S) S = Out_.Add(std::make_unique<TSWFStyleChangeRecord>());
        S->SetMoveTo(P.X, P.Y);
        OutPen_ = P;
    }

    // Selects the style of the current piece; false when the piece is a move.
    bool BeginPiece(TPoint End) {
        // Without a line style there is nothing to dash; drawn pieces use the path's style.
        if (Line_ == 0 || Drawn()) {
            SwitchStyle(Line_);
            return true;
        }
        // Without a gap style a gap becomes a move to its end.
        if (GapStyle_ == 0) {
            MoveOut(End);
            return false;
        }
        SwitchStyle(GapStyle_);
        return true;
    }

    void Straight(TPoint End) {
        // Deltas come from the output pen, so rounded positions do not build up errors; a
        // zero-length edge is skipped.
        if (End == OutPen_) return;
        Out_.Add(std::make_unique<TSWFStraightEdgeRecord>(End.X - OutPen_.X, End.Y - OutPen_.Y));
        OutPen_ = End;
    }

    void Curve(TPoint Control, TPoint End) {
        const int32_t CX = Control.X - OutPen_.X, CY = Control.Y - OutPen_.Y;
        const int32_t AX = End.X - Control.X, AY = End.Y - Control.Y;
        // The same degenerate test as CurveTwips, so such curves become straight edges.
        if ((CX == 0 && CY == 0) || (AX == 0 && AY == 0) || (CX == 0 && AX == 0) || (CY == 0 && AY == 0)) {
            Straight(End);
            return;
        }
        Out_.Add(std::make_unique<TSWFCurvedEdgeRecord>(CX, CY, AX, AY));
        OutPen_ = End;
    }

    void DashLine(TPoint A, TPoint B) {
        if (Line_ == 0) {
            Straight(B);
            return;
        }
        const double DX = B.X - A.X, DY = B.Y - A.Y, Length = std::hypot(DX, DY);
        double Done = 0;
        // Example: a 1000 twip edge with pattern {20} draws 0–400, skips 400–800, then draws
        // 800–1000, and the remaining 200 twips of that dash continue on the next edge.
        while (Length - Done > 1e-9) {
            Done += Take(Length - Done);
            // The min keeps floating-point error from going past the end point.
            const double F = std::min(1.0, Done / Length);
            const TPoint P{A.X + Rnd(DX * F), A.Y + Rnd(DY * F)};
            if (BeginPiece(P)) Straight(P);
            // When the edge ended mid-piece, Left_ stays positive and the piece is not advanced.
            SkipEmptyPieces();
        }
    }

    void DashCurve(TPoint A, TPoint C, TPoint E) {
        if (Line_ == 0) {
            Curve(C, E);
            return;
        }
        auto At = [&](double T, int32_t TPoint::*Axis) {
            const double U = 1 - T;
            return U * U * (A.*Axis) + 2 * U * T * (C.*Axis) + T * T * (E.*Axis);
        };
        // Arc length at evenly spaced parameters, to find the parameter of a wanted length.
        constexpr int Samples = 64;
        // 64 chord lengths approximate the arc length.
        double Lengths[Samples + 1] = {0};
        for (int i = 1; i <= Samples; ++i) {
            const double T0 = (i - 1.0) / Samples, T1 = static_cast<double>(i) / Samples;
            Lengths[i] = Lengths[i - 1] + std::hypot(At(T1, &TPoint::X) - At(T0, &TPoint::X),
                                                     At(T1, &TPoint::Y) - At(T0, &TPoint::Y));
        }
        const double Length = Lengths[Samples];
        auto ParameterAt = [&](double S) {
            if (S >= Length) return 1.0;
            // upper_bound finds the first sample past S; the parameter is interpolated inside that
            // sample. Example: S halfway between Lengths[10] and Lengths[11] gives 10.5/64.
            const int i = static_cast<int>(std::upper_bound(Lengths, Lengths + Samples + 1, S) - Lengths);
            const double Part = Lengths[i] - Lengths[i - 1];
            return (i - 1 + (Part > 0 ? (S - Lengths[i - 1]) / Part : 0)) / Samples;
        };
        double Done = 0, T0 = 0;
        while (Length - Done > 1e-9) {
            const double Step = Take(Length - Done);
            Done += Step;
            const double T1 = ParameterAt(Done);
            const TPoint P{Rnd(At(T1, &TPoint::X)), Rnd(At(T1, &TPoint::Y))};
            if (BeginPiece(P)) {
                // Pieces under 20 twips on both axes, or taken in steps under 100 twips, are
                // written as straight edges.
                const bool Short = std::abs(P.X - OutPen_.X) < 20 && std::abs(P.Y - OutPen_.Y) < 20;
                if (Short || Step < 100) {
                    Straight(P);
                } else {
                    // The control point of the piece [T0, T1] of a quadratic curve (its blossom).
                    auto Blossom = [&](int32_t TPoint::*Axis) {
                        // With T0 = 0 and T1 = 1 this gives C itself; the piece starts at the
                        // output pen, which equals the piece start after a move.
                        return (1 - T0) * (1 - T1) * (A.*Axis) + ((1 - T0) * T1 + T0 * (1 - T1)) * (C.*Axis) +
                               T0 * T1 * (E.*Axis);
                    };
                    Curve({Rnd(Blossom(&TPoint::X)), Rnd(Blossom(&TPoint::Y))}, P);
                }
            }
            // T0 advances even when the piece was a move.
            T0 = T1;
            SkipEmptyPieces();
        }
    }

    const std::vector<uint8_t>& Pattern_;
    TSWFShapeRecordList& Out_;
    uint16_t GapStyle_;
    size_t Index_ = 0;
    double Left_ = 0;
    bool Gap_ = false;
    uint16_t Line_ = 0;      // the line style the path selects
    uint16_t OutStyle_ = 0;  // the line style the output has selected
    TPoint OutPen_;
};

// True when the pen ends where the last sub-path started.
bool PathIsClosed(const TSWFShapeRecordList& Records) {
    TPoint Pen, Start;
    for (const auto& R : Records) {
        if (R->ShapeRecType == rtStyleChange) {
            auto* S = static_cast<const TSWFStyleChangeRecord*>(R.get());
            // Only the last sub-path's start is compared with the final pen.
            if (S->StateMoveTo) Pen = Start = {S->MoveDeltaX, S->MoveDeltaY};
        } else if (R->ShapeRecType == rtStraightEdge) {
            auto* E = static_cast<const TSWFStraightEdgeRecord*>(R.get());
            Pen = {Pen.X + E->DeltaX, Pen.Y + E->DeltaY};
        } else if (R->ShapeRecType == rtCurvedEdge) {
            auto* C = static_cast<const TSWFCurvedEdgeRecord*>(R.get());
            Pen = {Pen.X + C->ControlDeltaX + C->AnchorDeltaX, Pen.Y + C->ControlDeltaY + C->AnchorDeltaY};
        }
    }
    return Pen == Start;
}
}  // namespace

// ---- TFlashShape
// ----------------------------------------------------------------------------------------------

TFlashShape::TFlashShape() : Edges_(Records_, *this) {
    // The first record always exists, so ApplyStyle has a record to change when UseLastStyleChange
    // is off.
    auto First = std::make_unique<TSWFStyleChangeRecord>();
    First->SetFillStyle1(0);
    Records_.Add(std::move(First));
}

// Edges_ is bound to this shape's own records before the assignment copies the content.
TFlashShape::TFlashShape(const TFlashShape& Other) : TFlashVisualObject(Other), Edges_(Records_, *this) {
    *this = Other;
}

TFlashShape& TFlashShape::operator=(const TFlashShape& Other) {
    if (this == &Other) return *this;
    IgnoreMovieUnits = Other.IgnoreMovieUnits;
    UseLastStyleChange = Other.UseLastStyleChange;
    Records_ = Other.Records_;
    Bounds_ = Other.Bounds_;
    // CopyState rather than a full copy keeps Edges_ pointing at this shape's records.
    Edges_.CopyState(Other.Edges_);
    DashPattern_ = Other.DashPattern_;
    SolidOutline_ = Other.SolidOutline_;
    FillStyle0_ = Other.FillStyle0_;
    FillStyle1_ = Other.FillStyle1_;
    LineStyle_ = Other.LineStyle_;
    HasDashPattern_ = Other.HasDashPattern_;
    FillStyles_ = Other.FillStyles_;
    GapColor_ = Other.GapColor_;
    HasAlpha_ = Other.HasAlpha_;
    ExtendedLineStyles_ = Other.ExtendedLineStyles_;
    LineStyles_ = Other.LineStyles_;
    return *this;
}

void TFlashShape::Assign(const TBasedSWFObject& Source) {
    // A source that is not a TFlashShape makes the reference cast throw std::bad_cast.
    const auto& Other = dynamic_cast<const TFlashShape&>(Source);
    AssignCharacter(Other);
    *this = Other;
}

void TFlashShape::SetBounds(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax) {
    const int F = UnitFactor();
    // Corners are in movie units and scaled to twips without reordering.
    Bounds_ = TSWFRect(XMin * F, YMin * F, XMax * F, YMax * F);
}

// Control points count as well, so curves can make the bounds larger than what is drawn; with no
// records the bounds are all zero.
void TFlashShape::CalcBounds() {
    bool Any = false;
    int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    auto Add = [&](TPoint P) {
        if (!Any) {
            X0 = X1 = P.X;
            Y0 = Y1 = P.Y;
            Any = true;
        }
        X0 = std::min(X0, P.X);
        X1 = std::max(X1, P.X);
        Y0 = std::min(Y0, P.Y);
        Y1 = std::max(Y1, P.Y);
    };
    TPoint Pen;
    for (const auto& R : Records_) {
        if (R->ShapeRecType == rtStyleChange) {
            auto* S = static_cast<const TSWFStyleChangeRecord*>(R.get());
            if (S->StateMoveTo) {
                Pen = {S->MoveDeltaX, S->MoveDeltaY};
                Add(Pen);
            }
        } else if (R->ShapeRecType == rtStraightEdge) {
            auto* E = static_cast<const TSWFStraightEdgeRecord*>(R.get());
            Add(Pen);
            Pen = {Pen.X + E->DeltaX, Pen.Y + E->DeltaY};
            Add(Pen);
        } else if (R->ShapeRecType == rtCurvedEdge) {
            auto* C = static_cast<const TSWFCurvedEdgeRecord*>(R.get());
            Add(Pen);
            Pen = {Pen.X + C->ControlDeltaX, Pen.Y + C->ControlDeltaY};
            Add(Pen);
            Pen = {Pen.X + C->AnchorDeltaX, Pen.Y + C->AnchorDeltaY};
            Add(Pen);
        }
    }
    Bounds_ = TSWFRect(X0, Y0, X1, Y1);
}

int32_t TFlashShape::Width(bool InTwips) const {
    // Integer division truncates: 2010 twips at factor 20 give 100.
    return InTwips ? Bounds_.Width() : Bounds_.Width() / UnitFactor();
}

int32_t TFlashShape::Height(bool InTwips) const {
    return InTwips ? Bounds_.Height() : Bounds_.Height() / UnitFactor();
}

TSWFFillStyle* TFlashShape::AddFillStyle(std::unique_ptr<TSWFFillStyle> Fill) {
    TSWFFillStyle* P = FillStyles_.Add(std::move(Fill));
    // The new fill is selected as fill style 1 by its 1-based index.
    SetFillStyle1(static_cast<int16_t>(FillStyles_.Count()));
    return P;
}

TSWFColorFill* TFlashShape::AddSolidFill(const TSWFRGB& Color) {
    TSWFRGBA C(true);
    C.AssignRGB(Color);
    C.SetA(255);
    return AddSolidFill(C);
}

TSWFColorFill* TFlashShape::AddSolidFill(const TSWFRGBA& Color) {
    auto Fill = std::make_unique<TSWFColorFill>();
    Fill->Color = Color;
    // Any translucent fill sets HasAlpha_, which selects DefineShape3; nothing clears it.
    if (Color.A() < 255) HasAlpha_ = true;
    return static_cast<TSWFColorFill*>(AddFillStyle(std::move(Fill)));
}

TSWFGradientFill* TFlashShape::AddLinearGradient(const std::vector<TSWFRGBA>& Colors, float Angle) {
    auto Fill = std::make_unique<TSWFGradientFill>();
    // At most 15 colours are used, and extra ones are ignored.
    const size_t N = std::min<size_t>(Colors.size(), 15);
    for (size_t i = 0; i < N; ++i) {
        // Ratios spread evenly over 0..255. Example: three colours give 0, Rnd(127.5) = 128 and
        // 255; a single colour gets 0.
        const double Ratio = N > 1 ? static_cast<double>(i) / (N - 1) * 255 : 0;
        Fill->AddGradient(static_cast<uint8_t>(Rnd(Ratio)), Colors[i]);
        if (Colors[i].A() < 255) HasAlpha_ = true;
    }
    // The gradient square is 32768 twips wide around the origin.
    TSWFMatrix& M = Fill->GradientMatrix;
    // Reads the current bounds. Example: 0..2000 twips wide scales by 2000/32768 and translates to
    // x = 1000.
    M.SetScale(Bounds_.Width() / 32768.0f, Bounds_.Height() / 32768.0f);
    if (Angle != 0) M.SetRotate(Angle);
    M.SetTranslate(Bounds_.XMin() + Bounds_.Width() / 2, Bounds_.YMin() + Bounds_.Height() / 2);
    return static_cast<TSWFGradientFill*>(AddFillStyle(std::move(Fill)));
}

TSWFImageFill* TFlashShape::SetImageFill(const TFlashImage& Image, int Mode, float ScaleX, float ScaleY) {
    return SetBitmapFill(Image.CharacterID(), Image.Width(), Image.Height(), &Image, Mode, ScaleX, ScaleY);
}

TSWFImageFill* TFlashShape::SetBitmapFill(uint16_t BitmapID, uint16_t BitmapWidth, uint16_t BitmapHeight,
                                          const TBasedSWFObject* Definition, int Mode, float ScaleX,
                                          float ScaleY) {
    // Mode 2 repeats the bitmap; modes 0 and 1 clip it.
    if (Mode < 0 || Mode > 2) throw ESWFError("Unknown image fill mode " + std::to_string(Mode));
    // Players before version 8 draw bitmap fills shifted by a quarter pixel and slightly too small.
    const bool Correct = Owner_ && Owner_->CorrectImageFill();
    const int32_t K = Correct ? 5 : 0;
    const double E = Correct ? 15.0 / 4096 : 0;
    auto Fill = std::make_unique<TSWFImageFill>();
    Fill->FillStyleType = Mode == 2 ? fsRepeatingBitmap : fsClippedBitmap;
    Fill->BitmapID = BitmapID;
    if (Mode == 1) {
        // A bitmap without pixels is shown at its own size rather than divided by zero.
        auto Stretch = [&](int32_t Twips, uint16_t Pixels) {
            // Twips per bitmap pixel, capped at 16383. Example: 2000 twips over 100 pixels gives
            // 20, plus E when correcting.
            return Pixels ? std::min(static_cast<double>(Twips) / Pixels + E, 16383.0) : 20.0;
        };
        Fill->BitmapMatrix.SetScale(static_cast<float>(Stretch(Bounds_.Width(), BitmapWidth)),
                                    static_cast<float>(Stretch(Bounds_.Height(), BitmapHeight)));
    } else {
        // Scale 1 gives 20 twips per pixel, the bitmap's own size.
        Fill->BitmapMatrix.SetScale(ScaleX * 20, ScaleY * 20);
    }
    Fill->BitmapMatrix.SetTranslate(Bounds_.XMin() - K, Bounds_.YMin() - K);
    auto* Result = static_cast<TSWFImageFill*>(AddFillStyle(std::move(Fill)));

    // The bitmap must be defined before the shape that uses it.
    if (Owner_ && Definition) {
        TFlashMovieObjectList& List = Owner_->ObjectList();
        const int Self = IndexOf(List, this), At = IndexOf(List, Definition);
        // A definition found after the shape is moved to the shape's index, just before it; a
        // definition already earlier, or missing, stays where it is.
        if (Self >= 0 && At > Self)
            List.Insert(static_cast<size_t>(Self), List.Extract(static_cast<size_t>(At)));
    }
    return Result;
}

TSWFLineStyle* TFlashShape::AddLineStyle(int32_t Width, const TSWFRGBA& Color) {
    auto Line = std::make_unique<TSWFLineStyle>();
    // Scaled to twips and clamped. Example: 5000 at factor 20 gives 65535, not 100000.
    Line->Width = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Width} * UnitFactor(), 0, 65535));
    Line->Color = Color;
    if (Color.A() < 255) HasAlpha_ = true;
    TSWFLineStyle* P = LineStyles_.Add(std::move(Line));
    // The new line style is selected by its 1-based index.
    SetLineStyle(static_cast<int16_t>(LineStyles_.Count()));
    return P;
}

TSWFLineStyle* TFlashShape::AddLineStyle(int32_t Width, const TSWFRGB& Color) {
    TSWFRGBA C(true);
    C.AssignRGB(Color);
    C.SetA(255);
    return AddLineStyle(Width, C);
}

int16_t TFlashShape::ApplyStyle(int16_t Index, void (TSWFStyleChangeRecord::*Set)(uint16_t)) {
    TSWFStyleChangeRecord* Target = nullptr;
    // With UseLastStyleChange the last style-change record is changed; otherwise only a first
    // record that is a style change.
    if (UseLastStyleChange) {
        for (size_t i = Records_.Count(); i-- > 0 && !Target;)
            if (Records_[i]->ShapeRecType == rtStyleChange)
                Target = static_cast<TSWFStyleChangeRecord*>(Records_[i]);
    } else if (!Records_.Empty() && Records_[0]->ShapeRecType == rtStyleChange) {
        Target = static_cast<TSWFStyleChangeRecord*>(Records_[0]);
    }
    // Without a target nothing is written and 0 is stored in the member.
    if (!Target) return 0;
    // Negative indices become 0, which selects no style.
    const int16_t Value = std::max<int16_t>(Index, 0);
    (Target->*Set)(static_cast<uint16_t>(Value));
    return Value;
}

void TFlashShape::SetFillStyle0(int16_t Index) {
    FillStyle0_ = ApplyStyle(Index, &TSWFStyleChangeRecord::SetFillStyle0);
}

void TFlashShape::SetFillStyle1(int16_t Index) {
    FillStyle1_ = ApplyStyle(Index, &TSWFStyleChangeRecord::SetFillStyle1);
}

void TFlashShape::SetLineStyle(int16_t Index) {
    LineStyle_ = ApplyStyle(Index, &TSWFStyleChangeRecord::SetLineStyle);
}

std::vector<uint8_t>& TFlashShape::DashPattern() {
    // Even reading the pattern through this accessor turns dashing on.
    HasDashPattern_ = true;
    return DashPattern_;
}

TSWFRGBA& TFlashShape::GapColor() {
    if (!GapColor_) GapColor_.emplace(true);
    SolidOutline_ = false;
    return *GapColor_;
}

bool TFlashShape::Dashed() const {
    const bool AnyLength = std::any_of(DashPattern_.begin(), DashPattern_.end(), [](uint8_t L) { return L; });
    // Dashing needs the flag, a non-zero length, and at least one line style.
    return HasDashPattern_ && AnyLength && !LineStyles_.Empty();
}

bool TFlashShape::NeedsAlpha() const {
    // A translucent gap colour counts only when dashing applies.
    return HasAlpha_ || (Dashed() && GapColor_ && GapColor_->A() < 255);
}

TSWFShapeRecordList TFlashShape::OutputRecords(TSWFLineStyleList& Lines) const {
    if (!Dashed()) return Records_;
    TSWFShapeRecordList Out;
    uint16_t GapStyle = 0;
    if (GapColor_) {
        // The gaps are drawn as wide as the outline they interrupt.
        const size_t Current = LineStyle_ > 0 ? static_cast<size_t>(LineStyle_) : 1;
        auto Gap = std::make_unique<TSWFLineStyle>();
        Gap->Width = LineStyles_[std::min(Current, LineStyles_.Count()) - 1]->Width;
        Gap->Color = *GapColor_;
        Lines.Add(std::move(Gap));
        // The gap style is appended to the list passed in, so its 1-based index follows the
        // existing styles.
        GapStyle = static_cast<uint16_t>(Lines.Count());
    }
    // A closed path with fills is written twice: first as fill only, with line styles off, then as
    // the dashed outline with fills cleared.
    const bool SeparateFill = !FillStyles_.Empty() && PathIsClosed(Records_);
    if (SeparateFill) {
        for (const auto& R : Records_) {
            if (R->ShapeRecType == rtEndShape) continue;
            auto Copy = R->Clone();
            auto* S = dynamic_cast<TSWFStyleChangeRecord*>(Copy.get());
            // Only records that select a line style get it turned off.
            if (S && S->StateLineStyle) S->SetLineStyle(0);
            Out.Add(std::unique_ptr<TSWFShapeRecord>(static_cast<TSWFShapeRecord*>(Copy.release())));
        }
    }
    TDashWriter(DashPattern_, Out, GapStyle).Walk(Records_, SeparateFill);
    return Out;
}

void TFlashShape::WriteToStream(TBitsEngine& BE) {
    uint16_t L = 0;
    for (const auto& Line : LineStyles_) L = std::max(L, Line->Width);
    std::unique_ptr<TSWFDefineShape> Tag;
    // Any translucent colour needs DefineShape3.
    if (NeedsAlpha())
        Tag = std::make_unique<TSWFDefineShape3>();
    else
        Tag = std::make_unique<TSWFDefineShape2>();
    Tag->ShapeID = CharacterID();
    // Pads by half the widest line on every side. Example: widest 40 twips adds 20.
    const int32_t Half = L / 2;
    Tag->ShapeBounds = TSWFKeptRect(Bounds_.XMin() - Half, Bounds_.YMin() - Half, Bounds_.XMax() + Half,
                                    Bounds_.YMax() + Half);
    Tag->FillStyles = FillStyles_;
    // The styles go into the tag first, so a gap style lands in the tag's copy and the shape's own
    // list stays unchanged between builds.
    Tag->LineStyles = LineStyles_;
    Tag->Records = OutputRecords(Tag->LineStyles);
    Tag->WriteToStream(BE);
}

// ---- The movie's shape operations
// ------------------------------------------------------------------------------

TFlashShape* TFlashMovie::AddShape(std::unique_ptr<TFlashShape> Shape) {
    // Without a shape a new empty one is made; either way it takes the next ID and joins Shapes_.
    TFlashShape* P = RegisterCharacter(Shape ? std::move(Shape) : std::make_unique<TFlashShape>());
    Shapes_.Add(P);
    return P;
}

TFlashShape* TFlashMovie::AddRectangle(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax) {
    TFlashShape* S = AddShape();
    // Bounds are set from the corners before anything is drawn.
    S->SetBounds(XMin, YMin, XMax, YMax);
    S->Edges().MoveTo(XMin, YMin);
    S->Edges().MakeRectangle(XMax - XMin, YMax - YMin);
    S->Edges().EndShape();
    return S;
}

TFlashShape* TFlashMovie::AddRectangle(const TRect& R) {
    return AddRectangle(R.Left, R.Top, R.Right, R.Bottom);
}

TFlashShape* TFlashMovie::AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    TFlashShape* S = AddShape();
    S->SetBounds(X1, Y1, X2, Y2);
    S->Edges().MoveTo(X1, Y1);
    S->Edges().LineTo(X2, Y2);
    return S;
}

TFlashShape* TFlashMovie::AddEllipse(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax) {
    TFlashShape* S = AddShape();
    S->SetBounds(XMin, YMin, XMax, YMax);
    // MakeEllipse treats this corner as the box's top left and moves on to the rightmost point.
    S->Edges().MoveTo(XMin, YMin);
    S->Edges().MakeEllipse(XMax - XMin, YMax - YMin);
    S->Edges().EndShape();
    return S;
}

TFlashShape* TFlashMovie::AddCubicBezier(TPoint P0, TPoint P1, TPoint P2, TPoint P3) {
    TFlashShape* S = AddShape();
    // The bounds enclose all four points, which also contain the curve.
    S->SetBounds(std::min({P0.X, P1.X, P2.X, P3.X}), std::min({P0.Y, P1.Y, P2.Y, P3.Y}),
                 std::max({P0.X, P1.X, P2.X, P3.X}), std::max({P0.Y, P1.Y, P2.Y, P3.Y}));
    auto F = [](TPoint P) { return TFlashPointF{static_cast<double>(P.X), static_cast<double>(P.Y)}; };
    S->Edges().MoveTo(P0.X, P0.Y);
    // The points stay in movie units here; MakeCubicBezier scales them, while MoveTo has already
    // placed P0.
    S->Edges().MakeCubicBezier(F(P1), F(P2), F(P3), 4);
    S->Edges().EndShape();
    return S;
}
