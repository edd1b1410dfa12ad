/*
 * Draws the time line and maps show time in ms to x on the bar and back. Bar places the bar
 * between the left margin and the text on the right; XOf and TimeAt convert through it, so
 * painting, clicks and partial repaints agree. The preview feeds in the length, slide starts,
 * moment and beats; a press or drag only emits Seeked and leaves moving the handle to SetPosition.
 */
#include "TimeLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "audio/MusicBeats.h"

namespace {

constexpr int Margin = 8, BarHeight = 6, MarkHeight = 14, Handle = 6;
// beat ticks hang just under the bar, shorter than the slides' marks
constexpr int BeatGap = 2, BeatHeight = 4;

}  // namespace

// Marks must rise. upper_bound skips a start equal to T, so from a slide's start it goes to the
// next one: marks 0, 2000, 5000 and T 2000 give 5000; past the last mark, or beyond Length, the
// result is Length.
double NextMark(const std::vector<double>& Marks, double T, double Length) {
    const auto It = std::upper_bound(Marks.begin(), Marks.end(), T);
    return It == Marks.end() ? Length : std::min(*It, Length);
}

// lower_bound finds the first start at or after T, and the one before it is the answer: marks 0,
// 2000, 5000 give 0 for T 2000 and 2000 for T 3000.
double PreviousMark(const std::vector<double>& Marks, double T) {
    const auto It = std::lower_bound(Marks.begin(), Marks.end(), T);
    return It == Marks.begin() ? 0 : *std::prev(It);
}

TTimeLine::TTimeLine(QWidget* Parent) : QWidget(Parent) {
    setObjectName("timeLine");
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TTimeLine::SetShow(double Length, std::vector<double> Marks) {
    Length_ = std::max(0.0, Length);
    Marks_ = std::move(Marks);
    // A shorter show pulls the moment back inside it.
    Position_ = std::clamp(Position_, 0.0, Length_);
    update();
}

void TTimeLine::SetBeats(std::vector<double> Beats) {
    // An unchanged list repaints nothing.
    if (Beats == Beats_) return;
    Beats_ = std::move(Beats);
    update();
}

std::vector<QLine> TTimeLine::BeatTicks() const {
    std::vector<QLine> Ticks;
    const int Top = Bar().bottom() + 1 + BeatGap;
    for (const double T : Beats_) {
        // A beat outside the show, or any beat while the length is zero, gets no tick.
        if (T < 0 || T > Length_ || Length_ <= 0) continue;
        const int X = XOf(T);
        Ticks.emplace_back(X, Top, X, Top + BeatHeight - 1);
    }
    return Ticks;
}

void TTimeLine::SetPosition(double T) {
    T = std::clamp(T, 0.0, Length_);
    if (T == Position_) return;
    // only the handle's old and new places and the text change
    const int Old = XOf(Position_);
    Position_ = T;
    const int New = XOf(Position_);
    // Covers both handles with a pixel to spare: old x 100, new x 140 and Handle 6 give x 93 and
    // width 54.
    update(QRect(std::min(Old, New) - Handle - 1, 0, std::abs(New - Old) + 2 * Handle + 2, height()));
    update(QRect(width() - TextWidth() - Margin, 0, TextWidth() + Margin, height()));
}

QString TTimeLine::TimeText(double Ms) {
    // Floors to tenths: 125430 ms is 1254 tenths, "2:05.4"; a negative moment reads "0:00.0".
    const auto Tenths = static_cast<long long>(std::floor(std::max(0.0, Ms) / 100));
    return QString("%1:%2.%3").arg(Tenths / 600).arg(Tenths / 10 % 60, 2, 10, QChar('0')).arg(Tenths % 10);
}

QString TTimeLine::Text() const {
    return TimeText(Position_) + " / " + TimeText(Length_);
}

int TTimeLine::TextWidth() const {
    // Measured on a wide sample, so the bar keeps its width as the text changes.
    return fontMetrics().horizontalAdvance("000:00.0 / 000:00.0");
}

QRect TTimeLine::Bar() const {
    // At least 1 wide, so TimeAt never divides by zero.
    return QRect(Margin, (height() - BarHeight) / 2, std::max(1, width() - TextWidth() - 3 * Margin),
                 BarHeight);
}

double TTimeLine::TimeAt(int X) const {
    const QRect B = Bar();
    // Clamped: a click or drag past either end gives 0 or the length.
    const double Share = std::clamp(static_cast<double>(X - B.left()) / B.width(), 0.0, 1.0);
    return Share * Length_;
}

int TTimeLine::XOf(double T) const {
    const QRect B = Bar();
    // With no length every moment sits at the bar's left edge.
    if (Length_ <= 0) return B.left();
    return B.left() + static_cast<int>(std::lround(std::clamp(T / Length_, 0.0, 1.0) * B.width()));
}

QSize TTimeLine::sizeHint() const {
    return {480, std::max(28, fontMetrics().height() + 12)};
}

QSize TTimeLine::minimumSizeHint() const {
    return {TextWidth() + 100, sizeHint().height()};
}

void TTimeLine::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QRect B = Bar();
    Painter.fillRect(B, palette().color(QPalette::Mid));
    Painter.fillRect(QRect(B.left(), B.top(), XOf(Position_) - B.left(), B.height()),
                     palette().color(QPalette::Highlight));
    Painter.setPen(palette().color(QPalette::WindowText));
    const int Top = (height() - MarkHeight) / 2;
    for (const double Mark : Marks_) {
        const int X = XOf(Mark);
        Painter.drawLine(X, Top, X, Top + MarkHeight);
    }
    if (const std::vector<QLine> Ticks = BeatTicks(); !Ticks.empty()) {
        Painter.setPen(QColor(BeatMarkColour));
        Painter.drawLines(Ticks.data(), static_cast<int>(Ticks.size()));
        Painter.setPen(palette().color(QPalette::WindowText));
    }
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(palette().color(QPalette::Highlight));
    Painter.drawEllipse(QPoint(XOf(Position_), height() / 2), Handle, Handle);
    Painter.drawText(QRect(width() - TextWidth() - Margin, 0, TextWidth(), height()),
                     Qt::AlignRight | Qt::AlignVCenter, Text());
}

void TTimeLine::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || Length_ <= 0) return QWidget::mousePressEvent(Event);
    emit Seeked(TimeAt(Event->position().toPoint().x()));
}

void TTimeLine::mouseMoveEvent(QMouseEvent* Event) {
    // Mouse tracking is off, so moves arrive only with a button held; the left one must be among
    // them.
    if (!(Event->buttons() & Qt::LeftButton) || Length_ <= 0) return QWidget::mouseMoveEvent(Event);
    emit Seeked(TimeAt(Event->position().toPoint().x()));
}
