// What the strip accepts while something is dragged over it, and what a drop then does.
#pragma once

#include <optional>

#include "Project.h"
#include "StripGeometry.h"

namespace mime {
// Tiles of a strip: the token of the strip they come from, so that tiles of another window or program are
// never taken for a move.
inline constexpr const char* StripTiles = "application/x-pictavo-strip-tiles";
// An effect of the transition list: its name.
inline constexpr const char* Transition = "application/x-pictavo-transition";
}  // namespace mime

namespace strip {

enum class TDragSource {
    Tiles,        // tiles of this strip
    PhotoList,    // items of the explorer's photo list
    Transitions,  // an effect of the transition list
    Files,        // files from another program
    Other,
};

struct TDragOver {
    TDragSource Source = TDragSource::Other;
    THit Hit;
    int ContentY = 0;
    // photo list drags: whether its selected item is music
    bool MusicItem = false;
};

struct TDropDecision {
    bool Accept = false;
    std::optional<int> MarkerTileX;  // where the move marker shows; none: hidden
};

TDropDecision DecideDrag(const TProject& Project, const TDragOver& Drag);

// What a drop does.
struct TDropAction {
    enum Kind {
        Nothing,
        AppendPhotos,     // the photo list's items after the last photo
        InsertPhotos,     // the photo list's items before the photo at Index
        AddMusicItems,    // the photo list's music items
        ApplyTransition,  // the dragged effect to the transition at Index, or to the one before the photo
                          // there
        MoveTiles,        // the selected photos before the photo (or the placeholder) at Index
        AddFiles,         // files of another program, photos and music
    } What = Nothing;
    int Index = -1;
};

// DraggedIndex: for tile drags, the tile the drag started on.
TDropAction DecideDrop(const TProject& Project, const TDragOver& Drag, int DraggedIndex = -1);

}  // namespace strip
