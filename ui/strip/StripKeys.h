// What the keyboard does on the slide strip: the current tile moves, selects and extends the selection, and
// the selected photos move one place. Works on the project's data alone, like the mouse's rules.
#pragma once

#include "Project.h"

namespace strip {

enum class TKeyMove { Previous, Next, First, Last };

// The entry the current tile moves to; -1 when the strip has no selectable entry. A current tile out of
// range counts as the first.
int MovedCurrent(const TProject& Project, int Current, TKeyMove Move);
// The current tile became Index: it alone is selected and is the anchor, or with Extend the entries of the
// anchor's kind from the anchor to it are.
void SelectByKey(TProject& Project, int Index, bool Extend);
// Where the selected photos go one place back (Direction -1) or on (+1): the index to move them before, -1
// when they are at that end already or no photo is selected.
int MoveTarget(const TProject& Project, int Direction);

}  // namespace strip
