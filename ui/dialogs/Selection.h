// The selection of text boxes on the property editor's preview panel: the selected boxes, the eight grab
// handles around them and the grey rubber band that follows the pointer while they are moved or resized.
// The geometry (where the handles go, what a handle's drag makes of a rectangle, preview pixels to picture
// pixels and back) is kept in plain functions so that it can be checked without a window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace selection {

// A rectangle by its edges, Right and Bottom just past the last pixel (Right = Left + width).
struct TEdges {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const TEdges&) const = default;
    QRect Rect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TEdges Of(const QRect& R) { return {R.x(), R.y(), R.x() + R.width(), R.y() + R.height()}; }
};

// The handles' position codes: the system's hit-test codes for the borders of a window.
enum THandleCode : int {
    htLeft = 10,
    htRight = 11,
    htTop = 12,
    htTopLeft = 13,
    htTopRight = 14,
    htBottom = 15,
    htBottomLeft = 16,
    htBottomRight = 17,
};
inline constexpr std::array<int, 8> HandleCodes{htTopLeft, htTop,        htTopRight, htLeft,
                                                htRight,   htBottomLeft, htBottom,   htBottomRight};
inline constexpr int HandleSize = 5;
inline constexpr int RubberBandWidth = 2;

// The top-left corner of the handle with that code around Bounds.
QPoint HandlePlace(int Code, const TEdges& Bounds);
// The pointer's shape over a black handle with that code.
Qt::CursorShape HandleCursor(int Code);
// The rectangle being resized by the handle with that code after the pointer moved to Pointer: the pointer
// takes the place of the handle's corner or edge. The result may be inside out; Ordered puts it right.
TEdges Tracked(TEdges Rect, int Code, QPoint Pointer);
TEdges Ordered(TEdges Rect);

// The nearest integer, halves going to the even neighbour (2.5 gives 2, 3.5 gives 4).
int64_t RoundHalfEven(double Value);
// A position on the preview (panel coordinates; the photo is stretched over PreviewSize pixels from Origin)
// in pixels of the picture, and back.
int32_t ToPicture(int PreviewPosition, int PreviewOrigin, int PreviewSize, int PictureSize);
int ToPreview(int32_t PicturePosition, int PreviewOrigin, int PreviewSize, int PictureSize);
// What a box's Left (or Top) is stored as: its position in picture pixels, except that a box that was placed
// from a stored value and not moved along that axis keeps that value, so that opening and confirming the
// editor never shifts a text by the rounding of the smaller preview.
int32_t StoredPosition(int BoxPosition, int PlacedPosition, int32_t OpenedValue, int PreviewOrigin,
                       int PreviewSize, int PictureSize);

}  // namespace selection

class TSelection;

// One of the eight 5 x 5 handles around the selection. Black when exactly one box is selected: then the
// pointer shows the sizing cursor of its code and a left press resizes the box. Grey (and inert) otherwise.
class TGrabHandle : public QWidget {
    Q_OBJECT
  public:
    TGrabHandle(int Code, TSelection& Selection, QWidget* Panel);
    int Code() const { return Code_; }
    bool Black() const { return Black_; }
    void SetBlack(bool Black);

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

  private:
    int Code_;
    TSelection& Selection_;
    bool Black_ = true;
};

class TSelection : public QObject {
    Q_OBJECT
  public:
    // Handles and rubber band become children of Panel, hidden.
    explicit TSelection(QWidget* Panel);

    // Removes Box if it is selected, else appends it.
    void Toggle(QWidget* Box);
    void Clear();
    bool Contains(const QWidget* Box) const;
    int Count() const { return static_cast<int>(Boxes_.size()); }
    QWidget* Item(int Index) const { return Boxes_.at(static_cast<size_t>(Index)); }
    // The union of the selected boxes' rectangles on the panel; empty when none is selected.
    QRect Bounds() const;
    void ShowHandles(bool Show);
    bool HandlesShown() const { return HandlesShown_; }

    // A left press on Box at Point (panel coordinates). With Shift the box is toggled and nothing moves;
    // without, the box becomes the only selected one unless it was selected already, and the selection
    // follows the pointer until Finish.
    void Move(QWidget* Box, QPoint Point, Qt::KeyboardModifiers Modifiers);
    // A left press on the black handle with that code at Point: the one selected box is resized until Finish.
    void Resize(int Code, QPoint Point);
    // Moving and resizing capture the mouse for the panel, which hands its moves and the release on here.
    // The pointer moved to Point (panel coordinates) while moving or resizing: only the rubber band follows.
    void Track(QPoint Point);
    // The button was released: the boxes take the place the rubber band showed.
    void Finish();
    bool Dragging() const { return Drag_ != TDrag::None; }

    TGrabHandle* Handle(int Code) const;
    // The rubber band's four sides; visible while dragging.
    const std::array<QWidget*, 4>& RubberBand() const { return RubberBand_; }
    // The rectangle the rubber band outlines (panel coordinates), also when hidden.
    QRect RubberBandRect() const { return BandRect_; }

  signals:
    // A press changed the selection; the editor's fields follow it.
    void Changed();

  protected:
    // The selected boxes' resizes move the handles with them.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    enum class TDrag { None, Move, Resize };
    void Forget(QObject* Box);
    void ShowRubberBand(const QRect& Rect);
    void HideRubberBand();
    void RefreshHandles();

    QWidget* Panel_;
    std::vector<QWidget*> Boxes_;
    std::array<TGrabHandle*, 8> Handles_{};
    std::array<QWidget*, 4> RubberBand_{};
    QRect BandRect_;
    bool HandlesShown_ = false;
    TDrag Drag_ = TDrag::None;
    QPoint Start_;
    QPoint Travel_;
    int Code_ = 0;
    selection::TEdges Rect_;
};
