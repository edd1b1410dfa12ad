// The previews of the show, neither of which writes into the output folder or the settings: "Preview Show"
// draws it at once at any moment; "Preview in Web Player" composes the movie into a temporary file with the
// publishing pipeline, with the progress window, then plays it in a window of its own.
#include "MainForm.h"
#include "preview/ShowComposer.h"
#include "preview/ShowPreviewForm.h"
#include "preview/StagePreviewForm.h"

#include <QElapsedTimer>
#include <cstdio>
#include <map>

#include "copies/WorkingCopyQueue.h"
#include "preview/StagePreview.h"
#include "preview/TimeLine.h"
#include "strip/SlideStrip.h"

TShowPreviewForm* TMainForm::ShowPreview() const {
    // made hidden when composing starts, it is the preview once it shows
    return ShowPreview_ && ShowPreview_->isVisible() ? ShowPreview_.data() : nullptr;
}

void TMainForm::PreviewShow() {
    if (Busy_ || Composer_) return;
    PreviewClock_.start();
    if (Project_->PhotoCount() < 1) {
        ShowMessage(publishtext::EmptyShow, TMessageKind::Information);
        return;
    }
    StopMusic();
    // the movie is made of the working copies: all of them first
    if (!WaitForCopies()) return;
    if (Project_->PhotoCount() < 1) return ShowMessage(publishtext::EmptyShow, TMessageKind::Information);
    // one preview at a time: the new one shows the show as it is now
    if (ShowPreview_) ShowPreview_->close();
    // the player gets ready while the show is composed
    ShowPreview_ = new TShowPreviewForm(Environment_.MakeScreen, this);
    connect(ShowPreview_->Screen(), &TMovieScreen::Playing, this, [this] {
        const qint64 Ms = PreviewClock_.elapsed();
        if (!qEnvironmentVariableIsEmpty("PICTAVO_PLAYER_LOG"))
            std::fprintf(stderr, "pictavo: Preview Show plays %lld ms after the command\n",
                         static_cast<long long>(Ms));
        emit ShowPreviewPlaying(Ms);
    });
    TPublishEnvironment Environment;
    Environment.ProgramFolder = Environment_.ProgramFolder;
    Environment.SettingsFile = Environment_.SettingsFile;
    Composer_ = new TShowComposer(Project_->SlideList(), Project_->MusicList(), Project_->ProjectFile(),
                                  std::move(Environment), this);
    Composer_->SetMusicCrossfade(Project_->MusicCrossfade());
    connect(Composer_, &TShowComposer::Progress, this, [this](const QString& Text, int Percent) {
        if (!Composer_) return;
        if (!Progress_.Show(Text, Percent) && Composer_) Composer_->Cancel();
    });
    connect(Composer_, &TShowComposer::Ended, this, &TMainForm::ShowComposed);
    // the window is busy from here: the project stays as the worker reads it
    Progress_.Show(publishtext::AnalyzingPhotos, 0);
    if (!Composer_->Start()) ShowComposed();
}

void TMainForm::ShowComposed() {
    Progress_.Hide();
    TShowComposer* Composer = Composer_;
    Composer_ = nullptr;
    Composer->deleteLater();
    if (!Composer->Done()) {
        if (ShowPreview_) ShowPreview_->deleteLater();
        ShowPreview_ = nullptr;
        if (!Composer->Error().isEmpty()) Dialogs_->Message(Composer->Error(), TMessageIcon::Error);
        return;
    }
    if (!qEnvironmentVariableIsEmpty("PICTAVO_PLAYER_LOG"))
        std::fprintf(stderr, "pictavo: Preview Show composed %lld ms after the command\n",
                     static_cast<long long>(PreviewClock_.elapsed()));
    if (ShowPreview_)
        ShowPreview_->Play(Composer->TakeFolder(), Composer->MovieFile(), Composer->StageSize());
}

TStagePreviewForm* TMainForm::StagePreview() const {
    return StagePreview_.data();
}

void TMainForm::PreviewStage() {
    if (Busy_) return;
    QElapsedTimer Clock;
    Clock.start();
    if (Project_->PhotoCount() < 1) {
        ShowMessage(publishtext::EmptyShow, TMessageKind::Information);
        return;
    }
    StopMusic();
    // one preview at a time: the new one shows the show as it is now
    if (StagePreview_) StagePreview_->close();
    StagePreview_ = new TStagePreviewForm(this);
    connect(StagePreview_, &TStagePreviewForm::WebPlayerAsked, this, [this] {
        if (StagePreview_) StagePreview_->Preview()->Pause();
        PreviewShow();
    });
    const bool Log = !qEnvironmentVariableIsEmpty("PICTAVO_PLAYER_LOG");
    connect(StagePreview_, &TStagePreviewForm::FrameShown, this, [Clock, Log] {
        if (Log)
            std::fprintf(stderr, "pictavo: Preview Show draws its first frame %lld ms after the command\n",
                         static_cast<long long>(Clock.elapsed()));
    });
    connect(StagePreview_, &TStagePreviewForm::PhotoShown, this, [this, Clock, Log] {
        const qint64 Ms = Clock.elapsed();
        if (Log && StagePreview_) {
            // where the time line lies on the screen and which moment is shown, for checks driving the mouse
            const TTimeLine* Line = StagePreview_->Preview()->TimeLine();
            const QRect Bar(Line->mapToGlobal(Line->Bar().topLeft()), Line->Bar().size());
            std::fprintf(
                stderr,
                "pictavo: Preview Show shows its first photo %lld ms after the command; time line at "
                "%d,%d %dx%d\n",
                static_cast<long long>(Ms), Bar.x(), Bar.y(), Bar.width(), Bar.height());
            connect(StagePreview_->Preview(), &TStagePreview::PositionChanged, this,
                    [](double T) { std::fprintf(stderr, "pictavo: Preview Show shows %.0f ms\n", T); });
        }
        emit StagePreviewShown(Ms);
    });
    TPublishEnvironment Environment;
    Environment.ProgramFolder = Environment_.ProgramFolder;
    Environment.SettingsFile = Environment_.SettingsFile;
    StagePreview_->Preview()->SetBeatSource(&Strip_->Beats(), Project_->MusicList(),
                                            Project_->MusicCrossfade());
    StagePreview_->Open(Project_->SlideList(), Project_->MusicList(), Project_->ProjectFile(), Environment);
    // it opens at once: the photos whose copies are still being made show as such until they are
    std::map<std::string, QString> Pending;
    for (const auto& E : Project_->SlideList())
        if (E->IsPhoto() && Copies_->Awaited(E->FileName))
            Pending.emplace(E->FileName, QString::fromStdString(E->FileCaption));
    StagePreview_->SetCopies(std::move(Pending), Copies_->Finished(), Copies_->Ordered());
    TStagePreviewForm* Form = StagePreview_;
    const auto Ready = [Form](const QString& Target) { Form->CopyReady(Target.toStdString()); };
    connect(Copies_.get(), &TWorkingCopyQueue::Made, Form, Ready);
    connect(Copies_.get(), &TWorkingCopyQueue::Failed, Form, Ready);
    connect(Copies_.get(), &TWorkingCopyQueue::Changed, Form,
            [this, Form] { Form->CopiesChanged(Copies_->Finished(), Copies_->Ordered()); });
}
