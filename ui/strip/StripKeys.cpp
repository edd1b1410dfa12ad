/*
 * Works out the keyboard's moves from the slide list alone: where the current tile goes, and where
 * the selected photos go one place back or on. SelectByKey goes through the mouse's Press, so the
 * anchor and the same-kind rule stay the same for keys and clicks.
 */
#include "StripKeys.h"

#include <algorithm>

#include "StripSelection.h"

namespace strip {

int MovedCurrent(const TProject& Project, int Current, TKeyMove Move) {
    // the entries before the last transition and the placeholder
    const int LastSelectable = static_cast<int>(Project.SlideList().size()) - 3;
    if (LastSelectable < 0) return -1;
    if (Current < 0 || Current > LastSelectable) Current = 0;
    switch (Move) {
        case TKeyMove::Previous:
            return std::max(0, Current - 1);
        case TKeyMove::Next:
            return std::min(LastSelectable, Current + 1);
        case TKeyMove::First:
            return 0;
        case TKeyMove::Last:
            return LastSelectable;
    }
    return Current;
}

void SelectByKey(TProject& Project, int Index, bool Extend) {
    if (!IsSelectable(Project, Index)) return;
    ClearAll(Project);
    Press(Project, Index, Extend, false);
}

int MoveTarget(const TProject& Project, int Direction) {
    const auto& List = Project.SlideList();
    const int Placeholder = static_cast<int>(List.size()) - 1;
    int First = -1, Last = -1;
    // Photos sit at even indices; the loop stops short of the placeholder.
    for (int i = 0; i < Placeholder; i += 2)
        if (List[i]->Selected) {
            if (First < 0) First = i;
            Last = i;
        }
    if (First < 0) return -1;
    if (Direction < 0) return First >= 2 ? First - 2 : -1;
    // before the photo after the next one, or the placeholder
    return Last + 4 <= Placeholder ? Last + 4 : -1;
}

}  // namespace strip
