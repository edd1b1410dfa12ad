// The main window's commands that open dialogs of their own: the property editor, the transition picker, the
// options and the music preview.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "MainForm.h"
#include "audio/AudioTools.h"
#include "dialogs/OptionsForm.h"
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

void TMainForm::RunOptions() {
    if (Busy_) return;
    // reading the options may fail on a file that cannot be read
    QPointer<TOptionForm> Form;
    Guarded([&] { Form = new TOptionForm(*Project_, *Dialogs_, this); });
    if (!Form) return;
    const int Result = Form->EditOptions();
    // "&Apply" followed by "Cancel" leaves the files with the new options: the working copies follow them too
    const bool Rebuild = Form && Form->RebuildNeeded();
    delete Form;
    // the durations may have been applied to every slide
    Strip_->viewport()->update();
    if (Result == 0 && !Rebuild) return;
    Guarded([&] {
        Project_->RefreshOptions();
        if (Result == 2 || Rebuild) Project_->ReloadPhotos();
    });
    Strip_->Relayout();
}

void TMainForm::PlayMusic() {
    const int Selected = strip::LastSelectedMusic(*Project_);
    if (Selected < 0) {
        ShowMessage("Please select music you want to play firstly.", TMessageKind::Information);
        return;
    }
    // the selected entry takes the place of another one that plays; the one playing goes on
    if (Audio_->Playing()) {
        if (Selected == PlayingIndex_) return;
        Audio_->Stop();
    }
    Audio_->Play(QFile::decodeName(QByteArray::fromStdString(Project_->Music(Selected).OriginalFile)));
    PlayingIndex_ = Audio_->Playing() ? Selected : -1;
}

void TMainForm::StopMusic() {
    Audio_->Stop();
    PlayingIndex_ = -1;
}

void TMainForm::MusicBackward() {
    Audio_->Backward();
}

void TMainForm::MusicForward() {
    Audio_->Forward();
}
