/*
 * Works out where each part of a strip tile goes for photos, transitions and music bars, turns the
 * entry's data into label texts, and paints a tile from these. Paint first takes the layout for
 * the entry's kind. It then draws the shadow and panel, the fitted picture, the preparing panel
 * and the motion mark, and the labels last, so each step draws over the ones before it. Layout is
 * also static, so other painters can ask for the same rectangles without an entry.
 */
#include "SlideImage.h"

#include <QFontMetrics>
#include <QPainter>

#include "MotionMark.h"

// Every kind other than transitions and music bars gets the photo size.
QSize TileSize(TSlideType Type) {
    switch (Type) {
        case TSlideType::stTransition:
            return tiles::TransitionSize;
        case TSlideType::stBackgroundMusic:
            return tiles::MusicSize;
        default:
            return tiles::PhotoSize;
    }
}

QFont TSlideImage::LabelFont(bool Bold, int PointSize) {
    // The style hint lets Qt fall back to some sans serif face when no font by that family name is
    // installed.
    QFont Font("Sans Serif", PointSize);
    Font.setStyleHint(QFont::SansSerif);
    Font.setBold(Bold);
    return Font;
}

TTileLayout TSlideImage::Layout(TSlideType Type, QSize Size, const QString& DurationText) {
    const int W = Size.width(), H = Size.height();
    TTileLayout L;
    // Inner and Shadow are the same size, with the shadow 2 pixels further down and right, so the
    // 2-pixel strip at the right and bottom edges shows the shadow.
    L.Inner = {0, 0, W - 2, H - 2};
    L.Shadow = {2, 2, W - 2, H - 2};
    // The bold label font's line height is shared by the duration, number and start labels.
    const int LineHeight = QFontMetrics(LabelFont(true)).height();
    switch (Type) {
        case TSlideType::stSlide: {
            L.Picture = {2, 2, W - 6, H - 44};
            // Labels start 5 pixels below the picture. For a 130-pixel tile the picture spans y 2
            // to 87, so Below is 93.
            const int Below = L.Picture.bottom() + 1 + 5;
            L.CaptionVisible = true;
            L.Caption = {3, H - 19, W - 6, QFontMetrics(LabelFont(false)).height()};
            // sized to its text and right-aligned: the right edge stays where the 15 pixels end
            const int TextWidth = QFontMetrics(LabelFont(true)).horizontalAdvance(DurationText);
            L.DurationVisible = true;
            // With W 130 the box ends at x 130 - 18 + 15 = 127 whatever the text width; an empty
            // duration text gives a zero-width box there.
            L.Duration = {W - 18 + 15 - TextWidth, Below, TextWidth, LineHeight};
            L.DurationAlignment = Qt::AlignRight;
            L.NumberVisible = true;
            L.Number = {5, Below, W - 10, LineHeight};
            L.TextVisible = true;
            L.Text = {3, 30, W - 6, H - 40};
            break;
        }
        case TSlideType::stTransition:
            // The transition glyph is inset 3 pixels on every side but the bottom, which keeps 21
            // pixels for the centred duration. For H 55 the duration starts at y 38.
            L.Picture = {3, 3, W - 6, H - 24};
            L.DurationVisible = true;
            L.Duration = {5, L.Picture.bottom() + 1 + 4, W - 6, LineHeight};
            L.DurationAlignment = Qt::AlignHCenter;
            break;
        case TSlideType::stBackgroundMusic: {
            const int PictureHeight = H - 3;
            // The icon box is centred vertically: for H 28 it is 25 tall at y 1.
            L.Picture = {3, (H - PictureHeight) / 2, 32, PictureHeight};
            L.CaptionVisible = true;
            // the start text at the right, as wide as the longest one of a show under 100 minutes, with
            // its mark before it
            const int StartWidth = QFontMetrics(LabelFont(true)).horizontalAdvance("00:00.0") + 8;
            L.Start = {W - 6 - StartWidth, H - 21, StartWidth, LineHeight};
            // The caption fills from x 38 up to 2 pixels before the start label. With W 238 the
            // beats band spans x 38 to 231, 3 rows tall starting 6 rows above the bottom.
            L.Caption = {38, H - 21, L.Start.left() - 2 - 38, QFontMetrics(LabelFont(false)).height()};
            L.Beats = {38, H - 6, W - 6 - 38, 3};
            break;
        }
    }
    // A kind with no case above gets only Inner and Shadow, with every label hidden.
    return L;
}

QString TSlideImage::NumberText() const {
    // SlideNo 0 gives no number label.
    return Data_.SlideNo == 0 ? QString() : QStringLiteral("Slide %1").arg(Data_.SlideNo);
}

