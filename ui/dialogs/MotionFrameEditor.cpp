/*
 * Draws the working copy scaled into the widget, the dashed area the photo covers, and the two
 * motion frames over it. Mouse drags and arrow keys become new frames through Moved, Resized and
 * Drawn. CopyOnScreen, AreaOnScreen and ToThousandths turn widget points into thousandths of the
 * area, so every edit works in the units the motion stores. A press records its point and the
 * frame as it was, and each later move rebuilds the frame from that start rather than from the
 * last move. While View_ holds a frame, painting shows the stage's view instead and presses and
 * keys leave the frames alone.
 */
#include "MotionFrameEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "MotionPresets.h"

using namespace motionedit;

namespace {

// Keeps grips drawn on a frame at the copy's edge inside the widget; CopyOnScreen takes this off
// every side.
constexpr int Margin = 6;    // room around the copy for the corner grips
// In screen pixels, per axis, so each corner answers to a square about 13 pixels wide whatever the
// zoom.
constexpr double Reach = 6;  // how near a corner a press takes it
constexpr int GripSize = 7;
// 10 thousandths is a hundredth of the area per key press.
constexpr int32_t Nudge = 10;  // thousandths an arrow key moves a frame; with Shift 1

// A grip's corner in thousandths of the area.
QPoint CornerOf(const TMotionFrame& F, int Grip) {
    // The gLeft bit picks the left edge and otherwise the right; e.g. gRight|gBottom on Left 100,
    // Top 50, Width 300, Height 300 gives (400, 350).
    return {Grip & gLeft ? F.Left : F.Left + F.Width, Grip & gTop ? F.Top : F.Top + F.Height};
}

QPointF CornerOf(const QRectF& R, int Grip) {
    return {Grip & gLeft ? R.left() : R.right(), Grip & gTop ? R.top() : R.bottom()};
}

// HitAt takes the first corner in reach in this order, which matters when a frame is so small on
// screen that its corners overlap.
const int Corners[] = {gLeft | gTop, gRight | gTop, gLeft | gBottom, gRight | gBottom};

}  // namespace

TMotionFrameEditor::TMotionFrameEditor(QWidget* Parent) : QWidget(Parent) {
    setObjectName("motionEditor");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(160, 120);
}

QColor TMotionFrameEditor::Colour(TWhich Which) {
    return Which == TWhich::Start ? QColor(0x00, 0xC8, 0x53) : QColor(0xFF, 0x6D, 0x00);
}

// An empty Copy falls back to 640×480 so AreaOnScreen never divides by zero; an empty Area means
// the photo covers the whole copy.
void TMotionFrameEditor::SetPicture(const QImage& Picture, QSize Copy, const QRect& Area) {
    Picture_ = Picture;
    Copy_ = Copy.isEmpty() ? QSize(640, 480) : Copy;
    Area_ = Area.isEmpty() ? QRect(QPoint(), Copy_) : Area;
    update();
}

void TMotionFrameEditor::SetMotion(const TMotion& Motion) {
    Motion_ = Motion;
    if (Motion_.Moves) {
        // a damaged file's frames are shown, and then stored, as the nearest valid ones
        Motion_.Start = NearestValidFrame(Motion_.Start);
        Motion_.End = NearestValidFrame(Motion_.End);
    }
    update();
}

void TMotionFrameEditor::Select(TWhich Which) {
    Selected_ = Which;
    update();
}

void TMotionFrameEditor::ShowView(const std::optional<TFrameF>& Frame) {
    View_ = Frame;
    update();
}

// Fits Copy_ into the widget less Margin on each side, keeping its shape, and centres it; e.g. a
// 360×220 widget leaves 348×208, a 640×480 copy becomes about 277.3×208 at x ≈ 41.3.
QRectF TMotionFrameEditor::CopyOnScreen() const {
    const QRectF Room = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    const QSizeF Fitted = QSizeF(Copy_).scaled(Room.size(), Qt::KeepAspectRatio);
    return {Room.x() + (Room.width() - Fitted.width()) / 2, Room.y() + (Room.height() - Fitted.height()) / 2,
            Fitted.width(), Fitted.height()};
}

QRectF TMotionFrameEditor::AreaOnScreen() const {
    const QRectF Copy = CopyOnScreen();
    // Screen pixels per copy pixel; with the shape kept the two agree but for rounding.
    const double Sx = Copy.width() / Copy_.width(), Sy = Copy.height() / Copy_.height();
    return {Copy.x() + Area_.x() * Sx, Copy.y() + Area_.y() * Sy, Area_.width() * Sx, Area_.height() * Sy};
}

QRectF TMotionFrameEditor::FrameOnScreen(TWhich Which) const {
    return FrameRect(AreaOnScreen(), ToFrameF(Frame(Which)));
}

// Measured from the area's top-left and scaled by Whole over its size; e.g. area at x 50 and 200
// wide, point x 150 gives 500. Points outside give values below 0 or above 1000, which the
// geometry functions clamp.
QPoint TMotionFrameEditor::ToThousandths(QPointF Point) const {
    const QRectF Area = AreaOnScreen();
    return {static_cast<int>(std::lround((Point.x() - Area.x()) * Whole / Area.width())),
            static_cast<int>(std::lround((Point.y() - Area.y()) * Whole / Area.height()))};
}

