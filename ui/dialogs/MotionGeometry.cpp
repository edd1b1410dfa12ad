/*
 * Works the motion editor's frames in thousandths of the area: Moved shifts and clamps a frame,
 * Resized keeps the opposite corner and fits a square side between MinSize and the room left, and
 * Drawn seeds the smallest frame at the press and hands it to Resized. FrameAt blends start and
 * end for playback; MotionMatrix and FrameRect turn a frame into pixels, and StageView paints a
 * slide through that matrix.
 */
#include "MotionGeometry.h"

#include <QPainter>
#include <algorithm>

#include "MotionPresets.h"

namespace motionedit {

namespace {

// The sum is made in 64 bits so Left + Dx cannot overflow before clamping.
int32_t Clamped(int64_t Value, int64_t Low, int64_t High) {
    return static_cast<int32_t>(std::clamp(Value, Low, High));
}

}  // namespace

TMotionFrame Moved(const TMotionFrame& Frame, int32_t Dx, int32_t Dy) {
    TMotionFrame F = NearestValidFrame(Frame);
    // Left stays in [0, Whole − Width]; e.g. Left 895, Width 100, Dx 10 gives 905, clamped to 900.
    F.Left = Clamped(int64_t{F.Left} + Dx, 0, Whole - F.Width);
    F.Top = Clamped(int64_t{F.Top} + Dy, 0, Whole - F.Height);
    return F;
}

TMotionFrame Resized(const TMotionFrame& Frame, int Grip, QPoint Point) {
    const TMotionFrame F = NearestValidFrame(Frame);
    const bool FromLeft = Grip & gLeft, FromTop = Grip & gTop;
    // the corner that stays, and how far the pointer is from it towards the dragged corner
    const int64_t AnchorX = FromLeft ? F.Left + F.Width : F.Left;
    const int64_t AnchorY = FromTop ? F.Top + F.Height : F.Top;
    const int64_t ReachX = FromLeft ? AnchorX - Point.x() : Point.x() - AnchorX;
    const int64_t ReachY = FromTop ? AnchorY - Point.y() : Point.y() - AnchorY;
    // Room is the distance from the anchor to the edge the dragged corner heads for; the smaller
    // of the two keeps the square inside. E.g. Left 200, Top 200, Width 300, grip gRight|gBottom,
    // pointer (600, 450): reaches 400 and 250, room 800 both, side 400.
    const int64_t RoomX = FromLeft ? AnchorX : Whole - AnchorX;
    const int64_t RoomY = FromTop ? AnchorY : Whole - AnchorY;
    const int32_t Side = Clamped(std::max(ReachX, ReachY), MinSize, std::min(RoomX, RoomY));
    TMotionFrame R;
    R.Width = R.Height = Side;
    R.Left = static_cast<int32_t>(FromLeft ? AnchorX - Side : AnchorX);
    R.Top = static_cast<int32_t>(FromTop ? AnchorY - Side : AnchorY);
    return R;
}

TMotionFrame Drawn(QPoint Anchor, QPoint Point) {
    // The pointer's side of the anchor on each axis picks the corner to drag.
    const int Grip = (Point.x() < Anchor.x() ? gLeft : gRight) | (Point.y() < Anchor.y() ? gTop : gBottom);
    // the smallest frame at the anchor, with room for it on the side the pointer went
    TMotionFrame Seed;
    Seed.Width = Seed.Height = MinSize;
    // The anchor is moved in just enough for a MinSize square to fit on the pointer's side.
    const int32_t X = Clamped(Anchor.x(), Grip & gLeft ? MinSize : 0, Grip & gLeft ? Whole : Whole - MinSize);
    const int32_t Y = Clamped(Anchor.y(), Grip & gTop ? MinSize : 0, Grip & gTop ? Whole : Whole - MinSize);
    Seed.Left = Grip & gLeft ? X - MinSize : X;
    Seed.Top = Grip & gTop ? Y - MinSize : Y;
    return Resized(Seed, Grip, Point);
}

TFrameF ToFrameF(const TMotionFrame& Frame) {
    return {double(Frame.Left), double(Frame.Top), double(Frame.Width), double(Frame.Height)};
}

TFrameF FrameAt(const TMotion& Motion, double Fraction) {
    const double F = std::clamp(Fraction, 0.0, 1.0);
    // Ease in and out is 3F² − 2F³: 0.5 stays 0.5, 0.25 becomes 0.15625.
    const double G = Motion.Easing == TMotionEasing::Linear ? F : F * F * (3 - 2 * F);
    const TFrameF A = ToFrameF(Motion.Start), B = ToFrameF(Motion.End);
    const auto Between = [G](double From, double To) { return From + (To - From) * G; };
    return {Between(A.Left, B.Left), Between(A.Top, B.Top), Between(A.Width, B.Width),
            Between(A.Height, B.Height)};
}

QTransform MotionMatrix(const QRectF& Area, const TFrameF& Frame) {
    // A frame of no width gives the identity rather than dividing by zero.
    if (Frame.Width <= 0) return {};
    // E.g. a frame 500 thousandths wide zooms by 2; its top-left (X, Y) in pixels is moved onto
    // the area's top-left.
    const double S = Whole / Frame.Width;
    const double X = Area.x() + Frame.Left * Area.width() / Whole;
    const double Y = Area.y() + Frame.Top * Area.height() / Whole;
    // x' = AX + (x - X) * s, y' = AY + (y - Y) * s
    return QTransform(S, 0, 0, S, Area.x() - X * S, Area.y() - Y * S);
}

QRectF FrameRect(const QRectF& Area, const TFrameF& Frame) {
    return {Area.x() + Frame.Left * Area.width() / Whole, Area.y() + Frame.Top * Area.height() / Whole,
            Frame.Width * Area.width() / Whole, Frame.Height * Area.height() / Whole};
}

QImage StageView(const QImage& Slide, const QRectF& Area, const TFrameF& Frame) {
    QImage Stage(Slide.size(), QImage::Format_RGB32);
    Stage.fill(Qt::black);
    QPainter Painter(&Stage);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.setTransform(MotionMatrix(Area, Frame));
    Painter.drawImage(0, 0, Slide);
    return Stage;
}

}  // namespace motionedit
