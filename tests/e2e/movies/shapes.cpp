// Writes a movie of shapes drawn with every path operation of the shape builder, one figure per cell of a
// 6 x 4 grid, with solid, gradient and bitmap fills, line styles and dashed outlines, and a JSON file with
// the colour expected at chosen pixels (inside each figure, on its outline and beside it, where nothing is
// drawn).
//   e2e_shapes FOLDER   writes FOLDER/shapes.swf and FOLDER/shapes.json
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BMPReader.h"
#include "FlashImage.h"
#include "FlashMovie.h"
#include "FlashShape.h"
#include "FlashSprite.h"

namespace {

constexpr int Cell = 120, Margin = 10, Columns = 6, Rows = 4;
constexpr double Pi = 3.14159265358979323846;

struct TColour {
    int R = 0, G = 0, B = 0;
};

const TColour Background{235, 235, 235}, Red{220, 30, 30}, Green{30, 160, 60}, Blue{40, 70, 200},
    Black{0, 0, 0}, Orange{250, 150, 20}, Purple{130, 40, 160}, Teal{0, 140, 140}, Brown{120, 70, 20},
    Yellow{250, 220, 40}, Magenta{255, 0, 255}, White{255, 255, 255}, DarkGreen{0, 90, 0};
// The bitmap's four blocks: top left, top right, bottom left, bottom right.
const TColour Blocks[4] = {{255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {255, 255, 0}};

TSWFRGB RGB(TColour C) {
    return TSWFRGB{uint8_t(C.R), uint8_t(C.G), uint8_t(C.B)};
}

TSWFRGBA RGBA(TColour C, int A = 255) {
    TSWFRGBA V(true);
    V.AssignRGB(RGB(C));
    V.SetA(uint8_t(A));
    return V;
}

TColour Mix(TColour A, TColour B, double F) {
    auto M = [&](int X, int Y) { return int(std::lround(X + (Y - X) * F)); };
    return {M(A.R, B.R), M(A.G, B.G), M(A.B, B.B)};
}

// The points the test looks at.
class TChecks {
  public:
    void Add(const std::string& What, double X, double Y, TColour C, int Tolerance = 10) {
        Out_ << (Out_.tellp() ? "," : "") << "{\"what\":\"" << What << "\",\"x\":" << std::lround(X)
             << ",\"y\":" << std::lround(Y) << ",\"rgb\":[" << C.R << "," << C.G << "," << C.B
             << "],\"tolerance\":" << Tolerance << "}";
    }
    std::string Json() const { return "[" + Out_.str() + "]"; }

  private:
    std::ostringstream Out_;
};

// A 32 x 32 picture of four 16 x 16 blocks.
TFlashImage* BlockImage(TFlashMovie& M) {
    TBMPReader Bitmap;
    Bitmap.Create(32, 32, 24);
    for (int Y = 0; Y < 32; ++Y) {
        uint8_t* Row = Bitmap.ImageRow(Y);
        for (int X = 0; X < 32; ++X) {
            const TColour& C = Blocks[(Y >= 16 ? 2 : 0) + (X >= 16 ? 1 : 0)];
            Row[3 * X] = uint8_t(C.B);
            Row[3 * X + 1] = uint8_t(C.G);
            Row[3 * X + 2] = uint8_t(C.R);
        }
    }
    TFlashImage* Image = M.AddImage("");
    Image->LoadDataFromBitmap(Bitmap);
    return Image;
}

// The colour of the block picture at a point of it, in picture pixels.
TColour BlockAt(double X, double Y) {
    return Blocks[(Y >= 16 ? 2 : 0) + (X >= 16 ? 1 : 0)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: e2e_shapes FOLDER\n";
        return 2;
    }
    try {
        TFlashMovie M(0, 0, Columns * Cell, Rows * Cell, 12, true);
        M.SetVersion(8);
        M.BackgroundColor() = RGB(Background);
        TChecks Checks;
        uint16_t Depth = 0;
        auto Place = [&](TFlashShape* S) { return M.PlaceObject(S, ++Depth); };
        // The top left corner of the 100 x 100 box of the figure in column C, row R.
        auto Box = [](int C, int R) { return TPoint{C * Cell + Margin, R * Cell + Margin}; };

        {  // A rectangle of the movie, filled and outlined.
            const auto [X, Y] = Box(0, 0);
            TFlashShape* S = M.AddRectangle(X, Y, X + 100, Y + 70);
            S->AddSolidFill(RGB(Red));
            S->AddLineStyle(4, RGB(Black));
            Place(S);
            Checks.Add("rectangle inside", X + 50, Y + 35, Red);
            Checks.Add("rectangle outline", X + 50, Y, Black, 40);
            Checks.Add("below the rectangle", X + 50, Y + 85, Background);
        }
        {  // Edges and a curve far longer than one record holds (up to 20000 pixels), shown at 1/200 of their
           // size: a rectangle with an arch cut out of its bottom.
            const auto [X, Y] = Box(1, 0);
            TFlashShape* S = M.AddShape();
            S->SetBounds(0, 0, 20000, 15000);
            TFlashEdges& E = S->Edges();
            E.MoveTo(0, 0);
            E.LineTo(20000, 0);
            E.LineTo(20000, 15000);
            E.CurveTo(10000, -5000, 0, 15000);
            E.CloseShape();
            E.EndShape();
            S->AddSolidFill(RGB(Green));
            TFlashPlaceObject* P = Place(S);
            P->SetScale(1 / 200.0f, 1 / 200.0f);
            P->SetTranslate(X, Y);
            // The arch rises to y = 25 in its middle and to y = 65.5 at x = 95.
            Checks.Add("long edges, top left", X + 10, Y + 10, Green);
            Checks.Add("long edges, above the arch", X + 50, Y + 19, Green);
            Checks.Add("long edges, right leg", X + 95, Y + 58, Green);
            Checks.Add("long edges, under the arch", X + 50, Y + 32, Background);
            Checks.Add("long edges, under the right leg", X + 95, Y + 72, Background);
        }
        {  // A lens of two quadratic curves, absolute and relative.
            const auto [X, Y] = Box(2, 0);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y - 30, X + 100, Y + 130);
            S->Edges().MoveTo(X, Y + 50);
            S->Edges().CurveTo(X + 50, Y - 30, X + 100, Y + 50);
            S->Edges().CurveDelta(-50, 80, -50, -80);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Blue));
            Place(S);
            // The curves reach halfway from the chord to their control points: y = 10 and y = 90.
            Checks.Add("quadratic lens, centre", X + 50, Y + 50, Blue);
            Checks.Add("quadratic lens, near its top", X + 50, Y + 14, Blue);
            Checks.Add("quadratic lens, near its bottom", X + 50, Y + 86, Blue);
            Checks.Add("above the quadratic lens", X + 50, Y + 5, Background);
            Checks.Add("beside the quadratic lens", X + 10, Y + 20, Background);
        }
        {  // A D of one cubic curve closed by a straight edge.
            const auto [X, Y] = Box(3, 0);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 130, Y + 100);
            S->Edges().MoveTo(X, Y);
            S->Edges().MakeCubicBezier({X + 130.0, double(Y)}, {X + 130.0, Y + 100.0},
                                       {double(X), Y + 100.0});
            S->Edges().CloseShape();
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Orange));
            Place(S);
            // The curve reaches x = 97.5 at its middle, well inside its control points at 130.
            Checks.Add("cubic D, inside", X + 50, Y + 50, Orange);
            Checks.Add("cubic D, near its bulge", X + 92, Y + 50, Orange);
            Checks.Add("beyond the cubic D", X + 104, Y + 50, Background);
            Checks.Add("beyond the cubic D's corner", X + 100, Y + 8, Background);
        }
        {  // An ellipse of the movie with a radial gradient, white in the middle.
            const auto [X, Y] = Box(4, 0);
            TFlashShape* S = M.AddEllipse(X, Y + 10, X + 100, Y + 90);
            auto Fill = std::make_unique<TSWFGradientFill>();
            Fill->FillStyleType = fsRadialGradient;
            Fill->AddGradient(0, RGBA(White));
            Fill->AddGradient(255, RGBA(Blue));
            Fill->GradientMatrix.SetScale(S->Width(true) / 32768.0f, S->Height(true) / 32768.0f);
            Fill->GradientMatrix.SetTranslate((X + 50) * 20, (Y + 50) * 20);
            S->AddFillStyle(std::move(Fill));
            Place(S);
            Checks.Add("radial gradient, centre", X + 50, Y + 50, White, 16);
            Checks.Add("radial gradient, halfway out", X + 75, Y + 50, Mix(White, Blue, 0.5), 16);
            Checks.Add("radial gradient, near the edge", X + 50, Y + 86, Mix(White, Blue, 0.9), 16);
            Checks.Add("beside the ellipse", X + 6, Y + 16, Background);
        }
        {  // A circle of the edge builder.
            const auto [X, Y] = Box(0, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 100);
            S->Edges().MoveTo(X, Y);
            S->Edges().MakeEllipse(100, 100);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Orange));
            Place(S);
            const double D = 50 / std::sqrt(2.0);
            Checks.Add("circle, centre", X + 50, Y + 50, Orange);
            Checks.Add("circle, inside its top", X + 50, Y + 3, Orange);
            Checks.Add("circle, inside at 45 degrees", X + 50 + 0.92 * D, Y + 50 + 0.92 * D, Orange);
            Checks.Add("circle, outside at 45 degrees", X + 50 + 1.08 * D, Y + 50 + 1.08 * D, Background);
            Checks.Add("beside the circle", X + 8, Y + 8, Background);
        }
        {  // A rounded rectangle, outlined.
            const auto [X, Y] = Box(1, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y + 10, X + 100, Y + 90);
            S->Edges().MoveTo(X, Y + 10);
            S->Edges().MakeRoundRect(100, 80, 25, 25);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Purple));
            Place(S);
            Checks.Add("rounded rectangle, centre", X + 50, Y + 50, Purple);
            Checks.Add("rounded rectangle, along its top", X + 50, Y + 13, Purple);
            Checks.Add("rounded rectangle, along its left", X + 3, Y + 50, Purple);
            Checks.Add("rounded rectangle, cut-off corner", X + 4, Y + 14, Background);
            Checks.Add("rounded rectangle, cut-off corner bottom right", X + 96, Y + 86, Background);
        }
        {  // A closed arc of three quarters, clockwise from 0 degrees: its chord cuts the top right off.
            const auto [X, Y] = Box(2, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X + 5, Y + 5, X + 95, Y + 95);
            S->Edges().MakeArc(X + 50, Y + 50, 45, 45, 0, 270, true, true);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Teal));
            Place(S);
            Checks.Add("arc, centre", X + 50, Y + 50, Teal);
            Checks.Add("arc, bottom left", X + 20, Y + 80, Teal);
            Checks.Add("arc, inside its chord", X + 63, Y + 37, Teal);
            Checks.Add("arc, beyond its chord", X + 80, Y + 20, Background);
        }
        {  // A pie with its mouth to the right (clockwise from 45 to 315 degrees).
            const auto [X, Y] = Box(3, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X + 5, Y + 5, X + 95, Y + 95);
            S->Edges().MoveTo(X + 50, Y + 50);
            S->Edges().MakePie(45, 45, 45, 315, true);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Yellow));
            Place(S);
            Checks.Add("pie, left", X + 20, Y + 50, Yellow);
            Checks.Add("pie, below", X + 50, Y + 80, Yellow);
            Checks.Add("pie, above", X + 50, Y + 20, Yellow);
            Checks.Add("pie, its mouth", X + 80, Y + 50, Background);
        }
        {  // A quarter pie counter-clockwise from 0 to 90 degrees: the top right quarter.
            const auto [X, Y] = Box(4, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X + 5, Y + 5, X + 95, Y + 95);
            S->Edges().MoveTo(X + 50, Y + 50);
            S->Edges().MakePie(45, 45, 0, 90, false);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Red));
            Place(S);
            Checks.Add("counter-clockwise pie, top right", X + 70, Y + 30, Red);
            Checks.Add("counter-clockwise pie, bottom right", X + 70, Y + 70, Background);
            Checks.Add("counter-clockwise pie, top left", X + 30, Y + 30, Background);
        }
        {  // A polybezier: a cubic arch from its first point, then two points left over, joined by straight
           // edges, and the closing edge.
            const auto [X, Y] = Box(0, 2);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 90);
            const TFlashPointF Points[] = {{X + 10.0, Y + 50.0}, {X + 10.0, Y + 0.0},  {X + 90.0, Y + 0.0},
                                           {X + 90.0, Y + 50.0}, {X + 70.0, Y + 90.0}, {X + 30.0, Y + 90.0}};
            S->Edges().MakePolyBezier(Points, 6);
            S->Edges().CloseShape();
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Teal));
            Place(S);
            // The arch peaks at y = 12.5.
            Checks.Add("polybezier, under its arch", X + 50, Y + 17, Teal);
            Checks.Add("polybezier, above its arch", X + 50, Y + 7, Background);
            Checks.Add("polybezier, its straight bottom", X + 50, Y + 86, Teal);
            Checks.Add("polybezier, beside its bottom", X + 15, Y + 85, Background);
        }
        {  // Lines of the movie with a line style.
            const auto [X, Y] = Box(1, 2);
            TFlashShape* S = M.AddLine(X, Y + 20, X + 100, Y + 20);
            S->AddLineStyle(6, RGB(DarkGreen));
            Place(S);
            TFlashShape* D = M.AddLine(X, Y + 40, X + 100, Y + 100);
            D->AddLineStyle(3, RGB(Blue));
            Place(D);
            Checks.Add("line, on it", X + 50, Y + 20, DarkGreen, 16);
            Checks.Add("line, beside it", X + 50, Y + 30, Background);
            Checks.Add("slanted line, on it", X + 50, Y + 70, Blue, 40);
            Checks.Add("slanted line, beside it", X + 50, Y + 80, Background);
        }
        {  // A cubic curve of the movie, an S stroked without fill.
            const auto [X, Y] = Box(2, 2);
            const TPoint P0{X, Y + 100}, P1{X, Y}, P2{X + 100, Y + 100}, P3{X + 100, Y};
            TFlashShape* S = M.AddCubicBezier(P0, P1, P2, P3);
            S->AddLineStyle(4, RGB(Brown));
            Place(S);
            auto At = [&](double T, int TPoint::*Axis) {
                const double U = 1 - T;
                return U * U * U * (P0.*Axis) + 3 * U * U * T * (P1.*Axis) + 3 * U * T * T * (P2.*Axis) +
                       T * T * T * (P3.*Axis);
            };
            for (double T : {0.25, 0.5, 0.75})
                Checks.Add("cubic stroke at t = " + std::to_string(T).substr(0, 4), At(T, &TPoint::X),
                           At(T, &TPoint::Y), Brown, 40);
            Checks.Add("cubic stroke, its control polygon", X + 2, Y + 50, Background);
        }
        {  // A filled rectangle with a dashed outline whose gaps have their own colour: 20 pixels drawn, 10
           // in the gap colour, from the top left corner clockwise.
            const auto [X, Y] = Box(3, 2);
            TFlashShape* S = M.AddRectangle(X, Y + 10, X + 100, Y + 90);
            S->AddSolidFill(RGB(Yellow));
            S->AddLineStyle(6, RGB(Black));
            S->DashPattern() = {20, 10};
            S->GapColor() = RGBA(Magenta);
            Place(S);
            Checks.Add("dashed rectangle, inside", X + 50, Y + 50, Yellow);
            Checks.Add("dashed rectangle, first dash", X + 10, Y + 10, Black, 16);
            Checks.Add("dashed rectangle, first gap", X + 25, Y + 10, Magenta, 16);
            Checks.Add("dashed rectangle, second dash", X + 40, Y + 10, Black, 16);
            Checks.Add("dashed rectangle, third gap", X + 85, Y + 10, Magenta, 16);
            // Along the right side the pattern goes on: 90..110 drawn, 110..120 gap, 120..140 drawn.
            Checks.Add("dashed rectangle, gap on the right side", X + 100, Y + 25, Magenta, 16);
            Checks.Add("dashed rectangle, dash on the right side", X + 100, Y + 40, Black, 16);
            Checks.Add("below the dashed rectangle", X + 50, Y + 97, Background);
        }
        {  // A circle with a dashed outline and no fill: 10 pixels drawn, 10 left out, clockwise from its
           // rightmost point.
            const auto [X, Y] = Box(4, 2);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 100);
            S->Edges().MoveTo(X, Y);
            S->Edges().MakeEllipse(100, 100);
            S->Edges().EndShape();
            S->AddLineStyle(4, RGB(Red));
            S->DashPattern() = {10, 10};
            Place(S);
            auto On = [&](double Along) {
                return TPoint{int(std::lround(X + 50 + 50 * std::cos(Along / 50))),
                              int(std::lround(Y + 50 + 50 * std::sin(Along / 50)))};
            };
            for (double Along : {5.0, 25.0, 45.0}) {
                const TPoint P = On(Along);
                Checks.Add("dashed circle, dash at " + std::to_string(int(Along)), P.X, P.Y, Red, 40);
            }
            for (double Along : {15.0, 35.0}) {
                const TPoint P = On(Along);
                Checks.Add("dashed circle, gap at " + std::to_string(int(Along)), P.X, P.Y, Background, 16);
            }
            Checks.Add("dashed circle, inside", X + 50, Y + 50, Background);
        }
        TFlashImage* Image = BlockImage(M);
        {  // The picture at twice its own size.
            const auto [X, Y] = Box(0, 3);
            TFlashShape* S = M.AddRectangle(X, Y, X + 64, Y + 64);
            S->SetImageFill(*Image, 0, 2, 2);
            Place(S);
            for (int K = 0; K < 4; ++K)
                Checks.Add("bitmap at twice its size, block " + std::to_string(K), X + 16 + 32 * (K & 1),
                           Y + 16 + 32 * (K >> 1), Blocks[K]);
            Checks.Add("beside the bitmap", X + 80, Y + 32, Background);
        }
        {  // The picture stretched to 100 x 60.
            const auto [X, Y] = Box(1, 3);
            TFlashShape* S = M.AddRectangle(X, Y + 20, X + 100, Y + 80);
            S->SetImageFill(*Image, 1);
            Place(S);
            for (int K = 0; K < 4; ++K)
                Checks.Add("stretched bitmap, block " + std::to_string(K), X + 25 + 50 * (K & 1),
                           Y + 35 + 30 * (K >> 1), Blocks[K]);
            Checks.Add("above the stretched bitmap", X + 50, Y + 10, Background);
        }
        {  // The picture tiled over 100 x 100.
            const auto [X, Y] = Box(2, 3);
            TFlashShape* S = M.AddRectangle(X, Y, X + 100, Y + 100);
            S->SetImageFill(*Image, 2);
            Place(S);
            for (auto [DX, DY] : {std::pair{8, 8}, {40, 8}, {56, 8}, {72, 72}, {88, 88}, {8, 88}})
                Checks.Add("tiled bitmap at " + std::to_string(DX) + "," + std::to_string(DY), X + DX, Y + DY,
                           BlockAt(DX % 32, DY % 32));
        }
        {  // A horizontal linear gradient of three colours.
            const auto [X, Y] = Box(3, 3);
            TFlashShape* S = M.AddRectangle(X, Y + 20, X + 100, Y + 80);
            S->AddLinearGradient({RGBA(Red), RGBA(Green), RGBA(Blue)});
            Place(S);
            // Stops at 0, 128 and 255 of the 256 ratios across the width.
            auto Expected = [&](double F) {
                const double R = F * 255;
                return R <= 128 ? Mix(Red, Green, R / 128) : Mix(Green, Blue, (R - 128) / 127);
            };
            for (double F : {0.1, 0.3, 0.5, 0.7, 0.9})
                Checks.Add("linear gradient at " + std::to_string(int(F * 100)) + "%", X + F * 100, Y + 50,
                           Expected(F), 16);
        }
        {  // A linear gradient turned by 90 degrees (counter-clockwise), from opaque to clear: opaque at the
           // bottom.
            const auto [X, Y] = Box(4, 3);
            TFlashShape* S = M.AddRectangle(X, Y, X + 100, Y + 100);
            S->AddLinearGradient({RGBA(Blue, 255), RGBA(Blue, 0)}, 90);
            Place(S);
            for (double F : {0.1, 0.5, 0.9})
                Checks.Add("turned gradient with alpha at " + std::to_string(int(F * 100)) + "% height",
                           X + 50, Y + F * 100, Mix(Background, Blue, F), 16);
        }
        {  // A filled circle with a dashed outline that leaves its gaps out: the fill stays whole.
            const auto [X, Y] = Box(5, 0);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 100);
            S->Edges().MoveTo(X, Y);
            S->Edges().MakeEllipse(100, 100);
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Green));
            S->AddLineStyle(6, RGB(Black));
            S->DashPattern() = {10, 10};
            Place(S);
            auto At = [&](double Along, double Radius) {
                return TPoint{int(std::lround(X + 50 + Radius * std::cos(Along / 50))),
                              int(std::lround(Y + 50 + Radius * std::sin(Along / 50)))};
            };
            const TPoint Dash = At(25, 50), GapInside = At(15, 45), GapOutside = At(15, 55);
            Checks.Add("dashed filled circle, a dash", Dash.X, Dash.Y, Black, 40);
            Checks.Add("dashed filled circle, fill inside a gap", GapInside.X, GapInside.Y, Green, 16);
            Checks.Add("dashed filled circle, outside a gap", GapOutside.X, GapOutside.Y, Background, 16);
            Checks.Add("dashed filled circle, centre", X + 50, Y + 50, Green);
        }
        {  // A square drawn counter-clockwise, filled on its left side as its orientation tells, under a
           // half-transparent circle.
            const auto [X, Y] = Box(5, 1);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 70, Y + 70);
            S->Edges().MoveTo(X, Y);
            S->Edges().LineDelta(0, 70);
            S->Edges().LineDelta(70, 0);
            S->Edges().LineDelta(0, -70);
            S->Edges().CloseShape();
            S->Edges().EndShape();
            S->AddSolidFill(RGB(Blue));
            if (!S->Edges().IsClockwise()) {
                S->SetFillStyle1(0);
                S->SetFillStyle0(1);
            }
            Place(S);
            TFlashShape* Over = M.AddEllipse(X + 30, Y + 30, X + 100, Y + 100);
            Over->AddSolidFill(RGBA(Red, 128));
            Place(Over);
            Checks.Add("counter-clockwise square", X + 15, Y + 15, Blue);
            Checks.Add("half-transparent circle over the square", X + 60, Y + 60, Mix(Blue, Red, 128 / 255.0),
                       12);
            Checks.Add("half-transparent circle over the background", X + 90, Y + 65,
                       Mix(Background, Red, 128 / 255.0), 12);
            Checks.Add("beside the square and the circle", X + 90, Y + 10, Background);
        }
        {  // A ring: a circle with a second circle inside it, whose style change makes the outside of the
           // inner circle (its left, as it runs clockwise) the fill.
            const auto [X, Y] = Box(5, 2);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 100);
            S->AddSolidFill(RGB(Purple));
            S->Edges().MoveTo(X, Y);
            S->Edges().MakeEllipse(100, 100);
            S->Edges().MoveTo(X + 25, Y + 25);
            S->Edges().MakeEllipse(50, 50);
            S->Edges().EndShape();
            S->UseLastStyleChange = true;
            S->SetFillStyle0(1);
            S->SetFillStyle1(0);
            Place(S);
            Checks.Add("ring", X + 12, Y + 50, Purple);
            Checks.Add("ring, below its hole", X + 50, Y + 88, Purple);
            Checks.Add("ring, its hole", X + 50, Y + 50, Background);
            Checks.Add("ring, its hole off centre", X + 60, Y + 40, Background);
        }
        {  // A staircase of many short edges, folded into longer ones where they run on in one direction.
            const auto [X, Y] = Box(5, 3);
            TFlashShape* S = M.AddShape();
            S->SetBounds(X, Y, X + 100, Y + 100);
            TFlashEdges& E = S->Edges();
            E.MergeEdges = true;
            E.MoveTo(X, Y + 100);
            for (int Step = 0; Step < 4; ++Step) {
                for (int K = 0; K < 5; ++K) E.LineDelta(0, -5);
                for (int K = 0; K < 5; ++K) E.LineDelta(5, 0);
            }
            for (int K = 0; K < 20; ++K) E.LineDelta(0, 5);
            E.CloseShape();
            E.EndShape();
            S->AddSolidFill(RGB(Brown));
            Place(S);
            // Four steps of 25 x 25 from the bottom left corner up to the right.
            Checks.Add("staircase, lowest step", X + 10, Y + 90, Brown);
            Checks.Add("staircase, highest step", X + 90, Y + 10, Brown);
            Checks.Add("staircase, above its lowest step", X + 10, Y + 60, Background);
            Checks.Add("staircase, above its second step", X + 40, Y + 35, Background);
        }
        M.ShowFrame();
        M.BuildBody();

        const std::filesystem::path Folder = argv[1];
        std::filesystem::create_directories(Folder);
        M.SaveToFile((Folder / "shapes.swf").string());
        std::ofstream Json(Folder / "shapes.json");
        Json << "{\"width\":" << M.Width() << ",\"height\":" << M.Height()
             << ",\"version\":" << int(M.Version()) << ",\"points\":" << Checks.Json() << "}\n";
        std::cout << (Folder / "shapes.swf").string() << "\n";
        return Json ? 0 : 1;
    } catch (const std::exception& E) {
        std::cerr << "e2e_shapes: " << E.what() << "\n";
        return 1;
    }
}
