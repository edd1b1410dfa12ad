// How mouse presses select entries of the slide strip and the music line. Works on the project's data alone,
// so that the rules are tested without a window.
#pragma once

#include "Project.h"

namespace strip {

// Whether a press on entry Index selects anything: never the placeholder nor the transition after the last
// photo, which holds no effect.
bool IsSelectable(const TProject& Project, int Index);

// A press of the mouse button on entry Index with Shift or Ctrl held or not: Ctrl toggles it, Shift selects
// the range from the anchor, a plain press selects it alone unless it is one of several selected. False when
// nothing happened.
bool Press(TProject& Project, int Index, bool Shift, bool Ctrl);
// The button released on entry Index: without Shift or Ctrl, of several selected entries only that one
// stays selected.
void Release(TProject& Project, int Index, bool Shift, bool Ctrl);
// A press on music entry Index: that entry alone is selected.
void PressMusic(TProject& Project, int Index);
// A click on the strip's empty background: nothing stays selected.
void ClearAll(TProject& Project);
// Every strip entry but the last transition and the placeholder.
void SelectAll(TProject& Project);

int SelectedCount(const TProject& Project);
// The first selected strip entry, -1 when none is.
int FirstSelected(const TProject& Project);
// The selected music entry with the highest index, -1 when none is.
int LastSelectedMusic(const TProject& Project);

}  // namespace strip
