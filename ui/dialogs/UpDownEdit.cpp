/*
 * A line edit holding a number, with two auto-repeating arrow buttons laid over its right margin.
 * Keys are filtered as they are typed. Parse reads the text as a whole number, or as one rounded
 * to Decimals_ places, and Value, Number and Step build on it. SetValue and SetNumber clamp to the
 * limits before SetText writes. Losing the focus rewrites a text that is no number or is out of
 * range.
 */
#include "UpDownEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int ButtonsWidth = 20;

QToolButton* SpinButton(Qt::ArrowType Arrow, const char* Name, QWidget* Parent) {
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(Name);
    Button->setArrowType(Arrow);
    // Holding a button repeats its clicks. NoFocus keeps the focus, and so the selection, in the
    // edit.
    Button->setAutoRepeat(true);
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setCursor(Qt::ArrowCursor);
    return Button;
}

// What a typed character may be: a digit, a sign, or a control character (copy, paste ...) other than the
// carriage return and the backspace.
bool Accepted(QChar C, bool Decimals) {
    // Carriage return and backspace are refused here even though they are control characters; '.'
    // passes only with decimals.
    if (C == QChar('\r') || C == QChar('\b')) return false;
    if (Decimals && C == QChar('.')) return true;
    return (C >= QChar('0') && C <= QChar('9')) || C == QChar('+') || C == QChar('-') || C.unicode() < 0x20 ||
           C.unicode() == 0x7F;
}

}  // namespace

TUpDownEdit::TUpDownEdit(QWidget* Parent) : QLineEdit(Parent) {
    setMaxLength(8);
    // Text stops short of the buttons drawn over the right edge.
    setTextMargins(0, 0, ButtonsWidth, 0);
    Up_ = SpinButton(Qt::UpArrow, "spinUp", this);
    Down_ = SpinButton(Qt::DownArrow, "spinDown", this);
    connect(Up_, &QToolButton::clicked, this, &TUpDownEdit::StepUp);
    connect(Down_, &QToolButton::clicked, this, &TUpDownEdit::StepDown);
}

int TUpDownEdit::Clamped(int Value) const {
    // Swapped limits still work: MinValue 10 with MaxValue 0 keeps values within 0 to 10.
    return Limited() ? std::clamp(Value, std::min(MinValue_, MaxValue_), std::max(MinValue_, MaxValue_))
                     : Value;
}

int TUpDownEdit::Value() const {
    if (text().isEmpty()) return 0;
    // With decimals, the rounded number is cut to the int range. Without decimals, a text that is
    // no number gives MinValue.
    if (Decimals_ > 0) return static_cast<int>(std::clamp<double>(std::round(Number()), INT_MIN, INT_MAX));
    bool Ok = false;
    const int V = text().toInt(&Ok);
    return Ok ? V : MinValue_;
}

bool TUpDownEdit::Parse(double& Number) const {
    bool Ok = false;
    if (Decimals_ == 0) {
        Number = text().toInt(&Ok);
        return Ok;
    }
    Number = text().toDouble(&Ok);
    if (!Ok || !std::isfinite(Number)) return false;
    const double Scale = std::pow(10.0, Decimals_);
    // With one decimal, 2.46 becomes 24.6, rounds to 25 and gives 2.5.
    Number = std::round(Number * Scale) / Scale;
    return true;
}

double TUpDownEdit::Number() const {
    if (text().isEmpty()) return 0;
    double N = 0;
    return Parse(N) ? N : MinValue_;
}

void TUpDownEdit::SetNumber(double Value) {
    if (Limited())
        Value =
            std::clamp(Value, double(std::min(MinValue_, MaxValue_)), double(std::max(MinValue_, MaxValue_)));
    // whole numbers as before, others with the edit's decimals
    const double Scale = std::pow(10.0, Decimals_);
    const double Rounded = std::round(Value * Scale) / Scale;
    // 3.0 shows as 3 and 2.5 as 2.5; with no decimals every value is whole.
    SetText(Rounded == std::round(Rounded) ? QString::number(static_cast<long long>(std::round(Rounded)))
                                           : QString::number(Rounded, 'f', Decimals_));
}

void TUpDownEdit::SetValue(int Value) {
    SetText(QString::number(Clamped(Value)));
}

void TUpDownEdit::SetText(const QString& Text) {
    setText(Text);
    // selected for typing over; an edit without the focus shows no selection, as it selects all on Tab anyway
    if (hasFocus())
        selectAll();
    else
        deselect();
}

void TUpDownEdit::Step(int Delta) {
    if (isReadOnly()) return Beep();
    if (Decimals_ > 0) return SetNumber(Number() + Delta);
    // Summed in long long, so INT_MAX plus 1 clamps to INT_MAX before SetValue applies the limits.
    const long long Next = static_cast<long long>(Value()) + Delta;
    SetValue(static_cast<int>(std::clamp<long long>(Next, INT_MIN, INT_MAX)));
}

void TUpDownEdit::Beep() {
    QApplication::beep();
    emit Beeped();
}

void TUpDownEdit::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
        case Qt::Key_Up:
            Event->accept();
            return StepUp();
        case Qt::Key_Down:
            Event->accept();
            return StepDown();
        case Qt::Key_Backspace:
            Event->accept();
            return Beep();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // the dialog's default button takes it, as it would from any edit
            return QLineEdit::keyPressEvent(Event);
        default:
            break;
    }
    const QString Typed = Event->text();
    // Keys without text, such as Delete or the left arrow, go to the edit unchecked. A text with
    // any refused character beeps instead.
    if (!Typed.isEmpty() &&
        !std::all_of(Typed.begin(), Typed.end(), [&](QChar C) { return Accepted(C, Decimals_ > 0); })) {
        Event->accept();
        return Beep();
    }
    QLineEdit::keyPressEvent(Event);
}

void TUpDownEdit::focusOutEvent(QFocusEvent* Event) {
    // what is left shows the value that will be read: a number within the limits
    if (Decimals_ > 0) {
        const QString Before = text();
        SetNumber(Number());
        if (text() == Before) deselect();
    } else {
        double N = 0;
        const bool IsNumber = Parse(N);
        const int V = Value();
        // With limits 1 to 10, 15 becomes 10. An empty text, which Parse rejects and Value reads
        // as 0, becomes 1.
        if (!IsNumber || Clamped(V) != V) SetValue(V);
    }
    QLineEdit::focusOutEvent(Event);
}

void TUpDownEdit::resizeEvent(QResizeEvent* Event) {
    QLineEdit::resizeEvent(Event);
    const int Frame = 1, Inner = height() - 2 * Frame;
    Up_->setGeometry(width() - ButtonsWidth - Frame, Frame, ButtonsWidth, Inner / 2);
    // An odd inner height gives the extra pixel to the lower button: 21 splits into 10 and 11.
    Down_->setGeometry(width() - ButtonsWidth - Frame, Frame + Inner / 2, ButtonsWidth, Inner - Inner / 2);
}
