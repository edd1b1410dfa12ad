/*
 * Builds the clip path of a reveal effect at share P, in stage pixels. AddPolygon and AddRect add
 * one closed subpath each, and AddZoomShape picks a zoom's outline. RevealMask chooses the
 * geometry by the effect's kind. RevealMaskPieces splits a slanted shutter's mask into one path
 * for each strip. The paths use odd-even fill, so a shape laid over the stage's rectangle becomes
 * a hole.
 */
#include "RevealMask.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <vector>

namespace {

constexpr double Degree = M_PI / 180;

void AddPolygon(QPainterPath& Path, const std::vector<QPointF>& Points) {
    QPolygonF Polygon(Points.begin(), Points.end());
    // The first point is repeated so the polygon is closed before closeSubpath.
    Polygon << Points.front();
    Path.addPolygon(Polygon);
    Path.closeSubpath();
}

void AddRect(QPainterPath& Path, double X, double Y, double W, double H) {
    AddPolygon(Path, {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}});
}

// Shape 0 a rectangle, 1 an ellipse (36 corners), 2 a diamond, 3 a five-pointed star, points up, inner
// corners at half the outer radius.
void AddZoomShape(QPainterPath& Path, double Shape, double CX, double CY, double RX, double RY) {
    // Shape is compared as a double; any value other than 1, 2 or 3, fractions included, draws the
    // rectangle.
    if (Shape == 1) {
        std::vector<QPointF> Points;
        for (int A = 0; A < 360; A += 10)
            Points.emplace_back(CX + RX * std::cos(A * Degree), CY + RY * std::sin(A * Degree));
        AddPolygon(Path, Points);
    } else if (Shape == 2) {
        AddPolygon(Path, {{CX, CY - RY}, {CX + RX, CY}, {CX, CY + RY}, {CX - RX, CY}});
    } else if (Shape == 3) {
        std::vector<QPointF> Points;
        for (int K = 0; K < 10; ++K) {
            // Even K takes the full radius and odd K half of it, at 36° steps from -90°; since y
            // grows downward, K = 0 lies straight above the centre.
            const double R = K % 2 == 0 ? 1 : 0.5, B = (K * 36 - 90) * Degree;
            Points.emplace_back(CX + RX * R * std::cos(B), CY + RY * R * std::sin(B));
        }
        AddPolygon(Path, Points);
    } else {
        AddRect(Path, CX - RX, CY - RY, 2 * RX, 2 * RY);
    }
}

}  // namespace