QString TSlideImage::DurationText() const {
    // A set DurationMs wins over the whole-second Duration: 2500 ms shows 2.5", while Duration 2
    // alone shows 2".
    if (Data_.DurationMs > 0)  // a time set to the music, to the tenth
        return QStringLiteral("%1\"").arg(QString::number(Data_.DurationMs / 1000.0, 'f', 1));
    return Data_.Duration == 0 ? QString() : QStringLiteral("%1\"").arg(Data_.Duration);
}

QString TSlideImage::CaptionText() const {
    return QString::fromStdString(Data_.FileCaption);
}

bool TSlideImage::ShowsDuration() const {
    return Data_.ShowDuration && Data_.SlideType != TSlideType::stBackgroundMusic;
}

// A neutral panel where the picture will be, with the photo's name and a small "preparing" mark under it.
void TSlideImage::PaintPreparing(QPainter& Painter, QRect Area) const {
    Painter.fillRect(Area, QColor(0xE4, 0xE4, 0xE4));
    Painter.setPen(QColor(tiles::Gray));
    Painter.setFont(LabelFont(false));
    // The name sits in the upper half, bottom-aligned, and the mark in the lower half from 2
    // pixels below the middle, so the two meet near the centre.
    const QRect Name = Area.adjusted(4, 4, -4, -Area.height() / 2);
    Painter.drawText(Name, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                     QFontMetrics(Painter.font()).elidedText(CaptionText(), Qt::ElideMiddle, Name.width()));
    Painter.setFont(LabelFont(false, 7));
    Painter.drawText(Area.adjusted(4, Area.height() / 2 + 2, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
                     PreparingMark);
}

void TSlideImage::Paint(QPainter& Painter, QPoint Origin, QSize Size, const QImage& Picture,
                        bool Preparing) const {
    // The instance overload passes the duration text, so a photo's duration box is sized to the
    // text it will show.
    const TTileLayout L = Layout(Size);
    Painter.save();
    Painter.translate(Origin);
    Painter.setPen(QColor(tiles::Silver));
    Painter.setBrush(QColor(tiles::MedGray));
    // A 1-pixel pen makes drawRect cover one pixel more in each direction, so shrinking by 1 keeps
    // the outline within Shadow.
    Painter.drawRect(L.Shadow.adjusted(0, 0, -1, -1));
    Painter.fillRect(L.Inner, QColor(Data_.Selected ? tiles::MedGray : tiles::Silver));

    // With no file or a null picture, nothing is drawn here and the panel colour shows through.
    if (!Data_.FileName.empty() && !Picture.isNull()) {
        // stretched to fit, its aspect kept, centred
        const QSize Fitted = Picture.size().scaled(L.Picture.size(), Qt::KeepAspectRatio);
        const QRect Target(L.Picture.x() + (L.Picture.width() - Fitted.width()) / 2,
                           L.Picture.y() + (L.Picture.height() - Fitted.height()) / 2, Fitted.width(),
                           Fitted.height());
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(Target, Picture);
    }
    // The preparing panel is painted after the picture, covering the picture box completely.
    if (Preparing) PaintPreparing(Painter, L.Picture);
    // Only photos carry the motion mark, drawn last over the picture box.
    if (Data_.IsPhoto() && Data_.Motion.Moves) PaintMotionMark(Painter, MotionMarkRect(L.Picture));

    const QColor LabelColour(Data_.Selected ? tiles::White : tiles::Gray);
    Painter.setPen(LabelColour);
    if (L.CaptionVisible) {
        Painter.setFont(LabelFont(false));
        Painter.drawText(
            L.Caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
            QFontMetrics(Painter.font()).elidedText(CaptionText(), Qt::ElideMiddle, L.Caption.width()));
    }
    // The bold font stays set for both the duration and the number labels.
    Painter.setFont(LabelFont(true));
    if (L.DurationVisible && ShowsDuration())
        Painter.drawText(L.Duration, L.DurationAlignment | Qt::AlignTop | Qt::TextSingleLine, DurationText());
    if (L.NumberVisible)
        Painter.drawText(L.Number, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, NumberText());
    if (L.TextVisible && !Data_.Text.empty()) {
        // the placeholder's hint keeps its grey whether selected or not
        Painter.setPen(QColor(tiles::Gray));
        Painter.setFont(LabelFont(false, 10));
        QString Text = QString::fromStdString(Data_.Text);
        // Turning CRLF pairs into single newlines keeps each line break of the hint a single
        // break.
        Text.replace("\r\n", "\n");
        Painter.drawText(L.Text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Text);
    }
    Painter.restore();
}
