/*
 * Geometry helpers and the selection machinery for text boxes on a preview panel. The free
 * functions place handles, turn a handle drag into edges and convert preview to picture pixels
 * with half-even rounding. TSelection holds the chosen boxes and owns eight TGrabHandle widgets
 * and four rubber-band strips as panel children. It runs one drag at a time: Move or Resize grabs
 * the mouse for the panel, Track moves only the band, and Finish applies the band to the boxes and
 * shows the handles again.
 */
#include "Selection.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace selection {

// Handles are 5 wide and centred on an edge. Left and Top are the first pixel, hence -2; Right and
// Bottom lie one past the last pixel, hence -3. For Left 10 and Right 30, the left handle starts
// at 8, the right one at 27 and the middle one at 18.
QPoint HandlePlace(int Code, const TEdges& B) {
    const int MidX = (B.Left + B.Right) / 2 - 2, MidY = (B.Top + B.Bottom) / 2 - 2;
    const int Left = B.Left - 2, Top = B.Top - 2, Right = B.Right - 3, Bottom = B.Bottom - 3;
    switch (Code) {
        case htTopLeft:
            return {Left, Top};
        case htTop:
            return {MidX, Top};
        case htTopRight:
            return {Right, Top};
        case htLeft:
            return {Left, MidY};
        case htRight:
            return {Right, MidY};
        case htBottomLeft:
            return {Left, Bottom};
        case htBottom:
            return {MidX, Bottom};
        case htBottomRight:
            return {Right, Bottom};
        default:
            return {Left, Top};
    }
}

Qt::CursorShape HandleCursor(int Code) {
    switch (Code) {
        case htTopLeft:
        case htBottomRight:
            return Qt::SizeFDiagCursor;
        case htTopRight:
        case htBottomLeft:
            return Qt::SizeBDiagCursor;
        case htTop:
        case htBottom:
            return Qt::SizeVerCursor;
        case htLeft:
        case htRight:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Only the edges the handle stands on follow the pointer. Dragging Left past Right leaves the
// edges inverted until Ordered swaps them.
TEdges Tracked(TEdges R, int Code, QPoint P) {
    if (Code == htTopLeft || Code == htLeft || Code == htBottomLeft) R.Left = P.x();
    if (Code == htTopRight || Code == htRight || Code == htBottomRight) R.Right = P.x();
    if (Code == htTopLeft || Code == htTop || Code == htTopRight) R.Top = P.y();
    if (Code == htBottomLeft || Code == htBottom || Code == htBottomRight) R.Bottom = P.y();
    return R;
}

TEdges Ordered(TEdges R) {
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    return R;
}

// 2.5 floors to 2 with fraction 0.5 and an even whole, so it stays 2. 3.5 floors to the odd 3 and
// becomes 4. -2.5 floors to -3, fmod gives -1, so it becomes -2. NaN gives 0.
int64_t RoundHalfEven(double Value) {
    if (std::isnan(Value)) return 0;
    // beyond 2^62 every double is a whole number already; clamping keeps the cast defined
    constexpr double Limit = 4611686018427387904.0;
    Value = std::clamp(Value, -Limit, Limit);
    double Whole = std::floor(Value);
    const double Fraction = Value - Whole;
    if (Fraction > 0.5 || (Fraction == 0.5 && std::fmod(Whole, 2.0) != 0.0)) Whole += 1.0;
    return static_cast<int64_t>(Whole);
}

namespace {

int64_t Clamped(int64_t Value, int64_t Low, int64_t High) {
    return std::clamp(Value, Low, High);
}

}  // namespace

// Example: origin 10, preview 400, picture 1600, position 110 gives 100 x 1600 / 400 = 400. A
// non-positive size on either side leaves the offset unscaled.
int32_t ToPicture(int PreviewPosition, int PreviewOrigin, int PreviewSize, int PictureSize) {
    const double Offset = static_cast<double>(PreviewPosition) - PreviewOrigin;
    // (x - origin) / (preview size / picture size), multiplied out so that exact halves stay exact
    const double Value = PreviewSize > 0 && PictureSize > 0 ? Offset * PictureSize / PreviewSize : Offset;
    return static_cast<int32_t>(Clamped(RoundHalfEven(Value), std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()));
}

// Back again: 400 x 400 / 1600 = 100, plus origin 10 gives 110, held within ±2^20.
int ToPreview(int32_t PicturePosition, int PreviewOrigin, int PreviewSize, int PictureSize) {
    const double Value = PreviewSize > 0 && PictureSize > 0
                             ? static_cast<double>(PicturePosition) * PreviewSize / PictureSize
                             : static_cast<double>(PicturePosition);
    // positions from damaged project files stay where a widget can be placed
    constexpr int64_t Far = 1 << 20;
    return static_cast<int>(Clamped(PreviewOrigin + RoundHalfEven(Value), -Far, Far));
}

// A box opened at 401 on that quarter-size preview is placed at ToPreview's 110. Left there, it
// stores 401, not the 400 that ToPicture would give. An OpenedValue of 0 always takes the
// converted position.
int32_t StoredPosition(int BoxPosition, int PlacedPosition, int32_t OpenedValue, int PreviewOrigin,
                       int PreviewSize, int PictureSize) {
    if (OpenedValue != 0 && BoxPosition == PlacedPosition) return OpenedValue;
    return ToPicture(BoxPosition, PreviewOrigin, PreviewSize, PictureSize);
}

}  // namespace selection

using namespace selection;

// ---- TGrabHandle ----

TGrabHandle::TGrabHandle(int Code, TSelection& Selection, QWidget* Panel)
    : QWidget(Panel), Code_(Code), Selection_(Selection) {
    setObjectName(QString("grabHandle%1").arg(Code));
    resize(HandleSize, HandleSize);
    SetBlack(true);
    hide();
}

void TGrabHandle::SetBlack(bool Black) {
    Black_ = Black;
    setCursor(Black ? HandleCursor(Code_) : Qt::ArrowCursor);
    update();
}

void TGrabHandle::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), Black_ ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
}