QPainterPath RevealMask(const TRevealEffect& E, double P, double W, double H) {
    QPainterPath Path;
    Path.setFillRule(Qt::OddEvenFill);
    // Nothing revealed gives an empty path, which RevealMaskPieces turns into no pieces.
    if (P <= 0) return Path;
    // Strips and the clock's wedge reach out by the stage's diagonal, so they cover the stage at
    // any angle.
    const double Diag = std::sqrt(W * W + H * H);
    switch (E.Kind) {
        case TEffectKind::Mosaic: {
            const double TW = W / E.XCount, TH = H / E.YCount;
            // Math.round: halves go up.
            const auto N = static_cast<size_t>(std::floor(P * static_cast<double>(E.Order.size()) + 0.5));
            for (size_t K = 0; K < N && K < E.Order.size(); ++K)
                AddRect(Path, E.Order[K].first * TW, E.Order[K].second * TH, TW, TH);
            break;
        }
        case TEffectKind::Shutter: {
            // The strips lie side by side across a square one diagonal wide, centred on the
            // origin, and each grows from its left edge: Count 4 on a diagonal of 1000 gives
            // strips 250 wide, each drawn 125 wide at P 0.5.
            const double Count = std::max(1.0, E.Count), Strip = Diag / Count;
            QPainterPath Strips;
            Strips.setFillRule(Qt::OddEvenFill);
            for (int I = 0; I < Count; ++I)
                AddRect(Strips, -Diag / 2 + I * Strip, -Diag / 2, Strip * P, Diag);
            // The strips turn with the mask clip, which stands in the stage's middle.
            QTransform Turn;
            // Translating first and then rotating turns the strips about their own centre before
            // they move to the stage's middle.
            Turn.translate(W / 2, H / 2);
            Turn.rotate(E.Angle);
            Path = Turn.map(Strips);
            break;
        }
        case TEffectKind::Zoom: {
            // The shape grows until its corners pass the stage's; with a hole the outside closes in instead.
            const double Grow = E.Shape == 3 ? 3 : 2;
            if (E.Hole != 0) {
                // The stage's rectangle with the shape inside it: odd-even fill leaves the shape
                // as a hole that shrinks to nothing at P 1.
                AddRect(Path, 0, 0, W, H);
                AddZoomShape(Path, E.Shape, W / 2, H / 2, (1 - P) * W / 2 * Grow, (1 - P) * H / 2 * Grow);
            } else {
                AddZoomShape(Path, E.Shape, W / 2, H / 2, P * W / 2 * Grow, P * H / 2 * Grow);
            }
            break;
        }
        case TEffectKind::Liquid: {
            // W 800 and 2 waves give Amp 100, and the front moves from -100 to 1000: at P 0 its
            // crest reaches only x 0, and at P 1 its trough at 900 has passed the right edge.
            const double Waves = std::max(1.0, E.Count), Amp = W / (4 * Waves),
                         Front = -Amp + P * (W + 3 * Amp);
            // The polygon runs down the left side at -Amp, along 41 points of the wavy front, and
            // back.
            std::vector<QPointF> Edge{{-Amp, 0}};
            for (int Y = 0; Y <= 40; ++Y)
                Edge.emplace_back(Front + Amp * std::sin(Y / 40.0 * Waves * M_PI), Y * H / 40);
            Edge.emplace_back(-Amp, H);
            AddPolygon(Path, Edge);
            break;
        }
        case TEffectKind::Clock: {
            // A sweep from twelve o'clock, clockwise for direction 1.
            const double Sense = E.Direction == 1 ? 1 : -1;
            std::vector<QPointF> Wedge{{W / 2, H / 2}};
            // The wedge runs from the centre through points every 5° on a circle one diagonal
            // wide; the last point adds the exact end angle, so a sweep that stops between steps
            // is not cut short.
            for (double A = 0; A <= 360 * P; A += 5)
                Wedge.emplace_back(W / 2 + Diag * std::sin(Sense * A * Degree),
                                   H / 2 - Diag * std::cos(Sense * A * Degree));
            Wedge.emplace_back(W / 2 + Diag * std::sin(Sense * 360 * P * Degree),
                               H / 2 - Diag * std::cos(Sense * 360 * P * Degree));
            AddPolygon(Path, Wedge);
            break;
        }
        case TEffectKind::Other:
            // Other kinds show the whole stage as soon as P is above 0.
            AddRect(Path, 0, 0, W, H);
            break;
    }
    return Path;
}

std::vector<QPainterPath> RevealMaskPieces(const TRevealEffect& E, double P, double W, double H) {
    QPainterPath Whole = RevealMask(E, P, W, H);
    if (Whole.isEmpty()) return {};
    // A single piece for every kind but a shutter, and for a shutter whose strips stand square to
    // the stage (fmod gives 0 for 0, 90, -90 and so on).
    if (E.Kind != TEffectKind::Shutter || std::fmod(E.Angle, 90) == 0) return {std::move(Whole)};
    // Each strip's own closed polygon.
    std::vector<QPainterPath> Pieces;
    // AddPolygon gave each strip a subpath of its own, so each polygon here is one strip.
    for (const QPolygonF& Strip : Whole.toSubpathPolygons()) {
        QPainterPath Piece;
        Piece.addPolygon(Strip);
        Piece.closeSubpath();
        Pieces.push_back(std::move(Piece));
    }
    return Pieces;
}
