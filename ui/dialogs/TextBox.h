// A text overlay on the property editor's preview: a transparent box sized to its text that draws the text
// in the font, size, colour and style publishing draws it onto the photo, scaled as the preview scales the
// photo, so that where the user puts a text is where the movie shows it. The preview panel handles the
// presses on it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSizeF>
#include <QWidget>

#include "Caption.h"
#include "Project.h"

// The font publishing draws a text overlay with, sized in pixels of the photo (points at 96 per inch).
QFont CaptionFontOf(const TTextData& Text);
// The space the text takes on the photo, its top-left corner at (0, 0).
QSize CaptionSize(const TTextData& Text);
uint32_t ValueOfColor(const QColor& Color);

class TTextBox : public QWidget {
    Q_OBJECT
  public:
    // Scale: preview pixels per photo pixel, across and down.
    TTextBox(const TTextData& Data, QSizeF Scale, QWidget* Panel);

    // The text and its font; Left and Top are those it was opened with.
    const TTextData& Data() const { return Data_; }
    QString Text() const { return QString::fromStdString(Data_.Text); }
    void SetText(const QString& Text);
    void SetFontName(const QString& Name);
    void SetFontSize(int32_t Size);
    void SetFontColor(uint32_t Color);
    void SetFontStyle(uint8_t Style);
    // Where the editor first put the box on the panel.
    QPoint PlacedAt() const { return PlacedAt_; }
    void SetPlacedAt(QPoint Point) { PlacedAt_ = Point; }

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    // Sized to the text again, as after any change of the text or its font.
    void FitToText();

    TTextData Data_;
    QSizeF Scale_;
    QPoint PlacedAt_;
};