TMotionFrameEditor::THit TMotionFrameEditor::HitAt(QPointF Point) const {
    // A still photo shows no frames, so nothing under the pointer can be taken.
    if (!Motion_.Moves) return {};
    const TWhich Other = Selected_ == TWhich::Start ? TWhich::End : TWhich::Start;
    // All corners are tried before any interior, so a press on a frame's corner resizes instead of
    // moving it.
    for (const TWhich Which : {Selected_, Other})
        for (const int Grip : Corners) {
            const QPointF Corner = CornerOf(FrameOnScreen(Which), Grip);
            if (std::abs(Point.x() - Corner.x()) <= Reach && std::abs(Point.y() - Corner.y()) <= Reach)
                return {Which, Grip};
        }
    // inside both: the smaller one, which the larger would otherwise hide
    const bool InStart = FrameOnScreen(TWhich::Start).contains(Point);
    const bool InEnd = FrameOnScreen(TWhich::End).contains(Point);
    if (InStart && InEnd) {
        // Widths alone decide; on a tie the selected frame wins, so a press inside two equal
        // frames keeps the one already chosen.
        const int32_t S = Motion_.Start.Width, E = Motion_.End.Width;
        return {S < E || (S == E && Selected_ == TWhich::Start) ? TWhich::Start : TWhich::End, gMove};
    }
    if (InStart) return {TWhich::Start, gMove};
    if (InEnd) return {TWhich::End, gMove};
    return {};
}

void TMotionFrameEditor::Change(TWhich Which, const TMotionFrame& F) {
    // Moves that round to the same thousandths, or a frame already stopped at the edge, emit
    // nothing.
    if (Frame(Which) == F) return;
    Frame(Which) = F;
    update();
    emit MotionEdited();
}

// ---- the mouse and the keys ----

void TMotionFrameEditor::mousePressEvent(QMouseEvent* Event) {
    // A press while the stage's view is shown starts nothing.
    if (Event->button() != Qt::LeftButton || View_) return;
    const QPointF At = Event->position();
    PressAt_ = ToThousandths(At);
    PressPoint_ = At;
    Pressed_ = true;
    // On a still photo the press may begin a drawing; mouseMoveEvent decides once the pointer has
    // gone far enough.
    Drawing_ = !Motion_.Moves;
    if (Drawing_) return;
    Drag_ = HitAt(At);
    // A press outside both frames leaves Drag_ at gNone, so the moves that follow change nothing.
    if (Drag_.Grip == gNone) return;
    Select(Drag_.Which);
    // The frame at the press is the base for every move of this drag. Offset example: corner at
    // (400, 400), press at (396, 403) gives (4, −3), added to each later pointer point.
    DragStart_ = Frame(Drag_.Which);
    // a corner taken a little beside it does not jump to the pointer
    Offset_ = Drag_.Grip == gMove ? QPoint() : CornerOf(DragStart_, Drag_.Grip) - PressAt_;
}

void TMotionFrameEditor::mouseMoveEvent(QMouseEvent* Event) {
    const QPointF At = Event->position();
    if (!Pressed_) {
        static const Qt::CursorShape Shapes[] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor};
        const THit Hit = HitAt(At);
        if (Hit.Grip == gNone || View_)
            unsetCursor();
        else if (Hit.Grip == gMove)
            setCursor(Qt::SizeAllCursor);
        else
            setCursor(Shapes[Hit.Grip == (gLeft | gTop) || Hit.Grip == (gRight | gBottom) ? 0 : 1]);
        return;
    }
    const QPoint Point = ToThousandths(At);
    if (Drawing_) {
        // The first move past the system drag distance turns the still photo into a moving one:
        // Start is reset to TMotionFrame's default and End drawn from the press.
        if (!Motion_.Moves) {
            // a click is no drawing
            if ((At - PressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
            Motion_.Moves = true;
            Motion_.Start = {};
            Motion_.End = Drawn(PressAt_, Point);
            Select(TWhich::End);
            emit MotionEdited();
            return;
        }
        // Later moves redraw End from the same press point, so the drawing follows the pointer
        // back and forth.
        Change(TWhich::End, Drawn(PressAt_, Point));
        return;
    }
    // A move adds the pointer's shift since the press to DragStart_; a resize hands Resized the
    // pointer plus Offset_.
    if (Drag_.Grip == gMove)
        Change(Drag_.Which, Moved(DragStart_, Point.x() - PressAt_.x(), Point.y() - PressAt_.y()));
    else if (Drag_.Grip != gNone)
        Change(Drag_.Which, Resized(DragStart_, Drag_.Grip, Point + Offset_));
}

void TMotionFrameEditor::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    // Clears the drag; the cursor is set again on the next hover move.
    Pressed_ = Drawing_ = false;
    Drag_ = {};
}

