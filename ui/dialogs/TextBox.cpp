#include "TextBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The text's rectangle as publishing lays it out: its top-left corner at the given point, room to spare.
constexpr int Room = 1 << 20;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop;

// An empty text still shows a box one blank wide, so that it can be found and picked again.
QString Shown(const TTextData& Text) {
    return Text.Text.empty() ? QString(" ") : QString::fromStdString(Text.Text);
}

}  // namespace

QFont CaptionFontOf(const TTextData& Text) {
    return FontOfCaption(TCaptionFont::Of(Text));
}

QSize CaptionSize(const TTextData& Text) {
    return QFontMetrics(CaptionFontOf(Text))
        .boundingRect(QRect(0, 0, Room, Room), TextFlags, Shown(Text))
        .size();
}

uint32_t ValueOfColor(const QColor& Color) {
    return static_cast<uint32_t>(Color.red()) | static_cast<uint32_t>(Color.green()) << 8 |
           static_cast<uint32_t>(Color.blue()) << 16;
}

TTextBox::TTextBox(const TTextData& Data, QSizeF Scale, QWidget* Panel)
    : QWidget(Panel), Data_(Data), Scale_(Scale) {
    setObjectName("textBox");
    // the panel picks the box under the pointer itself, so that a press anywhere on it starts a move
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FitToText();
}

void TTextBox::SetText(const QString& Text) {
    Data_.Text = Text.toStdString();
    FitToText();
}

void TTextBox::SetFontName(const QString& Name) {
    Data_.FontName = Name.toStdString();
    FitToText();
}

void TTextBox::SetFontSize(int32_t Size) {
    Data_.FontSize = Size;
    FitToText();
}

void TTextBox::SetFontColor(uint32_t Color) {
    Data_.FontColor = Color;
    update();
}

void TTextBox::SetFontStyle(uint8_t Style) {
    Data_.FontStyle = Style;
    FitToText();
}

void TTextBox::FitToText() {
    const QSize OnPhoto = CaptionSize(Data_);
    const auto Scaled = [](int Length, double Scale) {
        return static_cast<int>(std::clamp(std::ceil(Length * Scale), 1.0, double{QWIDGETSIZE_MAX}));
    };
    resize(Scaled(OnPhoto.width(), Scale_.width()), Scaled(OnPhoto.height(), Scale_.height()));
    update();
}

void TTextBox::paintEvent(QPaintEvent*) {
    if (Data_.Text.empty()) return;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::TextAntialiasing);
    Painter.scale(Scale_.width(), Scale_.height());
    Painter.setFont(CaptionFontOf(Data_));
    Painter.setPen(ColorOfValue(Data_.FontColor));
    Painter.setBackgroundMode(Qt::TransparentMode);
    Painter.drawText(QRect(0, 0, Room, Room), TextFlags, QString::fromStdString(Data_.Text));
}
