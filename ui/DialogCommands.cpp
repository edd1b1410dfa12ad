// The main window's commands that open dialogs of their own: the property editor, the transition picker, the
// options and the music preview.
#include <QFileInfo>

#include "MainForm.h"
#include "dialogs/PhotoPropertyForm.h"
#include "transitions/TransitionPicker.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"

void TMainForm::EditProperties() {
    if (Busy()) return;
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
    // the empty transition before the placeholder has no photo after it
    if (Photo >= static_cast<int>(List.size()) || !List[Photo]->IsPhoto()) return;
    TPropertyEditorHost Host;
    Host.Project = Project_.get();
    Host.ProgramFolder = QString::fromStdString(Environment_.ProgramFolder);
    // the window's own dialogs would title the editor's messages with the window's caption
    Host.Dialogs = OwnDialogs_ ? nullptr : Dialogs_;
    Host.MovieSize = QSize(Project_->Options().Width, Project_->Options().Height);
    const bool Confirmed = EditSlideProperties(
        Project_->Entry(Photo), Transition < 0 ? nullptr : &Project_->Entry(Transition), Host, this);
    if (Confirmed) Project_->SetModified(true);
    Strip_->viewport()->update();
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
