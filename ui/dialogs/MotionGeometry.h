// The arithmetic of the motion editor, apart from any widget: frames dragged and resized by the pointer
// (always left square in thousandths of the area, at least a tenth of it and inside it), the frame shown at a
// moment of the motion, and the matrix that puts that frame of the slide onto the stage, as the movie does.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>
#include <cstdint>

#include "Motion.h"

namespace motionedit {

inline constexpr int32_t Whole = 1000;   // the area, in thousandths of itself
inline constexpr int32_t MinSize = 100;  // the deepest zoom: ten times

// Which edges of a frame follow the pointer; a corner is two of them, a move all four.
enum TGrip : uint8_t { gNone = 0, gLeft = 1, gTop = 2, gRight = 4, gBottom = 8, gMove = 15 };

// A frame with real numbers, as the motion passes through it.
struct TFrameF {
    double Left = 0, Top = 0, Width = Whole, Height = Whole;
    bool operator==(const TFrameF&) const = default;
};

// Frames given to these are first made valid (NearestValidFrame), and what they return is valid.
// The frame shifted by (Dx, Dy) thousandths, stopped at the area's edges.
TMotionFrame Moved(const TMotionFrame& Frame, int32_t Dx, int32_t Dy);
// The frame with the corner Grip (two edges) dragged to Point (thousandths): the opposite corner stays, the
// side follows the farther of the pointer's two distances from it, within MinSize and the area.
TMotionFrame Resized(const TMotionFrame& Frame, int Grip, QPoint Point);
// The frame a drag from Anchor to Point draws: the smallest square frame holding both, kept valid.
TMotionFrame Drawn(QPoint Anchor, QPoint Point);

// The frame at Fraction (0 to 1) of the motion: its easing applied, no rounding.
TFrameF FrameAt(const TMotion& Motion, double Fraction);
TFrameF ToFrameF(const TMotionFrame& Frame);

// Slide pixels to stage pixels for Frame: scaled by Whole / Frame.Width about Area, so that the frame's
// rectangle lands on the area's.
QTransform MotionMatrix(const QRectF& Area, const TFrameF& Frame);
// A frame's rectangle in the slide's pixels.
QRectF FrameRect(const QRectF& Area, const TFrameF& Frame);
// What the stage shows of Slide (a picture of the stage's size) at Frame.
QImage StageView(const QImage& Slide, const QRectF& Area, const TFrameF& Frame);

}  // namespace motionedit
