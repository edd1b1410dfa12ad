/*
 * Exercises the shape character across the movie's figure helpers and the edge builder reached
 * through Edges(), which splits, merges and skips edges and produces curves, arcs and pies. It
 * also covers bounds, fill and line styles, bitmap fills, dashed output and copies. Records are
 * turned into TRec values, a kind letter with its numbers, so that whole record lists compare in
 * one EXPECT_EQ and print readably. Shapes made by a movie take pixel coordinates at 20 twips
 * each, while TwipShape works in twips directly. Tests about the written form build the movie and
 * read the shape tag back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FlashImage.h"
#include "FlashMovie.h"
#include "FlashShape.h"
#include "MovieTestUtil.h"

// The image character's own source is not part of every build of the library; until it is, the image's few
// members these tests need are stood in for here (only its size and ID are read by the shape).
#if !__has_include("FlashImage.cpp")
TFlashImage::TFlashImage(TFlashMovie* Owner, const std::string& FileName) : FileName_(FileName) {
    Owner_ = Owner;
}
TFlashImage::TFlashImage(const TFlashImage& Other) : TFlashIDObject(Other) {}
TFlashImage::~TFlashImage() = default;
void TFlashImage::Assign(const TBasedSWFObject&) {}
std::unique_ptr<TBasedSWFObject> TFlashImage::Clone() const {
    return std::make_unique<TFlashImage>(*this);
}
void TFlashImage::WriteToStream(TBitsEngine&) {}
// Keeps only the bitmap's size, narrowed to 16 bits; the image fill test reads just these two
// values and the ID.
void TFlashImage::LoadDataFromBitmap(const TBMPReader& Bitmap) {
    Width_ = static_cast<uint16_t>(Bitmap.Width());
    Height_ = static_cast<uint16_t>(Bitmap.Height());
}
#endif

namespace {
// A shape record in a comparable form: kind and its numbers.
struct TRec {
    char Kind;  // 'S' style change with move, 's' without, 'L' straight, 'C' curved, 'E' end
    std::vector<int32_t> V;
    // The defaulted comparison compares the kind and every number, so records whose values differ
    // in any way are reported as different.
    bool operator==(const TRec&) const = default;
};

// Lets gtest print a failing record as, for example, C(0,41,-29,29).
std::ostream& operator<<(std::ostream& Out, const TRec& R) {
    Out << R.Kind << "(";
    for (size_t i = 0; i < R.V.size(); ++i) Out << (i ? "," : "") << R.V[i];
    return Out << ")";
}

// Move points are stored as positions from the shape's origin, while edges are deltas. The dashed
// tests therefore set the pen to the move values instead of adding them.
std::vector<TRec> Recs(const TSWFShapeRecordList& List) {
    std::vector<TRec> Out;
    for (const auto& R : List) {
        switch (R->ShapeRecType) {
            case rtStyleChange: {
                auto* S = static_cast<const TSWFStyleChangeRecord*>(R.get());
                if (S->StateMoveTo)
                    Out.push_back({'S', {S->MoveDeltaX, S->MoveDeltaY}});
                else
                    Out.push_back({'s', {}});
                break;
            }
            case rtStraightEdge: {
                auto* E = static_cast<const TSWFStraightEdgeRecord*>(R.get());
                Out.push_back({'L', {E->DeltaX, E->DeltaY}});
                break;
            }
            case rtCurvedEdge: {
                auto* C = static_cast<const TSWFCurvedEdgeRecord*>(R.get());
                Out.push_back({'C', {C->ControlDeltaX, C->ControlDeltaY, C->AnchorDeltaX, C->AnchorDeltaY}});
                break;
            }
            case rtEndShape:
                Out.push_back({'E', {}});
                break;
        }
    }
    return Out;
}

// The edges only (no style changes, no end).
std::vector<TRec> Edges(const TSWFShapeRecordList& List) {
    std::vector<TRec> Out;
    for (const TRec& R : Recs(List))
        if (R.Kind == 'L' || R.Kind == 'C') Out.push_back(R);
    return Out;
}

// The sum of all edge deltas.
TPoint Travel(const TSWFShapeRecordList& List) {
    TPoint P;
    for (const TRec& R : Edges(List)) {
        // A curve moves the pen by its control delta plus its anchor delta. The sum is zero for
        // any closed figure.
        P.X += R.Kind == 'L' ? R.V[0] : R.V[0] + R.V[2];
        P.Y += R.Kind == 'L' ? R.V[1] : R.V[1] + R.V[3];
    }
    return P;
}

// Only the version changes between callers; the bitmap fill tests compare versions 6 and 8.
std::unique_ptr<TFlashMovie> PixelMovie(int Version = 5) {
    auto M = std::make_unique<TFlashMovie>(0, 0, 500, 500, 12, true);
    M->SetVersion(static_cast<uint8_t>(Version));
    return M;
}

// A shape without owner: unit factor 1, coordinates in twips.
std::unique_ptr<TFlashShape> TwipShape() {
    return std::make_unique<TFlashShape>();
}

// The shape tag of a built movie, read back by the reader.
const TSWFDefineShape* ReadShapeTag(const TSWFStreamReader& R) {
    for (const auto& Info : R.TagList)
        if (auto* S = dynamic_cast<const TSWFDefineShape*>(Info->SWFObject)) return S;
    return nullptr;
}
}  // namespace

// ---- Movie operations -------------------------------------------------------------------------------------

TEST(FlashShape, RectangleOnAPixelMovie) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 10, 5);
    // A rectangle of 10 by 5 pixels becomes 200 by 100 twips. TSWFRect takes its arguments as
    // XMin, YMin, XMax, YMax, while Rec() lists XMin, XMax, YMin, YMax.
    EXPECT_EQ(S->Bounds(), TSWFRect(0, 0, 200, 100));
    EXPECT_EQ(S->Bounds().Rec(), (recRect{0, 200, 0, 100}));
    // A path starting at the origin needs no move, so the shape's first style change record has
    // none.
    EXPECT_EQ(
        Recs(S->Records()),
        (std::vector<TRec>{
            {'s', {}}, {'L', {200, 0}}, {'L', {0, 100}}, {'L', {-200, 0}}, {'L', {0, -100}}, {'E', {}}}));
    EXPECT_EQ(M.Shapes().Count(), 1u);
    EXPECT_EQ(S->CharacterID(), 1);
    EXPECT_EQ(S->Width(), 10);
    // Width() is reported in pixels and Height(true) in twips.
    EXPECT_EQ(S->Height(true), 100);

    TFlashShape* T = M.AddRectangle(TRect{5, 6, 7, 9});
    // A rectangle at (5, 6) pixels starts with a move to (100, 120) twips.
    EXPECT_EQ(Recs(T->Records()).front(), (TRec{'S', {100, 120}}));
    EXPECT_EQ(T->CharacterID(), 2);
}

TEST(FlashShape, LineEllipseAndCubicOfTheMovie) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* Line = M.AddLine(10, 20, 0, 5);
    // The line runs from (200, 400) back to (0, 100) and, unlike the rectangle, has no end record.
    EXPECT_EQ(Line->Bounds(), TSWFRect(0, 100, 200, 400));
    EXPECT_EQ(Recs(Line->Records()), (std::vector<TRec>{{'S', {200, 400}}, {'L', {-200, -300}}}));

    TFlashShape* E = M.AddEllipse(0, 0, 10, 10);
    // Eight curves of 45 degrees each, between a starting move and an end record.
    auto R = Recs(E->Records());
    ASSERT_EQ(R.size(), 10u);
    EXPECT_EQ(R[0], (TRec{'S', {200, 100}}));  // the rightmost point
    // For the 100-twip radius, the control lies 100 × tan 22.5° ≈ 41 below the start.
    EXPECT_EQ(R[1], (TRec{'C', {0, 41, -29, 29}}));
    EXPECT_EQ(R[2], (TRec{'C', {-29, 29, -41, 0}}));
    EXPECT_EQ(R[9], (TRec{'E', {}}));
    EXPECT_EQ(Travel(E->Records()), (TPoint{0, 0}));

    TFlashShape* B = M.AddCubicBezier({0, 0}, {0, 30}, {40, 30}, {40, 0});
    // The bounds include the control points, which sit at 30 pixels (600 twips), above the curve's
    // own top.
    EXPECT_EQ(B->Bounds(), TSWFRect(0, 0, 800, 600));
    EXPECT_EQ(Travel(B->Records()), (TPoint{800, 0}));
    EXPECT_EQ(Recs(B->Records()).back(), (TRec{'E', {}}));
    EXPECT_EQ(M.Shapes().Count(), 3u);
}

// ---- Straight edges ---------------------------------------------------------------------------------------

TEST(FlashShape, LongEdgesAreSplitIntoPiecesThatAddUp) {
    struct TCase {
        int32_t DX, DY;
        std::vector<TRec> Pieces;
    };
    // A record holds at most 65535 per axis. Longer edges split into ceil(max / 65535) pieces
    // ending at rounded fractions of the delta, with halves rounded to even. For example, 170000 /
    // 3 gives ends at 56667, 113333 and 170000, so the pieces are 56667, 56666 and 56667, which
    // add up exactly.
    const std::vector<TCase> Cases = {
        {65535, 0, {{'L', {65535, 0}}}},
        {100000, -4, {{'L', {50000, -2}}, {'L', {50000, -2}}}},
        {131070, 1, {{'L', {65535, 0}}, {'L', {65535, 1}}}},    // Rnd(0.5) is 0
        {-70001, 3, {{'L', {-35000, 2}}, {'L', {-35001, 1}}}},  // Rnd(-35000.5) = -35000, Rnd(1.5) = 2
        {0, 170000, {{'L', {0, 56667}}, {'L', {0, 56666}}, {'L', {0, 56667}}}},
    };
    for (const auto& C : Cases) {
        auto S = TwipShape();
        S->Edges().LineDelta(C.DX, C.DY);
        EXPECT_EQ(Edges(S->Records()), C.Pieces) << C.DX << "," << C.DY;
        EXPECT_EQ(S->Edges().CurrentPoint(), (TPoint{C.DX, C.DY}));
    }
}

TEST(FlashShape, WrittenLongEdgeReadsBackAsTwoHalves) {
    TFlashMovie M(0, 0, 8000, 8000, 12, true);
    // 6000 pixels are 120000 twips, so each long side must come back as two 60000 halves.
    TFlashShape* S = M.AddRectangle(0, 0, 6000, 10);  // 120000 twips wide
    S->AddSolidFill(TSWFRGB(1, 2, 3));
    M.PlaceObject(S, 1);
    auto R = ReadBack(BuiltFile(M));
    const TSWFDefineShape* Tag = ReadShapeTag(*R);
    ASSERT_TRUE(Tag);
    EXPECT_EQ(Edges(Tag->Records), (std::vector<TRec>{{'L', {60000, 0}},
                                                      {'L', {60000, 0}},
                                                      {'L', {0, 200}},
                                                      {'L', {-60000, 0}},
                                                      {'L', {-60000, 0}},
                                                      {'L', {0, -200}}}));
}

TEST(FlashShape, MergedEdges) {
    struct TCase {
        std::vector<TPoint> Deltas;
        std::vector<TRec> Result;
    };
    // Merging joins only edges pointing the same way, and only while the sum stays below 65535:
    // 30000 + 35534 merges, while one more twip keeps the two apart. The diagonal sum (60000,
    // 40000) is not formed even though each axis is below the limit.
    const std::vector<TCase> Cases = {
        {{{0, 10}, {0, 20}}, {{'L', {0, 30}}}},
        {{{0, 10}, {0, -20}}, {{'L', {0, 10}}, {'L', {0, -20}}}},
        {{{0, 30000}, {0, 35534}}, {{'L', {0, 65534}}}},
        {{{0, 30000}, {0, 35535}}, {{'L', {0, 30000}}, {'L', {0, 35535}}}},
        {{{-30000, 0}, {-35534, 0}}, {{'L', {-65534, 0}}}},
        {{{-30000, 0}, {-35535, 0}}, {{'L', {-30000, 0}}, {'L', {-35535, 0}}}},
        {{{3, 4}, {3, 4}}, {{'L', {6, 8}}}},
        {{{3, 4}, {4, 3}}, {{'L', {3, 4}}, {'L', {4, 3}}}},
        {{{30000, 20000}, {30000, 20000}}, {{'L', {30000, 20000}}, {'L', {30000, 20000}}}},
    };
    for (const auto& C : Cases) {
        auto S = TwipShape();
        S->Edges().MergeEdges = true;
        for (TPoint D : C.Deltas) S->Edges().LineDelta(D.X, D.Y);
        EXPECT_EQ(Edges(S->Records()), C.Result) << C.Deltas[0].X << "," << C.Deltas[0].Y;
    }
    // Without MergeEdges, even collinear edges stay separate.
    auto Plain = TwipShape();
    Plain->Edges().LineDelta(0, 10);
    Plain->Edges().LineDelta(0, 20);
    EXPECT_EQ(Edges(Plain->Records()).size(), 2u);
}

TEST(FlashShape, MovesLinesAndClosing) {
    auto S = TwipShape();
    S->Edges().MoveTo(0, 0);  // the current point of a new path: nothing to record
    // A new shape already holds one style change record. Moving to the current point adds nothing.
    EXPECT_EQ(S->Records().Count(), 1u);
    S->Edges().MoveTo(10, 20);
    // Consecutive moves do not pile up: 10 + 5 and 20 + 5 end up in one record at (15, 25).
    S->Edges().MoveDelta(5, 5);  // the same style change record takes the new point
    EXPECT_EQ(Recs(S->Records()), (std::vector<TRec>{{'S', {15, 25}}}));
    // A line to the current point and a zero delta both add nothing.
    S->Edges().LineTo(15, 25);
    S->Edges().LineDelta(0, 0);
    EXPECT_EQ(S->Records().Count(), 1u);
    S->Edges().LineTo(115, 25);
    S->Edges().LineDelta(0, 50);
    // Closing draws back to where the path started, (-100, -50). A second close finds nothing left
    // to close.
    S->Edges().CloseShape();
    S->Edges().CloseShape();
    // The two zero moves after the closed path leave a single style change record without a move.
    S->Edges().MoveDelta(0, 0);
    S->Edges().MoveDelta(0, 0);
    EXPECT_EQ(
        Recs(S->Records()),
        (std::vector<TRec>{{'S', {15, 25}}, {'L', {100, 0}}, {'L', {0, 50}}, {'L', {-100, -50}}, {'s', {}}}));
}

// ---- Curves -----------------------------------------------------------------------------------------------

TEST(FlashShape, DegenerateCurvesBecomeStraightEdges) {
    struct TCase {
        int32_t CX, CY, AX, AY;
        TRec Result;
    };
    // A curve becomes a straight edge when either delta is zero or both lie on the same axis,
    // including the opposite directions of 10 and -30 (net -20). Deltas on different axes still
    // make a curve.
    const std::vector<TCase> Cases = {
        {0, 0, 30, 40, {'L', {30, 40}}},   // zero control delta
        {30, 40, 0, 0, {'L', {30, 40}}},   // zero anchor delta
        {0, 10, 0, 20, {'L', {0, 30}}},    // both vertical
        {10, 0, -30, 0, {'L', {-20, 0}}},  // both horizontal
        {10, 20, 30, -5, {'C', {10, 20, 30, -5}}},
        {0, 20, 30, 0, {'C', {0, 20, 30, 0}}},  // on different axes: a real curve
    };
    for (const auto& C : Cases) {
        auto S = TwipShape();
        S->Edges().CurveDelta(C.CX, C.CY, C.AX, C.AY);
        EXPECT_EQ(Edges(S->Records()), std::vector<TRec>{C.Result});
        EXPECT_EQ(S->Edges().CurrentPoint(), (TPoint{C.CX + C.AX, C.CY + C.AY}));
    }
    // CurveTo takes absolute points: from (100, 100), control (150, 50) and anchor (200, 100)
    // become deltas (50, -50) and (50, 50).
    auto S = TwipShape();
    S->Edges().MoveTo(100, 100);
    S->Edges().CurveTo(150, 50, 100, 100);  // ends where it starts: nothing
    S->Edges().CurveTo(150, 50, 200, 100);
    EXPECT_EQ(Edges(S->Records()), (std::vector<TRec>{{'C', {50, -50, 50, 50}}}));
}

TEST(FlashShape, CurvesTooLongForOneRecordAreHalved) {
    auto S = TwipShape();
    // Both deltas exceed 65535, so the curve is halved until every value fits, and the pieces
    // still travel the full distance.
    S->Edges().CurveDelta(100000, 0, 0, 100000);
    auto E = Edges(S->Records());
    ASSERT_GT(E.size(), 1u);
    for (const TRec& R : E)
        for (int32_t V : R.V) EXPECT_LE(std::abs(V), 65535);
    EXPECT_EQ(Travel(S->Records()), (TPoint{100000, 100000}));
}

// ---- Figures ----------------------------------------------------------------------------------------------

TEST(FlashShape, RoundRectRecords) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddShape();
    // Each corner is split into two curves. The straight parts are 1000 - 2 × 200 = 600 and 2000 -
    // 2 × 200 = 1600 twips long, which gives 1 move, 4 lines, 8 curves and the end record.
    S->Edges().MakeRoundRect(100, 50, 10, 10);  // 2000 x 1000 twips, corners of radius 200
    auto R = Recs(S->Records());
    ASSERT_EQ(R.size(), 13u);
    EXPECT_EQ(R[0], (TRec{'S', {2000, 200}}));
    EXPECT_EQ(R[1], (TRec{'L', {0, 600}}));
    EXPECT_EQ(R[2], (TRec{'C', {0, 82, -58, 58}}));
    EXPECT_EQ(R[3], (TRec{'C', {-58, 58, -82, 0}}));
    EXPECT_EQ(R[4], (TRec{'L', {-1600, 0}}));
    EXPECT_EQ(R[7], (TRec{'L', {0, -600}}));
    EXPECT_EQ(R[10], (TRec{'L', {1600, 0}}));
    EXPECT_EQ(Travel(S->Records()), (TPoint{0, 0}));
}

TEST(FlashShape, ArcsAndPies) {
    struct TCase {
        double Start, End;
        bool Closed, Clockwise;
        size_t Curves;
        TPoint First, Last;
    };
    // Around (100, 100) px with radius 10 px: 2000 twips +- 200.
    const std::vector<TCase> Cases = {
        {0, 90, false, true, 2, {2200, 2000}, {2000, 2200}},
        {0, 90, false, false, 2, {2200, 2000}, {2000, 1800}},
        {90, 0, false, true, 6, {2000, 2200}, {2200, 2000}},  // 270 degrees on through 360
        {0, 30, true, true, 1, {2200, 2000}, {2200, 2000}},
    };
    // Angle 0 points right, and since y grows downwards, clockwise from 0 to 90 ends below the
    // centre. Each step covers at most 45 degrees: 90 degrees take 2 curves, and the clockwise way
    // from 90 to 0, 270 degrees, takes 6. A closed arc returns to its start with a straight edge.
    for (const auto& C : Cases) {
        auto Movie = PixelMovie();
        TFlashMovie& M = *Movie;
        TFlashShape* S = M.AddShape();
        S->Edges().MakeArc(100, 100, 10, 10, C.Start, C.End, C.Closed, C.Clockwise);
        auto R = Recs(S->Records());
        EXPECT_EQ(R[0], (TRec{'S', {C.First.X, C.First.Y}}));
        size_t Curves = 0;
        for (const TRec& X : R) Curves += X.Kind == 'C';
        EXPECT_EQ(Curves, C.Curves);
        EXPECT_EQ(R.back().Kind, C.Closed ? 'L' : 'C');
        const TPoint T = Travel(S->Records());
        EXPECT_NEAR(C.First.X + T.X, C.Last.X, 1) << C.Start << " " << C.End;
        EXPECT_NEAR(C.First.Y + T.Y, C.Last.Y, 1) << C.Start << " " << C.End;
        EXPECT_EQ(S->Edges().CurrentPoint(), (TPoint{C.First.X + T.X, C.First.Y + T.Y}));
        // Every control point lies outside the circle, on the bisector of its step.
        TPoint Pen = C.First;
        for (const TRec& X : R) {
            if (X.Kind == 'C') {
                const double D = std::hypot(Pen.X + X.V[0] - 2000, Pen.Y + X.V[1] - 2000);
                EXPECT_GT(D, 200);
                // A control point of a step of angle a lies at r / cos(a / 2) on its bisector. The
                // largest step, 45 degrees, allows 200 / cos 22.5° ≈ 216.5, plus 1 for rounding.
                EXPECT_LT(D, 200 / std::cos(22.5 * M_PI / 180) + 1);
            }
            if (X.Kind == 'L' || X.Kind == 'C') {
                Pen.X += X.Kind == 'L' ? X.V[0] : X.V[0] + X.V[2];
                Pen.Y += X.Kind == 'L' ? X.V[1] : X.V[1] + X.V[3];
            }
        }
    }

    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* Pie = M.AddShape();
    Pie->Edges().MoveTo(50, 50);
    // From the centre (1000, 1000), the pie draws a line to the rim 200 to the right, four
    // 45-degree curves for the half turn and a line back to the centre.
    Pie->Edges().MakePie(10, 5, 0, 180, true);
    auto R = Recs(Pie->Records());
    ASSERT_EQ(R.size(), 7u);
    EXPECT_EQ(R[0], (TRec{'S', {1000, 1000}}));
    EXPECT_EQ(R[1], (TRec{'L', {200, 0}}));
    EXPECT_EQ(R[6].Kind, 'L');
    EXPECT_EQ(Travel(Pie->Records()), (TPoint{0, 0}));
    EXPECT_EQ(Pie->Edges().CurrentPoint(), (TPoint{1000, 1000}));
}

TEST(FlashShape, CubicCurvesFollowTheCurve) {
    auto S = TwipShape();
    const TFlashPointF P[4] = {{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}};
    S->Edges().MoveTo(P[0].X, P[0].Y);
    // Every piece must be a quadratic curve.
    S->Edges().MakeCubicBezier(P[1], P[2], P[3], 4);
    EXPECT_EQ(S->Edges().CurrentPoint(), (TPoint{4000, 0}));
    // Each quadratic piece's middle lies close to the cubic.
    std::vector<TFlashPointF> Cubic;
    for (int i = 0; i <= 2000; ++i) {
        const double T = i / 2000.0;
        Cubic.push_back({BezierPoint(0, 0, 4000, 4000, T), BezierPoint(0, 3000, 3000, 0, T)});
    }
    TPoint Pen;
    const auto E = Edges(S->Records());
    EXPECT_GE(E.size(), 4u);
    for (const TRec& R : E) {
        ASSERT_EQ(R.Kind, 'C');
        // The point of a quadratic curve at t = 0.5 is its start + 0.75 × control delta + 0.25 ×
        // anchor delta, and it must lie within 10 twips of one of 2001 samples of the cubic.
        const double MX = Pen.X + R.V[0] * 0.75 + R.V[2] * 0.25, MY = Pen.Y + R.V[1] * 0.75 + R.V[3] * 0.25;
        double Best = 1e9;
        for (const auto& Q : Cubic) Best = std::min(Best, std::hypot(Q.X - MX, Q.Y - MY));
        EXPECT_LT(Best, 10);
        Pen.X += R.V[0] + R.V[2];
        Pen.Y += R.V[1] + R.V[3];
    }

    // All four points lie on one line, so the cubic becomes a single straight edge.
    auto Straight = TwipShape();
    Straight->Edges().MakeCubicBezier({100, 100}, {200, 200}, {300, 300}, 1);
    EXPECT_EQ(Edges(Straight->Records()), (std::vector<TRec>{{'L', {300, 300}}}));
}

TEST(FlashShape, PolyBezierGroupsOfThree) {
    const TFlashPointF P[6] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {200, 0}, {200, 50}};
    auto S = TwipShape();
    // Points 1 to 3 make one cubic, and the two points left over become straight edges to (200, 0)
    // and (200, 50).
    S->Edges().MakePolyBezier(P, 6);  // from the first point: one cubic, then two straight edges
    auto E = Edges(S->Records());
    ASSERT_GE(E.size(), 3u);
    EXPECT_EQ(E[E.size() - 2], (TRec{'L', {100, 0}}));
    EXPECT_EQ(E.back(), (TRec{'L', {0, 50}}));
    EXPECT_EQ(S->Edges().CurrentPoint(), (TPoint{200, 50}));

    auto T = TwipShape();
    // The third argument gives the start point, so the three points form one cubic from the origin
    // that ends at (100, 0).
    T->Edges().MakePolyBezier(P + 1, 3, {0, 0});
    EXPECT_EQ(T->Edges().CurrentPoint(), (TPoint{100, 0}));
    for (const TRec& R : Edges(T->Records())) EXPECT_EQ(R.Kind, 'C');
}

TEST(FlashShape, Orientation) {
    auto Clockwise = TwipShape();
    // With y growing downwards, a rectangle of positive width runs clockwise on screen, and a
    // negative width reverses it.
    Clockwise->Edges().MakeRectangle(100, 50);
    EXPECT_TRUE(Clockwise->Edges().IsClockwise());
    auto Counter = TwipShape();
    Counter->Edges().MakeRectangle(-100, 50);
    EXPECT_FALSE(Counter->Edges().IsClockwise());
    auto Ellipse = TwipShape();
    Ellipse->Edges().MakeEllipse(400, 200);
    EXPECT_TRUE(Ellipse->Edges().IsClockwise());
    auto Arc = TwipShape();
    Arc->Edges().MakeArc(0, 0, 100, 100, 0, 270, true, false);
    EXPECT_FALSE(Arc->Edges().IsClockwise());
}

// ---- Bounds -----------------------------------------------------------------------------------------------

TEST(FlashShape, CalculatedBoundsIncludeControlPoints) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddShape();
    S->Edges().MoveTo(10, 10);
    // In twips the path runs from (200, 200) with control (400, -100) to (600, 200), then to (100,
    // 280). The control point alone sets YMin to -100, and the final line sets XMin and YMax.
    S->Edges().CurveTo(20, -5, 30, 10);
    S->Edges().LineDelta(-25, 4);
    S->CalcBounds();
    EXPECT_EQ(S->Bounds(), TSWFRect(100, -100, 600, 280));
    // The smaller pair, (1, 2), becomes XMin and YMin and the larger pair becomes the maxima. The
    // width is 5 - 1 = 4 pixels.
    S->SetBounds(5, 6, 1, 2);
    EXPECT_EQ(S->Bounds(), TSWFRect(20, 40, 100, 120));
    EXPECT_EQ(S->Width(), 4);
}

// ---- Styles -----------------------------------------------------------------------------------------------

TEST(FlashShape, StylesGoIntoTheChosenStyleChangeRecord) {
    auto S = TwipShape();
    S->AddSolidFill(TSWFRGB(255, 0, 0));
    S->AddLineStyle(20, TSWFRGB(0, 0, 255));
    // Style indexes count from 1. The first fill and line go into the shape's opening style change
    // record.
    auto* First = static_cast<TSWFStyleChangeRecord*>(S->Records()[0]);
    EXPECT_EQ(First->FillStyle1(), 1);
    EXPECT_EQ(First->LineStyle(), 1);
    EXPECT_EQ(S->FillStyle1(), 1);
    S->Edges().LineDelta(10, 0);
    // The move after the edge creates a second style change record at index 2.
    S->Edges().MoveTo(0, 100);
    // With this flag on, later style settings go into the newest style change record, so the first
    // record keeps its fill and gets no fill 0.
    S->UseLastStyleChange = true;
    S->AddSolidFill(TSWFRGB(0, 255, 0));
    S->SetFillStyle0(1);
    auto* Second = static_cast<TSWFStyleChangeRecord*>(S->Records()[2]);
    EXPECT_EQ(Second->FillStyle1(), 2);
    EXPECT_EQ(Second->FillStyle0(), 1);
    EXPECT_EQ(First->FillStyle1(), 1);
    EXPECT_FALSE(First->StateFillStyle0);

    // With no record left, there is nowhere to keep the line style, so it reads back as 0.
    S->Records().Clear();
    S->UseLastStyleChange = false;
    S->SetLineStyle(1);
    EXPECT_EQ(S->LineStyle(), 0);  // no style change record to hold it
}

TEST(FlashShape, AlphaChoosesDefineShape3) {
    struct TCase {
        const char* Name;
        std::function<void(TFlashShape&)> Style;
        uint16_t Code;
    };
    // Any alpha below 255 in a fill, a line or a gradient stop makes the shape tag 32, which needs
    // version 3. Colours given as RGBA but fully opaque stay tag 22.
    const std::vector<TCase> Cases = {
        {"opaque", [](TFlashShape& S) { S.AddSolidFill(TSWFRGB(1, 2, 3)); }, 22},
        {"opaque RGBA",
         [](TFlashShape& S) {
             TSWFRGBA C(true);
             C.SetPackedRGBA(SWFRGBA(1, 2, 3, 255));
             S.AddSolidFill(C);
             S.AddLineStyle(1, C);
         },
         22},
        {"fill alpha 128",
         [](TFlashShape& S) {
             TSWFRGBA C(true);
             C.SetPackedRGBA(SWFRGBA(255, 0, 0, 128));
             S.AddSolidFill(C);
         },
         32},
        {"line alpha",
         [](TFlashShape& S) {
             TSWFRGBA C(true);
             C.SetPackedRGBA(SWFRGBA(0, 0, 0, 10));
             S.AddLineStyle(1, C);
         },
         32},
        {"gradient alpha",
         [](TFlashShape& S) {
             TSWFRGBA A(true), B(true);
             B.SetA(0);
             S.AddLinearGradient({A, B});
         },
         32},
    };
    for (const auto& C : Cases) {
        auto Movie = PixelMovie();
        TFlashMovie& M = *Movie;
        TFlashShape* S = M.AddRectangle(0, 0, 10, 10);
        C.Style(*S);
        EXPECT_EQ(S->MinVersion(), C.Code == 32 ? 3 : 2) << C.Name;
        M.PlaceObject(S, 1);
        auto R = ReadBack(BuiltFile(M));
        const TSWFDefineShape* Tag = ReadShapeTag(*R);
        ASSERT_TRUE(Tag) << C.Name;
        EXPECT_EQ(Tag->TagID, C.Code) << C.Name;
    }
}

TEST(FlashShape, WrittenShapeReadsBack) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 10, 5);
    S->AddSolidFill(TSWFRGB(255, 0, 0));
    S->AddLineStyle(3, TSWFRGB(0, 0, 255));  // 60 twips: bounds widen by 30
    M.PlaceObject(S, 1);
    auto R = ReadBack(BuiltFile(M));
    const TSWFDefineShape* Tag = ReadShapeTag(*R);
    ASSERT_TRUE(Tag);
    EXPECT_EQ(Tag->TagID, 22);
    EXPECT_EQ(Tag->ShapeID, S->CharacterID());
    // A 60-twip line widens the bounds by half its width on each side, so 0 to 200 becomes -30 to
    // 230.
    EXPECT_EQ(Tag->ShapeBounds.Rec(), (recRect{-30, 230, -30, 130}));
    ASSERT_EQ(Tag->FillStyles.Count(), 1u);
    auto* Fill = dynamic_cast<const TSWFColorFill*>(Tag->FillStyles[0]);
    ASSERT_TRUE(Fill);
    // Packed() holds red in the lowest byte, so red is 0x0000FF.
    EXPECT_EQ(Fill->Color.Packed(), 0x0000FFu);
    ASSERT_EQ(Tag->LineStyles.Count(), 1u);
    EXPECT_EQ(Tag->LineStyles[0]->Width, 60);
    EXPECT_EQ(
        Recs(Tag->Records),
        (std::vector<TRec>{
            {'s', {}}, {'L', {200, 0}}, {'L', {0, 100}}, {'L', {-200, 0}}, {'L', {0, -100}}, {'E', {}}}));
    auto* First = static_cast<const TSWFStyleChangeRecord*>(Tag->Records[0]);
    EXPECT_EQ(First->FillStyle1(), 1);
    EXPECT_EQ(First->LineStyle(), 1);
    EXPECT_FALSE(First->StateFillStyle0);
}

TEST(FlashShape, LinearGradientSpansTheBounds) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    // In twips, x runs from 200 to 2200 and y from 400 to 1400.
    TFlashShape* S = M.AddRectangle(10, 20, 110, 70);  // 2000 x 1000 twips
    TSWFRGBA Red(true), Green(true), Blue(true);
    Red.R = 255;
    Green.G = 255;
    Blue.B = 255;
    TSWFGradientFill* G = S->AddLinearGradient({Red, Green, Blue});
    ASSERT_EQ(G->Count(), 3);
    // Stops are indexed from 1 and spread evenly over 0 to 255: the middle one is 255 / 2 = 127.5,
    // rounded to 128.
    EXPECT_EQ(G->GradientRecord(1).Ratio, 0);
    EXPECT_EQ(G->GradientRecord(2).Ratio, 128);  // Rnd(127.5)
    EXPECT_EQ(G->GradientRecord(3).Ratio, 255);
    EXPECT_EQ(G->GradientRecord(3).Color, Blue);
    // The gradient's 32768-unit square is scaled to the 2000 by 1000 bounds and moved to their
    // centre, (200 + 2200) / 2 = 1200 and (400 + 1400) / 2 = 900.
    EXPECT_EQ(G->GradientMatrix.ScaleX, SingleToFixed(2000 / 32768.0f));
    EXPECT_EQ(G->GradientMatrix.ScaleY, SingleToFixed(1000 / 32768.0f));
    EXPECT_EQ(G->GradientMatrix.TranslateX, 1200);
    EXPECT_EQ(G->GradientMatrix.TranslateY, 900);
    EXPECT_FALSE(S->HasAlpha());
    EXPECT_EQ(S->FillStyle1(), 1);
}

// ---- Bitmap fills -----------------------------------------------------------------------------------------

TEST(FlashShape, BitmapFillModes) {
    struct TCase {
        int Mode, Version;
        uint8_t Type;
        float ScaleX, ScaleY;
        int32_t Translate;
    };
    const float E = 15.0f / 4096;
    // A 1000 x 500 bitmap on a 500 x 500 pixel rectangle at (0, 0); user scale (2, 3).
    const std::vector<TCase> Cases = {
        {0, 8, fsClippedBitmap, 40, 60, 0},          {1, 8, fsClippedBitmap, 10, 20, 0},
        {2, 8, fsRepeatingBitmap, 40, 60, 0},        {0, 6, fsClippedBitmap, 40, 60, -5},
        {1, 6, fsClippedBitmap, 10 + E, 20 + E, -5}, {2, 6, fsRepeatingBitmap, 40, 60, -5},
    };
    // The rectangle is 10000 twips a side and the bitmap 1000 by 500 pixels. Modes 0 and 2 scale
    // by 20 × the user scale (40 and 60). Mode 1 stretches the bitmap over the bounds and ignores
    // the user scale: 10000 / 1000 = 10 and 10000 / 500 = 20. The version-6 rows expect a
    // translation of -5 and, in mode 1, the scale plus E.
    for (const auto& C : Cases) {
        auto Movie = PixelMovie(C.Version);
        TFlashMovie& M = *Movie;
        TFlashShape* S = M.AddRectangle(0, 0, 500, 500);
        TSWFImageFill* F = S->SetBitmapFill(7, 1000, 500, nullptr, C.Mode, 2, 3);
        EXPECT_EQ(F->FillStyleType, C.Type);
        EXPECT_EQ(F->BitmapID, 7);
        EXPECT_EQ(F->BitmapMatrix.ScaleX, SingleToFixed(C.ScaleX)) << C.Mode << " " << C.Version;
        EXPECT_EQ(F->BitmapMatrix.ScaleY, SingleToFixed(C.ScaleY)) << C.Mode << " " << C.Version;
        EXPECT_EQ(F->BitmapMatrix.TranslateX, C.Translate);
        EXPECT_EQ(F->BitmapMatrix.TranslateY, C.Translate);
        EXPECT_EQ(S->FillStyle1(), 1);
    }
    auto Movie = PixelMovie(8);
    TFlashMovie& M = *Movie;
    TFlashShape* Tiny = M.AddRectangle(0, 0, 100000, 10);
    // Stretching a bitmap 1 pixel wide over 2,000,000 twips is capped at a scale of 16383, and a
    // height of 0 raises nothing.
    EXPECT_EQ(Tiny->SetBitmapFill(1, 1, 0, nullptr, 1)->BitmapMatrix.ScaleX, SingleToFixed(16383));
    // Mode 3 is rejected with ESWFError.
    EXPECT_THROW(Tiny->SetBitmapFill(1, 1, 1, nullptr, 3), ESWFError);
}

TEST(FlashShape, BitmapDefinitionMovesInFrontOfTheShape) {
    auto Movie = PixelMovie(8);
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 10, 10);
    TFlashShape* Other = M.AddRectangle(0, 0, 1, 1);
    auto Bits = std::make_unique<TSWFDefineBitsLossless>();
    Bits->CharacterID = 9;
    TSWFDefineBitsLossless* B = M.AddFlashObject(std::move(Bits));
    // The fill moves the bitmap definition to the front of the object list, since it was added
    // after both shapes.
    S->SetBitmapFill(9, 10, 10, B, 0);
    EXPECT_EQ(M.ObjectList()[0], B);
    EXPECT_EQ(M.ObjectList()[1], S);
    EXPECT_EQ(M.ObjectList()[2], Other);
    // A definition that is already ahead of the shape using it stays where it is.
    Other->SetBitmapFill(9, 10, 10, B, 0);  // already in front: stays
    EXPECT_EQ(M.ObjectList()[0], B);
}

TEST(FlashShape, ImageFillUsesTheImagesSizeAndID) {
    auto Movie = PixelMovie(8);
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 500, 500);
    TBMPReader Bitmap;
    Bitmap.Create(1000, 500, 24);
    auto* Image = M.AddFlashObject(std::make_unique<TFlashImage>(&M));
    Image->SetCharacterID(42);
    Image->LoadDataFromBitmap(Bitmap);
    // Mode 1 with the image's 1000 by 500 size stretches to 10 and 20, as in the bitmap fill
    // modes, and the image is moved in front of the shape.
    TSWFImageFill* F = S->SetImageFill(*Image, 1);
    EXPECT_EQ(F->BitmapID, 42);
    EXPECT_EQ(F->BitmapMatrix.ScaleX, SingleToFixed(10));
    EXPECT_EQ(F->BitmapMatrix.ScaleY, SingleToFixed(20));
    EXPECT_EQ(M.ObjectList()[0], Image);
}

// ---- Dashed outlines --------------------------------------------------------------------------------------

TEST(FlashShape, DashedLineAlternatesEdgesAndMoves) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddLine(0, 0, 50, 0);  // 1000 twips
    S->AddLineStyle(1, TSWFRGB(0, 0, 0));
    S->DashPattern() = {10, 5};  // 200 drawn, 100 skipped
    // OutputRecords works on this copy of the line styles and may append to it, as the gap colour
    // test shows.
    TSWFLineStyleList Lines = S->LineStyles();
    auto R = Recs(S->OutputRecords(Lines));
    // With dashes of 200 drawn and 100 skipped, each dash starts 300 after the previous one. Each
    // move goes to the absolute start of the next dash, and the 1000-twip line ends in a last dash
    // cut short to 100.
    EXPECT_EQ(R, (std::vector<TRec>{{'s', {}},
                                    {'L', {200, 0}},
                                    {'S', {300, 0}},
                                    {'L', {200, 0}},
                                    {'S', {600, 0}},
                                    {'L', {200, 0}},
                                    {'S', {900, 0}},
                                    {'L', {100, 0}}}));
    EXPECT_EQ(Lines.Count(), 1u);
}

TEST(FlashShape, GapColourDrawsTheGapsWithItsOwnLineStyle) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddLine(0, 0, 0, 30);  // 600 twips down
    S->AddLineStyle(2, TSWFRGB(0, 0, 0));
    S->DashPattern() = {10, 5};
    // Setting a gap colour makes the gaps drawn instead of skipped.
    S->GapColor().SetPackedRGBA(SWFRGBA(255, 255, 0, 255));
    TSWFLineStyleList Lines = S->LineStyles();
    TSWFShapeRecordList Out = S->OutputRecords(Lines);
    // The gaps get a second line style with the dash's width (2 pixels, 40 twips) and the gap
    // colour. As in the fill tests, yellow is packed with red in the lowest byte.
    ASSERT_EQ(Lines.Count(), 2u);
    EXPECT_EQ(Lines[1]->Width, 40);
    EXPECT_EQ(Lines[1]->Color.Packed(), 0x00FFFFu);
    std::vector<std::pair<uint16_t, int32_t>> Pieces;  // line style, length
    uint16_t Style = 0;
    // Tracks the line style in force from the style change records and checks that no move follows
    // the first record, since the gaps are drawn.
    for (const auto& R : Out) {
        if (auto* SC = dynamic_cast<const TSWFStyleChangeRecord*>(R.get())) {
            EXPECT_FALSE(SC->StateMoveTo && SC != Out[0]);
            if (SC->StateLineStyle) Style = SC->LineStyle();
        } else if (auto* E = dynamic_cast<const TSWFStraightEdgeRecord*>(R.get())) {
            Pieces.push_back({Style, E->DeltaY});
        }
    }
    EXPECT_EQ(Pieces, (std::vector<std::pair<uint16_t, int32_t>>{{1, 200}, {2, 100}, {1, 200}, {2, 100}}));
}

TEST(FlashShape, DashedClosedShapeKeepsItsFillUnbroken) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 20, 20);  // 400 twips a side
    S->AddSolidFill(TSWFRGB(255, 0, 0));
    S->AddLineStyle(1, TSWFRGB(0, 0, 0));
    S->DashPattern() = {30, 10};
    TSWFLineStyleList Lines = S->LineStyles();
    // The output draws the fill path once with line style 0 and then draws the dashed outline
    // again without fill, so the dashes cannot break the filled area.
    TSWFShapeRecordList Out = S->OutputRecords(Lines);
    auto R = Recs(Out);
    // The fill: the path once without its line.
    ASSERT_GT(R.size(), 6u);
    EXPECT_EQ(std::vector<TRec>(R.begin() + 1, R.begin() + 5),
              (std::vector<TRec>{{'L', {400, 0}}, {'L', {0, 400}}, {'L', {-400, 0}}, {'L', {0, -400}}}));
    auto* Fill = static_cast<const TSWFStyleChangeRecord*>(Out[0]);
    EXPECT_EQ(Fill->FillStyle1(), 1);
    EXPECT_TRUE(Fill->StateLineStyle);
    EXPECT_EQ(Fill->LineStyle(), 0);
    // Then the outline from the start point, without fill: 600 drawn, 200 skipped, around the corners.
    auto* Outline = static_cast<const TSWFStyleChangeRecord*>(Out[5]);
    EXPECT_TRUE(Outline->StateMoveTo);
    EXPECT_EQ(Outline->MoveDeltaX, 0);
    EXPECT_EQ(Outline->FillStyle1(), 0);
    EXPECT_EQ(Outline->LineStyle(), 1);
    // The first 600-twip dash covers the 400-twip top and 200 of the right side. The 200-twip gap
    // then ends exactly at the corner (400, 400).
    EXPECT_EQ(std::vector<TRec>(R.begin() + 6, R.begin() + 9),
              (std::vector<TRec>{{'L', {400, 0}}, {'L', {0, 200}}, {'S', {400, 400}}}));
    int32_t Drawn = 0;
    for (size_t i = 6; i < R.size(); ++i)
        if (R[i].Kind == 'L') Drawn += std::abs(R[i].V[0]) + std::abs(R[i].V[1]);
    // The 1600-twip perimeter holds exactly two periods of 800 twips, each with 600 drawn.
    EXPECT_EQ(Drawn, 1200);  // two full periods of 800 over 1600 twips
}

TEST(FlashShape, DashedCurvesFollowTheirLength) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddShape();
    S->Edges().MakeArc(0, 0, 100, 100, 0, 90, false, true);  // a quarter circle of 2000 twips radius
    S->AddLineStyle(1, TSWFRGB(0, 0, 0));
    S->DashPattern() = {20, 20};  // 400 / 400 twips
    TSWFLineStyleList Lines = S->LineStyles();
    TSWFShapeRecordList Out = S->OutputRecords(Lines);
    // The quarter arc is about 3141.6 twips long, so 3 full periods of 800 fit, and a fourth dash
    // may start before the end.
    const double Length = 2000 * M_PI / 2;
    int Drawn = 0, Moves = 0;
    TPoint Pen{2000, 0};
    for (const auto& R : Out) {
        if (auto* SC = dynamic_cast<const TSWFStyleChangeRecord*>(R.get())) {
            if (SC->StateMoveTo) {
                ++Moves;
                Pen = {SC->MoveDeltaX, SC->MoveDeltaY};
            }
        } else if (auto* C = dynamic_cast<const TSWFCurvedEdgeRecord*>(R.get())) {
            ++Drawn;
            Pen = {Pen.X + C->ControlDeltaX + C->AnchorDeltaX, Pen.Y + C->ControlDeltaY + C->AnchorDeltaY};
            // Dashes split the curves at points that still lie on the circle, to within 10 twips.
            EXPECT_NEAR(std::hypot(Pen.X, Pen.Y), 2000, 10);  // pieces end on the arc
        }
    }
    const int Periods = static_cast<int>(Length / 800);
    EXPECT_GE(Drawn, Periods);
    EXPECT_LE(Drawn, Periods + 1);
    EXPECT_GE(Moves, Periods);
}

// ---- Copies -----------------------------------------------------------------------------------------------

TEST(FlashShape, CopiesOwnTheirPath) {
    auto Movie = PixelMovie();
    TFlashMovie& M = *Movie;
    TFlashShape* S = M.AddRectangle(0, 0, 10, 10);
    S->AddSolidFill(TSWFRGB(1, 2, 3));
    S->DashPattern() = {1, 2};
    // Clone returns a base-class pointer that is recast here; the copy keeps the ID and the owner.
    auto Copy = std::unique_ptr<TFlashShape>(static_cast<TFlashShape*>(S->Clone().release()));
    EXPECT_EQ(Copy->CharacterID(), S->CharacterID());
    EXPECT_EQ(Copy->Owner(), &M);
    Copy->Edges().LineDelta(5, 5);
    EXPECT_EQ(Copy->Records().Count(), S->Records().Count() + 1);
    // The rectangle's path ended back at the origin, so a 5-pixel delta puts the copy at (100,
    // 100) twips.
    EXPECT_EQ(Copy->Edges().CurrentPoint(), (TPoint{100, 100}));
    EXPECT_EQ(Copy->FillStyles().Count(), 1u);
    // The fill style is copied as a separate object, not shared.
    EXPECT_NE(Copy->FillStyles()[0], S->FillStyles()[0]);
    EXPECT_TRUE(Copy->HasDashPattern());

    TFlashShape Target;
    Target.SetCharacterID(3);
    // Assign replaces the target's own ID 3 with the source's ID and also takes over its owner and
    // records, and later edges added to the target leave the source unchanged.
    Target.Assign(*S);
    EXPECT_EQ(Target.CharacterID(), S->CharacterID());
    EXPECT_EQ(Target.Owner(), &M);
    EXPECT_EQ(Recs(Target.Records()), Recs(S->Records()));
    Target.Edges().LineDelta(1, 0);
    EXPECT_EQ(Target.Records().Count(), S->Records().Count() + 1);
}