void TGrabHandle::mousePressEvent(QMouseEvent* Event) {
    // Grey handles, and presses during a drag, do nothing. The point is mapped to panel
    // coordinates, where Resize and Track measure.
    if (Event->button() == Qt::LeftButton && Black_ && !Selection_.Dragging())
        Selection_.Resize(Code_, mapToParent(Event->position().toPoint()));
}

// ---- TSelection ----

TSelection::TSelection(QWidget* Panel) : QObject(Panel), Panel_(Panel) {
    for (size_t i = 0; i < HandleCodes.size(); ++i)
        Handles_[i] = new TGrabHandle(HandleCodes[i], *this, Panel);
    for (QWidget*& Side : RubberBand_) {
        Side = new QWidget(Panel);
        Side->setObjectName("rubberBand");
        Side->setAutoFillBackground(true);
        QPalette Grey = Side->palette();
        Grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        Side->setPalette(Grey);
        // Presses pass through the strips, so the band never catches a click.
        Side->setAttribute(Qt::WA_TransparentForMouseEvents);
        Side->hide();
    }
}

TGrabHandle* TSelection::Handle(int Code) const {
    for (TGrabHandle* H : Handles_)
        if (H->Code() == Code) return H;
    return nullptr;
}

bool TSelection::Contains(const QWidget* Box) const {
    return std::find(Boxes_.begin(), Boxes_.end(), Box) != Boxes_.end();
}

void TSelection::Toggle(QWidget* Box) {
    const auto At = std::find(Boxes_.begin(), Boxes_.end(), Box);
    if (At != Boxes_.end()) {
        Boxes_.erase(At);
        Box->removeEventFilter(this);
        disconnect(Box, &QObject::destroyed, this, &TSelection::Forget);
    } else {
        Boxes_.push_back(Box);
        // The filter lets a box's resize move the handles. The destroyed connection drops the
        // pointer through Forget before it dangles.
        Box->installEventFilter(this);
        connect(Box, &QObject::destroyed, this, &TSelection::Forget);
    }
    // Handles turn black, and so can resize, only while exactly one box is selected.
    for (TGrabHandle* H : Handles_) H->SetBlack(Boxes_.size() == 1);
    RefreshHandles();
}

void TSelection::Forget(QObject* Box) {
    Boxes_.erase(std::remove_if(Boxes_.begin(), Boxes_.end(), [Box](QWidget* B) { return B == Box; }),
                 Boxes_.end());
    RefreshHandles();
}

void TSelection::Clear() {
    while (!Boxes_.empty()) {
        QWidget* Box = Boxes_.back();
        Boxes_.pop_back();
        Box->removeEventFilter(this);
        disconnect(Box, &QObject::destroyed, this, &TSelection::Forget);
    }
    ShowHandles(false);
}

QRect TSelection::Bounds() const {
    QRect United;
    // Uniting with the null starting rectangle yields the box's own rectangle, so no boxes give a
    // null result.
    for (const QWidget* Box : Boxes_) United |= Box->geometry();
    return United;
}

