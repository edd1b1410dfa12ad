// Where the strip's parts lie, in content coordinates (a tile's place on the screen is its content x minus
// the scroll position): photo k at x 3 + 182k, the transition after it at 136 + 182k, the placeholder after
// the last photo, the separator line, the music hint and the music line below.
#pragma once

#include <QRect>

namespace strip {

inline constexpr int PhotoStep = 182;
inline constexpr int MusicStep = 241;
inline constexpr int SeparatorY = 140;
inline constexpr int MusicY = 145;
inline constexpr int MusicHintY = 147;
inline constexpr int MusicHintMinWidth = 506;
inline constexpr int MusicHintHeight = 20;
inline constexpr int MarkerWidth = 7, MarkerHeight = 138, MarkerY = 2;
// the pointer this close to the left or right edge scrolls a dragged tile's strip by ScrollStep
inline constexpr int ScrollMargin = 3, ScrollStep = 8;
inline constexpr int DragDistance = 20;

// The rectangle of strip entry Index (photos at even indices, transitions at odd ones).
QRect EntryRect(int Index);
QRect MusicRect(int Index);
// The separator's width: to the placeholder's x, never narrower than the visible width - 20.
int SeparatorWidth(int EntryCount, int VisibleWidth);
QRect MusicHintRect(int EntryCount, int VisibleWidth);
// The move marker before the tile at TileX.
QRect MarkerRect(int TileX);
// The width of everything the strip shows.
int ContentWidth(int EntryCount, int MusicCount, int VisibleWidth);

struct THit {
    enum Kind { Background, Entry, Music, MusicHint } What = Background;
    int Index = -1;
};
// What lies at the content point P, for a strip of EntryCount entries and MusicCount music entries.
THit HitTest(QPoint P, int EntryCount, int MusicCount, int VisibleWidth);

}  // namespace strip
