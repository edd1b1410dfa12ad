// TSlideImage: what one entry of the slide strip or the music line shows, and where. A photo tile shows its
// picture, number, duration and file name, and a mark when the photo moves; a transition tile the effect's
// glyph and its duration; the placeholder its hint; a music bar the music icon and its caption, with room
// at its right for the song's start in the show and along its foot for its beats (MusicMarks). The strip
// paints tiles with it; whatever part of a tile the pointer is on, the strip treats the tile as one target.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "Project.h"

namespace tiles {
inline constexpr QSize PhotoSize{130, 130};  // photos and the placeholder
inline constexpr QSize TransitionSize{46, 55};
inline constexpr QSize MusicSize{238, 28};
// The panel colours: clSilver and clMedGray; the labels clGray, or white on a selected tile.
inline constexpr QRgb Silver = 0xC0C0C0, MedGray = 0xA4A0A0, Gray = 0x808080, White = 0xFFFFFF;
}  // namespace tiles

// Where the parts of a tile go, in tile coordinates, and which of them show.
struct TTileLayout {
    QRect Inner, Shadow, Picture, Caption, Duration, Number, Text;
    QRect Start, Beats;  // music bars: the song's start in the show, and the band its beats are ticked on
    bool CaptionVisible = false, DurationVisible = false, NumberVisible = false, TextVisible = false;
    Qt::Alignment DurationAlignment = Qt::AlignLeft;
};

class TSlideImage {
  public:
    explicit TSlideImage(const TSlideImageData& Data) : Data_(Data) {}

    // The layout of a tile of Size for the entry's kind.
    static TTileLayout Layout(TSlideType Type, QSize Size, const QString& DurationText = {});
    TTileLayout Layout(QSize Size) const { return Layout(Data_.SlideType, Size, DurationText()); }

    // The labels' texts: "Slide 3" or nothing for 0; 2" for 2 seconds, or nothing for 0.
    QString NumberText() const;
    QString DurationText() const;
    QString CaptionText() const;
    // Whether the duration label shows (ShowDuration; on music bars never).
    bool ShowsDuration() const;

    // Paints the tile with its top-left corner at Origin. Picture is the entry's picture scaled for the tile,
    // null while it loads or when there is none. Preparing: the photo's working copy is still being made, so
    // the tile shows the photo's name and the mark instead.
    void Paint(QPainter& Painter, QPoint Origin, QSize Size, const QImage& Picture,
               bool Preparing = false) const;
    static constexpr const char* PreparingMark = "preparing...";

    static QFont LabelFont(bool Bold, int PointSize = 8);

  private:
    void PaintPreparing(QPainter& Painter, QRect Area) const;

    const TSlideImageData& Data_;
};

// The tile size of an entry of that kind.
QSize TileSize(TSlideType Type);
