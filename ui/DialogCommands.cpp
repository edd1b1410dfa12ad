// The main window's commands that open dialogs of their own: the property editor, the transition picker, the
// options and the music preview.
#include <QFileInfo>

#include "MainForm.h"
#include "transitions/TransitionPicker.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"

void TMainForm::EditProperties() {
    const int First = strip::FirstSelected(*Project_);
    if (First < 0) {
        ShowMessage("Please select photos or transitions firstly.", TMessageKind::Information);
        return;
    }
    // a transition is edited with the photo after it, a photo with the transition before it (the first photo
    // with the one after it); a strip of one photo has no transition to pass
    const auto& List = Project_->SlideList();
    const int Photo = List[First]->IsTransition() ? First + 1 : First;
    int Transition = List[First]->IsTransition() ? First : (First == 0 ? 1 : First - 1);
    if (List.size() < 4) Transition = -1;
    (void)Photo;
    (void)Transition;
}

void TMainForm::ChangeTransition() {
    QString Glyph;
    if (!PickTransition(this, QString::fromStdString(Environment_.ProgramFolder), Glyph)) return;
    ApplyTransitionNamed(QFileInfo(Glyph).completeBaseName());
}

void TMainForm::RunOptions() {}

void TMainForm::PlayMusic() {
    const int Selected = strip::LastSelectedMusic(*Project_);
    if (Selected < 0) {
        ShowMessage("Please select music you want to play firstly.", TMessageKind::Information);
        return;
    }
    PlayingIndex_ = Selected;
}

void TMainForm::StopMusic() { PlayingIndex_ = -1; }
