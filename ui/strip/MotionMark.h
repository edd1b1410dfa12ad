// The mark a photo tile carries when its photo moves: a small frame with an arrow leaving it, white on a dark
// badge in the top-right corner of the picture, readable on light and dark photos alike.
#pragma once

#include <QRect>

class QPainter;

namespace tiles {
inline constexpr int MotionMarkSize = 16;
}

// Where the mark goes on a tile whose picture box is Picture.
QRect MotionMarkRect(const QRect& Picture);
void PaintMotionMark(QPainter& Painter, const QRect& Place);
