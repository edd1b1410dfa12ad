/*
 * Applies the selection rules for mouse presses to the Selected flags of the strip and music
 * entries and to the project's SelectionAnchor. Press and Release work as a pair: a plain press on
 * one of several selected tiles keeps them all so that a drag can move them, and the release then
 * narrows the selection to that tile. A plain press and PressMusic clear the other line's
 * selection.
 */
#include "StripSelection.h"

namespace strip {

namespace {

bool SameKind(const TSlideImageData& A, const TSlideImageData& B) {
    return A.SlideType == B.SlideType;
}

void DeselectMusic(TProject& Project) {
    for (const auto& M : Project.MusicList()) M->Selected = false;
}

}  // namespace

bool IsSelectable(const TProject& Project, int Index) {
    const int Last = static_cast<int>(Project.SlideList().size()) - 1;  // the placeholder
    // Last - 1 is the transition after the last photo: with 5 entries, Last is 4 and only 0 to 2
    // can be selected.
    return Index >= 0 && Index < Last - 1;
}

int SelectedCount(const TProject& Project) {
    int Count = 0;
    for (const auto& E : Project.SlideList()) Count += E->Selected;
    return Count;
}

int FirstSelected(const TProject& Project) {
    const auto& List = Project.SlideList();
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i]->Selected) return static_cast<int>(i);
    return -1;
}

int LastSelectedMusic(const TProject& Project) {
    const auto& List = Project.MusicList();
    for (size_t k = List.size(); k-- > 0;)
        if (List[k]->Selected) return static_cast<int>(k);
    return -1;
}

bool Press(TProject& Project, int Index, bool Shift, bool Ctrl) {
    if (!IsSelectable(Project, Index)) return false;
    const auto& List = Project.SlideList();
    const int Last = static_cast<int>(List.size()) - 1;
    int Anchor = Project.SelectionAnchor;
    // An anchor left out of range, for example after entries were removed, counts as the first
    // entry.
    if (Anchor < 0 || Anchor > Last) Anchor = 0;
    const TSlideImageData& AnchorEntry = *List[Anchor];
    TSlideImageData& Clicked = *List[Index];
    // Ctrl and Shift extend the selection; a plain press on a tile already selected keeps it, so that a drag
    // moves them all (the release narrows it to the tile when there was no drag); any other press starts
    // anew.
    const bool Several = SelectedCount(Project) > 1;
    // A Shift press with only one tile selected is not kept; the range below selects again from
    // scratch, starting at the anchor.
    const bool Keep = Ctrl || (Several && (Shift || Clicked.Selected));
    if (!Keep) {
        for (const auto& E : List) E->Selected = false;
        DeselectMusic(Project);
    }
    if (Shift) {
        const int From = std::min(Anchor, Index), To = std::max(Anchor, Index);
        for (int i = From; i <= To; ++i)
            List[i]->Selected = SameKind(*List[i], AnchorEntry) && IsSelectable(Project, i);
    } else if (Ctrl) {
        // Toggles the entry; a Ctrl press on an entry of a different kind than the anchor clears
        // it instead. Either way the anchor moves to Index.
        Clicked.Selected = !Clicked.Selected && SameKind(Clicked, AnchorEntry);
        DeselectMusic(Project);
        Project.SelectionAnchor = Index;
    } else {
        Clicked.Selected = true;
        Project.SelectionAnchor = Index;
    }
    return true;
}

void Release(TProject& Project, int Index, bool Shift, bool Ctrl) {
    // Narrows the selection only when several entries were selected, so it undoes the keep that
    // Press made for a possible drag.
    if (Shift || Ctrl || !IsSelectable(Project, Index) || SelectedCount(Project) <= 1) return;
    const auto& List = Project.SlideList();
    for (size_t i = 0; i < List.size(); ++i) List[i]->Selected = static_cast<int>(i) == Index;
}

void PressMusic(TProject& Project, int Index) {
    for (const auto& E : Project.SlideList()) E->Selected = false;
    const auto& Music = Project.MusicList();
    for (size_t k = 0; k < Music.size(); ++k) Music[k]->Selected = static_cast<int>(k) == Index;
}

void ClearAll(TProject& Project) {
    for (const auto& E : Project.SlideList()) E->Selected = false;
    DeselectMusic(Project);
}

void SelectAll(TProject& Project) {
    const auto& List = Project.SlideList();
    const int Last = static_cast<int>(List.size()) - 1;
    // Uses the same bound as IsSelectable; with an empty list Last is -1 and the loop does not
    // run.
    for (int i = 0; i <= Last; ++i) List[i]->Selected = i < Last - 1;
}

}  // namespace strip
