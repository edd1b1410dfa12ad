// TUpDownEdit: a number edit with spin buttons. It holds at most 8 characters and takes only digits, "+",
// "-" and control characters typed (so neither "." nor backspace, which it refuses with a beep; with one
// decimal it takes "." too); the up and down arrow keys and the buttons step by Increment. Equal MinValue
// and MaxValue mean no limits. Losing the focus, it puts a text that is no number or out of the limits right.
#pragma once

#include <QLineEdit>

class QToolButton;

class TUpDownEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TUpDownEdit(QWidget* Parent = nullptr);

    int MinValue() const { return MinValue_; }
    int MaxValue() const { return MaxValue_; }
    int Increment() const { return Increment_; }
    void SetMinValue(int Value) { MinValue_ = Value; }
    void SetMaxValue(int Value) { MaxValue_ = Value; }
    void SetIncrement(int Value) { Increment_ = Value; }
    // The text read as a number: 0 when empty, MinValue when it is no number.
    int Value() const;
    // Shows Value kept to the limits, all selected when the edit has the focus.
    void SetValue(int Value);
    // Value kept to the limits.
    int Clamped(int Value) const;
    // Tenths: with 1 decimal the edit shows and takes numbers such as 2.5 (a whole number without ".0").
    void SetDecimals(int Decimals) { Decimals_ = Decimals; }
    // The text read as a number with the edit's decimals, as Value reads it; Value is it rounded.
    double Number() const;
    // Shows Value kept to the limits, with the edit's decimals.
    void SetNumber(double Value);
    // What the spin buttons and the arrow keys do; a read-only edit beeps instead.
    void StepUp() { Step(Increment_); }
    void StepDown() { Step(-Increment_); }
    QToolButton* UpButton() const { return Up_; }
    QToolButton* DownButton() const { return Down_; }

  signals:
    // A key was refused or a step was asked of a read-only edit.
    void Beeped();

  protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void Step(int Delta);
    // The text as a number; false when it is none.
    bool Parse(double& Number) const;
    void SetText(const QString& Text);
    void Beep();
    bool Limited() const { return MinValue_ != MaxValue_; }

    int MinValue_ = 0;
    int MaxValue_ = 0;
    int Increment_ = 1;
    int Decimals_ = 0;
    QToolButton* Up_ = nullptr;
    QToolButton* Down_ = nullptr;
};