void TSelection::RefreshHandles() {
    // ShowHandles ignores a request that matches its current state, so hiding first forces
    // placement around the current bounds.
    ShowHandles(false);
    ShowHandles(true);
}

void TSelection::ShowHandles(bool Show) {
    if (Show == HandlesShown_) return;
    if (!Show || Boxes_.empty()) {
        for (TGrabHandle* H : Handles_) H->hide();
        HandlesShown_ = false;
        return;
    }
    const TEdges Around = TEdges::Of(Bounds());
    for (TGrabHandle* H : Handles_) {
        H->move(HandlePlace(H->Code(), Around));
        H->show();
    }
    // Raising the band and then the handles keeps the handles topmost.
    for (QWidget* Side : RubberBand_) Side->raise();
    for (TGrabHandle* H : Handles_) H->raise();
    HandlesShown_ = true;
}

void TSelection::ShowRubberBand(const QRect& R) {
    BandRect_ = R;
    constexpr int W = RubberBandWidth;
    // Top, bottom, left and right strips, each W thick inside R. For (10, 20, 100 x 50) and W 2,
    // the bottom strip is at y 68 and the right one at x 108.
    RubberBand_[0]->setGeometry(R.x(), R.y(), R.width(), W);
    RubberBand_[1]->setGeometry(R.x(), R.y() + R.height() - W, R.width(), W);
    RubberBand_[2]->setGeometry(R.x(), R.y(), W, R.height());
    RubberBand_[3]->setGeometry(R.x() + R.width() - W, R.y(), W, R.height());
    for (QWidget* Side : RubberBand_) {
        Side->show();
        Side->raise();
    }
}

void TSelection::HideRubberBand() {
    for (QWidget* Side : RubberBand_) Side->hide();
}

void TSelection::Move(QWidget* Box, QPoint Point, Qt::KeyboardModifiers Modifiers) {
    if (Dragging()) return;
    if (Modifiers & Qt::ShiftModifier) {
        Toggle(Box);
        emit Changed();
        return;
    }
    // A press on a box that is already selected keeps the whole selection, so several boxes move
    // together.
    if (!Contains(Box)) {
        Clear();
        Toggle(Box);
        emit Changed();
    }
    ShowHandles(false);
    Panel_->grabMouse();
    Drag_ = TDrag::Move;
    Start_ = Point;
    Travel_ = {};
    ShowRubberBand(Bounds());
}

void TSelection::Resize(int Code, QPoint Point) {
    if (Dragging() || Boxes_.size() != 1) return;
    ShowHandles(false);
    // the pressed handle hides; the panel takes the pointer's moves and the release from here on
    Panel_->grabMouse();
    Drag_ = TDrag::Resize;
    Code_ = Code;
    Start_ = Point;
    // Rect_ keeps the raw, possibly inverted edges, so each Track continues from the pointer. Only
    // the band and Finish use the ordered form.
    Rect_ = TEdges::Of(Boxes_.front()->geometry());
    ShowRubberBand(Rect_.Rect());
}

void TSelection::Track(QPoint Point) {
    if (Drag_ == TDrag::Move) {
        // Measured from the press point, so the band shows the total travel.
        Travel_ = Point - Start_;
        ShowRubberBand(Bounds().translated(Travel_));
    } else if (Drag_ == TDrag::Resize) {
        Rect_ = Tracked(Rect_, Code_, Point);
        ShowRubberBand(Ordered(Rect_).Rect());
    }
}

void TSelection::Finish() {
    // Only a running drag releases the mouse; without one, the band and handles are left alone.
    const TDrag Was = Drag_;
    Drag_ = TDrag::None;
    if (Was != TDrag::None) Panel_->releaseMouse();
    if (Was == TDrag::Move) {
        if (!Travel_.isNull())
            for (QWidget* Box : Boxes_) Box->move(Box->pos() + Travel_);
    } else if (Was == TDrag::Resize && !Boxes_.empty()) {
        Boxes_.front()->setGeometry(Ordered(Rect_).Rect());
    } else {
        return;
    }
    HideRubberBand();
    ShowHandles(true);
}

bool TSelection::eventFilter(QObject* Watched, QEvent* Event) {
    // Handles follow a box's resize only outside a drag, and the event is never consumed.
    if (Event->type() == QEvent::Resize && HandlesShown_ && !Dragging()) RefreshHandles();
    return QObject::eventFilter(Watched, Event);
}
