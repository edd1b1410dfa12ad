// TMotionFrameEditor: the photo's working copy with the part of it shown when the slide appears ("Start") and
// the part shown when it has gone ("End"), two rectangles in two colours over the area the photo covers. A
// drag inside a frame moves it, a drag at a corner resizes it keeping its shape, and the arrow keys nudge the
// selected one; the frames always stay valid. A photo without motion shows no frames: a drag on it draws the
// end frame, starting from the whole photo. While a motion plays, the editor shows the stage's view instead.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "Motion.h"
#include "MotionGeometry.h"

class TMotionFrameEditor : public QWidget {
    Q_OBJECT
  public:
    enum class TWhich { Start, End };

    explicit TMotionFrameEditor(QWidget* Parent = nullptr);

    // The working copy (a picture of the stage's size, or any size standing for it: Copy is its size in
    // pixels) and where the photo lies on it, in those pixels.
    void SetPicture(const QImage& Picture, QSize Copy, const QRect& Area);
    void SetMotion(const TMotion& Motion);
    const TMotion& Motion() const { return Motion_; }
    TWhich Selected() const { return Selected_; }
    void Select(TWhich Which);
    // The stage's view at Frame in place of the frames; nothing: the frames again.
    void ShowView(const std::optional<motionedit::TFrameF>& Frame);
    bool ShowingView() const { return View_.has_value(); }

    // Where the copy, the area and a frame lie in the widget.
    QRectF CopyOnScreen() const;
    QRectF AreaOnScreen() const;
    QRectF FrameOnScreen(TWhich Which) const;
    // A widget point in thousandths of the area (outside it too).
    QPoint ToThousandths(QPointF Point) const;

    QSize sizeHint() const override { return {360, 220}; }

    static QColor Colour(TWhich Which);

  signals:
    // The user changed the frames (mouse or keys); a motion drawn on a still photo moves from then on.
    void MotionEdited();

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    struct THit {
        TWhich Which = TWhich::Start;
        int Grip = motionedit::gNone;
    };
    // The grip under Point: the selected frame's corners first, then the other's, then the smaller frame
    // holding the point.
    THit HitAt(QPointF Point) const;
    TMotionFrame& Frame(TWhich Which) { return Which == TWhich::Start ? Motion_.Start : Motion_.End; }
    const TMotionFrame& Frame(TWhich Which) const {
        return Which == TWhich::Start ? Motion_.Start : Motion_.End;
    }
    void PaintFrame(QPainter& Painter, TWhich Which) const;
    void PaintView(QPainter& Painter) const;
    void Change(TWhich Which, const TMotionFrame& Frame);

    QImage Picture_;
    QSize Copy_{640, 480};
    QRect Area_{0, 0, 640, 480};
    TMotion Motion_;
    TWhich Selected_ = TWhich::End;
    std::optional<motionedit::TFrameF> View_;

    // the drag under way
    bool Pressed_ = false;
    bool Drawing_ = false;  // drawing a motion onto a still photo
    THit Drag_;
    QPointF PressPoint_;
    QPoint PressAt_;          // thousandths
    QPoint Offset_;           // from the pointer to the corner it took
    TMotionFrame DragStart_;  // the frame as it was at the press
};
