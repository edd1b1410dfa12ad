/*
 * Turns a song's place in the show into the music bar's start label and beat ticks. It uses the
 * Start and Beats rectangles of the music-bar layout and draws both on top of a bar that is
 * already painted.
 */
#include "MusicMarks.h"

#include <cmath>

#include "MusicPlan.h"
#include "SlideImage.h"
#include "audio/MusicBeats.h"

QString SongStartText(const TSongMarks& Marks) {
    return Marks.Start ? QString::fromStdString(ShowTimeText(*Marks.Start)) : QString();
}

std::vector<int> SongBeatXs(QSize Size, const TSongMarks& Marks) {
    std::vector<int> Xs;
    // A left-out song, or one with no play length, gets no ticks; the check also keeps the
    // division below from dividing by zero.
    if (!Marks.Start || Marks.Length <= 0) return Xs;
    const QRect Band = TSlideImage::Layout(TSlideType::stBackgroundMusic, Size).Beats;
    for (const double T : Marks.Beats) {
        if (T < 0 || T > Marks.Length) continue;
        // Beat time maps linearly onto the band's pixels. With Length 10000 ms and a band 200
        // wide, a beat at 5000 ms lands at left + lround(0.5 * 199) = left + 100, and a beat at
        // Length lands on the band's last pixel.
        Xs.push_back(Band.left() + static_cast<int>(std::lround(T / Marks.Length * (Band.width() - 1))));
    }
    return Xs;
}

void PaintSongMarks(QPainter& Painter, QPoint Origin, QSize Size, const TSongMarks& Marks, bool Selected) {
    if (!Marks.Start) return;
    const TTileLayout L = TSlideImage::Layout(TSlideType::stBackgroundMusic, Size);
    Painter.save();
    Painter.translate(Origin);
    const QColor Label(Selected ? tiles::White : tiles::Gray);
    // a small play mark, then the time
    const QRect Start = L.Start;
    // The play triangle is 6 pixels tall and 4 wide, centred on the label's middle row; the text
    // below starts 8 pixels in to leave room for it.
    const int Middle = Start.top() + Start.height() / 2;
    const QPoint Mark[] = {
        {Start.left(), Middle - 3}, {Start.left(), Middle + 3}, {Start.left() + 4, Middle}};
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Label);
    Painter.drawPolygon(Mark, 3);
    Painter.setPen(Label);
    Painter.setFont(TSlideImage::LabelFont(true));
    Painter.drawText(Start.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     SongStartText(Marks));
    Painter.setPen(QColor(BeatMarkColour));
    // Each tick runs from the band's top row to its bottom row inclusive.
    for (const int X : SongBeatXs(Size, Marks)) Painter.drawLine(X, L.Beats.top(), X, L.Beats.bottom());
    Painter.restore();
}
