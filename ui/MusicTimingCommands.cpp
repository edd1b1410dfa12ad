// The Music menu's commands that time the show to its music.
#include "MainForm.h"
#include "MusicTiming.h"
#include "strip/SlideStrip.h"
#include "undo/ProjectUndo.h"

namespace {

// Songs left out are named first; then why the times were kept, when they were.
void Tell(TMainForm& Form, const TMusicTimingResult& R) {
    for (const std::string& Song : R.Skipped) Form.ShowMessage(Song, TMessageKind::Warning);
    if (!R.Done) Form.ShowMessage(R.Message, TMessageKind::Warning);
}

}  // namespace

void TMainForm::FitShowToMusic() {
    if (Project_->PhotoCount() == 0) return;
    TProjectEdit Edit(*Undo_, tr("Fit Show to Music"));
    Tell(*this, ::FitShowToMusic(*Project_));
    Strip_->viewport()->update();
}

void TMainForm::TimeSlidesToBeat(int Every) {
    if (Project_->PhotoCount() == 0) return;
    TProjectEdit Edit(*Undo_, tr("Time Slides to the Beat"));
    Tell(*this, TimeShowToBeats(*Project_, Every));
    Strip_->viewport()->update();
}
