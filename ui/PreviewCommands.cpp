// "Preview Show": the project's show composed into a temporary file with the publishing pipeline, with the
// progress window, then played in a window of its own. The output folder and the settings stay as they were.
#include "MainForm.h"
#include "preview/ShowComposer.h"
#include "preview/ShowPreviewForm.h"

#include <cstdio>

TShowPreviewForm* TMainForm::ShowPreview() const {
    return ShowPreview_;
}

void TMainForm::PreviewShow() {
    if (Busy_ || Composer_) return;
    PreviewClock_.start();
    if (Project_->PhotoCount() < 1) {
        ShowMessage(publishtext::EmptyShow, TMessageKind::Information);
        return;
    }
    StopMusic();
    // one preview at a time: the new one shows the show as it is now
    if (ShowPreview_) ShowPreview_->close();
    TPublishEnvironment Environment;
    Environment.ProgramFolder = Environment_.ProgramFolder;
    Environment.SettingsFile = Environment_.SettingsFile;
    Composer_ = new TShowComposer(Project_->SlideList(), Project_->MusicList(), Project_->ProjectFile(),
                                  std::move(Environment), this);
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
        if (!Composer->Error().isEmpty()) Dialogs_->Message(Composer->Error(), TMessageIcon::Error);
        return;
    }
    ShowPreview_ = new TShowPreviewForm(Composer->TakeFolder(), Composer->MovieFile(), Composer->StageSize(),
                                        Environment_.MakeScreen, this);
    connect(ShowPreview_->Screen(), &TMovieScreen::Playing, this, [this] {
        const qint64 Ms = PreviewClock_.elapsed();
        if (!qEnvironmentVariableIsEmpty("PICTAVO_PLAYER_LOG"))
            std::fprintf(stderr, "pictavo: Preview Show plays %lld ms after the command\n",
                         static_cast<long long>(Ms));
        emit ShowPreviewPlaying(Ms);
    });
    ShowPreview_->show();
}
