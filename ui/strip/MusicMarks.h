// What a music bar shows of its song's place in the show: the time the song starts at, at the right of the
// bar, and a small tick along the bar's foot where each of its beats falls, the bar standing for the time
// the song plays. A song left out of the show shows neither. Only drawn: the caption stays as it is.
#pragma once

#include <QPainter>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct TSongMarks {
    std::optional<int64_t> Start;  // ms in the show; none for a song left out
    int32_t Length = 0;            // how long it plays (ms)
    std::vector<double> Beats;     // ms from its start, rising
    bool operator==(const TSongMarks&) const = default;
};

// "m:ss.s" of the start, empty for a song left out.
QString SongStartText(const TSongMarks& Marks);
// The x of each beat's tick in a bar of Size, in tile coordinates; beats after the song stops are left out.
std::vector<int> SongBeatXs(QSize Size, const TSongMarks& Marks);
// Draws them onto the bar of Size at Origin, in the labels' colour (Selected: white) and the beats' colour.
void PaintSongMarks(QPainter& Painter, QPoint Origin, QSize Size, const TSongMarks& Marks, bool Selected);
