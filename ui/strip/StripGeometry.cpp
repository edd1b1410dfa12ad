/*
 * Turns entry and music indices into rectangles in content coordinates from fixed steps, and turns
 * a point back into the entry, music entry or music hint under it. HitTest uses the same formulas
 * as EntryRect and MusicRect, so a change to the spacing must be made in both. The separator
 * width, the hint and the content width all follow the last entry's x, which is the placeholder's.
 */
#include "StripGeometry.h"

#include <algorithm>

#include "SlideImage.h"

namespace strip {

// K is the photo column: index 3 gives K 1, so the transition sits at x 136 + 182 = 318, y 41,
// beside photo 2 at x 185.
QRect EntryRect(int Index) {
    const int K = Index / 2;
    if (Index % 2 == 0) return {QPoint(3 + PhotoStep * K, 5), tiles::PhotoSize};
    return {QPoint(136 + PhotoStep * K, 41), tiles::TransitionSize};
}

QRect MusicRect(int Index) {
    return {QPoint(3 + MusicStep * Index, MusicY), tiles::MusicSize};
}

int SeparatorWidth(int EntryCount, int VisibleWidth) {
    return std::max(EntryRect(EntryCount - 1).x(), VisibleWidth - 20);
}

QRect MusicHintRect(int EntryCount, int VisibleWidth) {
    return {3, MusicHintY, std::max(MusicHintMinWidth, SeparatorWidth(EntryCount, VisibleWidth)),
            MusicHintHeight};
}

QRect MarkerRect(int TileX) {
    return {TileX - 5, MarkerY, MarkerWidth, MarkerHeight};
}

int ContentWidth(int EntryCount, int MusicCount, int VisibleWidth) {
    // The right edge of the last entry plus the same 3 pixels of margin as on the left, widened
    // for a longer music line and never narrower than the view.
    int Right = EntryRect(EntryCount - 1).right() + 1 + 3;
    if (MusicCount > 0) Right = std::max(Right, MusicRect(MusicCount - 1).right() + 1 + 3);
    return std::max({Right, MusicHintRect(EntryCount, VisibleWidth).right() + 1, VisibleWidth});
}

THit HitTest(QPoint P, int EntryCount, int MusicCount, int VisibleWidth) {
    if (P.y() >= MusicY) {
        // Division truncates toward zero, so x 0 to 2 would also give K 0; the x >= 3 test keeps
        // those points off the first music entry.
        const int K = (P.x() - 3) / MusicStep;
        if (P.x() >= 3 && K < MusicCount && MusicRect(K).contains(P)) return {THit::Music, K};
        if (MusicHintRect(EntryCount, VisibleWidth).contains(P)) return {THit::MusicHint, -1};
        return {};
    }
    // Only the photo and the transition of column K can contain P: x 200 gives K (197 / 182) = 1,
    // so only entries 2 and 3 are tested.
    const int K = std::max(0, (P.x() - 3) / PhotoStep);
    for (const int Index : {2 * K, 2 * K + 1})
        if (Index < EntryCount && EntryRect(Index).contains(P)) return {THit::Entry, Index};
    return {};
}

}  // namespace strip