void TMotionFrameEditor::keyPressEvent(QKeyEvent* Event) {
    // With no frames, or while the view is shown, keys go to QWidget so focus moving and shortcuts
    // still work.
    if (!Motion_.Moves || View_) return QWidget::keyPressEvent(Event);
    // Shift moves by one thousandth for fine placing, otherwise by Nudge.
    const int32_t Step = Event->modifiers() & Qt::ShiftModifier ? 1 : Nudge;
    int32_t Dx = 0, Dy = 0;
    switch (Event->key()) {
        case Qt::Key_Left:
            Dx = -Step;
            break;
        case Qt::Key_Right:
            Dx = Step;
            break;
        case Qt::Key_Up:
            Dy = -Step;
            break;
        case Qt::Key_Down:
            Dy = Step;
            break;
        case Qt::Key_Space:
            // Space swaps which frame the arrows move.
            Select(Selected_ == TWhich::Start ? TWhich::End : TWhich::Start);
            return;
        default:
            return QWidget::keyPressEvent(Event);
    }
    // Moved stops the frame at the area's edge, and Change then emits nothing if it did not move.
    Change(Selected_, Moved(Frame(Selected_), Dx, Dy));
}

// ---- painting ----

void TMotionFrameEditor::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), palette().color(QPalette::Dark));
    // The stage's view takes the whole widget; no frames or area are drawn over it.
    if (View_) return PaintView(Painter);
    const QRectF Copy = CopyOnScreen();
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without a picture the copy is still shown, in black, so the frames have a place.
    if (Picture_.isNull())
        Painter.fillRect(Copy, Qt::black);
    else
        Painter.drawImage(Copy, Picture_);
    Painter.setRenderHint(QPainter::Antialiasing);
    // the area the frames live in
    Painter.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DashLine));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(AreaOnScreen());
    // A still photo shows only the area.
    if (!Motion_.Moves) return;
    // the selected frame on top
    const TWhich Other = Selected_ == TWhich::Start ? TWhich::End : TWhich::Start;
    // The other frame is painted first so the selected one lies on top.
    PaintFrame(Painter, Other);
    PaintFrame(Painter, Selected_);
}

void TMotionFrameEditor::PaintFrame(QPainter& Painter, TWhich Which) const {
    const QColor Colour = TMotionFrameEditor::Colour(Which);
    const bool Chosen = Which == Selected_;
    const QRectF R = FrameOnScreen(Which);
    Painter.setBrush(Qt::NoBrush);
    // A wider dark pen under the 2-pixel coloured one keeps the edge visible over light and dark
    // pictures; the selected frame's is wider.
    Painter.setPen(QPen(QColor(0, 0, 0, 120), Chosen ? 4 : 3));
    Painter.drawRect(R);
    Painter.setPen(QPen(Colour, 2));
    Painter.drawRect(R);
    if (Chosen) {
        Painter.setPen(QPen(Qt::black, 1));
        Painter.setBrush(Colour);
        for (const int Grip : Corners) {
            const QPointF C = CornerOf(R, Grip);
            // Grip squares are centred on the corners HitAt answers to.
            Painter.drawRect(QRectF(C.x() - GripSize / 2.0, C.y() - GripSize / 2.0, GripSize, GripSize));
        }
    }
    // the labels sit in opposite corners, so that they stay apart when the frames are alike
    QFont Font = font();
    Font.setBold(true);
    Font.setPixelSize(11);
    Painter.setFont(Font);
    const QString Label = Which == TWhich::Start ? tr("Start") : tr("End");
    const QSizeF Size(QFontMetricsF(Font).horizontalAdvance(Label) + 8, QFontMetricsF(Font).height() + 2);
    // Start's tag sits inside the top-left after the grip, End's inside the bottom-right.
    const QPointF At = Which == TWhich::Start
                           ? R.topLeft() + QPointF(GripSize, 2)
                           : R.bottomRight() - QPointF(GripSize + Size.width(), 2 + Size.height());
    const QRectF Tag(At, Size);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Colour);
    Painter.drawRoundedRect(Tag, 2, 2);
    Painter.setPen(Qt::black);
    Painter.drawText(Tag, Qt::AlignCenter, Label);
}

void TMotionFrameEditor::PaintView(QPainter& Painter) const {
    const QRectF Copy = CopyOnScreen();
    // The zoomed picture would otherwise spill into the margin around the copy.
    Painter.setClipRect(Copy);
    Painter.fillRect(Copy, Qt::black);
    if (Picture_.isNull()) return;
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // the picture's pixels to the copy's, moved as the stage moves them, then onto the screen
    const QTransform PictureToCopy = QTransform::fromScale(double(Copy_.width()) / Picture_.width(),
                                                           double(Copy_.height()) / Picture_.height());
    const QTransform CopyToScreen =
        QTransform::fromScale(Copy.width() / Copy_.width(), Copy.height() / Copy_.height()) *
        QTransform::fromTranslate(Copy.x(), Copy.y());
    Painter.setTransform(PictureToCopy * MotionMatrix(QRectF(Area_), *View_) * CopyToScreen);
    Painter.drawImage(0, 0, Picture_);
}
