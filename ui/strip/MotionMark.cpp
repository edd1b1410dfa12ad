/*
 * Places and draws the motion badge. MotionMarkRect picks a square of tiles::MotionMarkSize set 2
 * pixels inside the picture's top-right corner. PaintMotionMark draws the badge on a 16-by-16 grid
 * that is scaled to whatever rectangle it is given.
 */
#include "MotionMark.h"

#include <QPainter>
#include <QPainterPath>

QRect MotionMarkRect(const QRect& Picture) {
    constexpr int Inset = 2;
    // right() + 1 is the first x past the box. For a picture spanning x 2 to 125, the mark starts
    // at 126 - 2 - 16 = 108 and ends at 123, 2 pixels inside the edge.
    return {Picture.right() + 1 - Inset - tiles::MotionMarkSize, Picture.top() + Inset, tiles::MotionMarkSize,
            tiles::MotionMarkSize};
}

void PaintMotionMark(QPainter& Painter, const QRect& Place) {
    // Saving and restoring keeps the translate, scale, pen and brush set below from leaking into
    // the rest of the tile's painting.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.translate(Place.topLeft());
    // The scale makes the 16-unit coordinates below fill Place whatever its size; at the usual 16
    // pixels it is 1.
    Painter.scale(Place.width() / 16.0, Place.height() / 16.0);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor(0x20, 0x20, 0x20, 0xD0));
    Painter.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
    // the part shown first, and the way the view goes from it
    QPen Line(Qt::white, 1.4);
    Line.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(Line);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(QRectF(3, 8, 5, 5));
    Painter.drawLine(QPointF(7.5, 8.5), QPointF(12.5, 3.5));
    QPainterPath Head;
    Head.moveTo(13.5, 2.5);
    Head.lineTo(13.5, 7);
    Head.lineTo(9, 2.5);
    Head.closeSubpath();
    // The arrowhead is filled with no outline, so its tip stays sharp.
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Qt::white);
    Painter.drawPath(Head);
    Painter.restore();
}
