#include "RecoveryKeeper.h"

#include <QtConcurrent/QtConcurrent>

#include "Project.h"
#include "forms/UserDialogs.h"

TRecoveryKeeper::TRecoveryKeeper(TProject& Project, TUserDialogs& Dialogs, const std::string& Folder,
                                 QObject* Parent, int DelayMs)
    : QObject(Parent), Project_(Project), Dialogs_(Dialogs), Folder_(Folder) {
    Disk_.setMaxThreadCount(1);
    Timer_.setSingleShot(true);
    Timer_.setInterval(DelayMs);
    connect(&Timer_, &QTimer::timeout, this, &TRecoveryKeeper::WriteNow);
}

TRecoveryKeeper::~TRecoveryKeeper() {
    Disk_.waitForDone();
}

void TRecoveryKeeper::ProjectChanged() {
    if (Project_.Modified()) {
        Timer_.start();
    } else {
        Timer_.stop();
        Pending_ = false;
        RemoveWritten();
    }
}

void TRecoveryKeeper::Pause(bool Paused) {
    Paused_ = Paused;
    if (!Paused && Pending_) {
        Pending_ = false;
        ProjectChanged();
    }
}

void TRecoveryKeeper::WriteNow() {
    if (!Project_.Modified()) return;
    if (Paused_) {
        Pending_ = true;
        return;
    }
    const std::string Path = Folder_.PathFor(Project_.ProjectFile());
    if (Path != Written_) RemoveWritten();
    Written_ = Path;
    // photos whose automatic motion is still found are kept standing now, and again once it may have come
    if (Project_.AimsAwaited() > 0) Timer_.start();
    // the text is taken here, on the window's thread; only the disk work goes to the other one
    TIniFile Content;
    try {
        Content = TRecoveryFolder::Content(Project_.ProjectContent(), Project_.ProjectFile());
    } catch (const std::exception&) {
        return;  // an unreadable settings file: the next change tries again
    }
    (void)QtConcurrent::run(&Disk_, [Folder = Folder_, Path, Content = std::move(Content)] {
        try {
            Folder.Write(Path, Content);
        } catch (const std::exception&) {
            // a recovery file that cannot be written leaves the project as it is; the next change tries again
        }
    });
}

void TRecoveryKeeper::RemoveWritten() {
    if (Written_.empty()) return;
    (void)QtConcurrent::run(&Disk_, [Path = Written_] { TRecoveryFolder::Remove(Path); });
    Written_.clear();
}

void TRecoveryKeeper::Discard() {
    Timer_.stop();
    Pending_ = false;
    RemoveWritten();
    Flush();
}

void TRecoveryKeeper::Flush() {
    Disk_.waitForDone();
}

bool TRecoveryKeeper::OfferRestore() {
    const std::vector<TRecoveryFile> Left = Folder_.LeftBehind();
    if (Left.empty()) return false;
    const TRecoveryFile& File = Left.front();
    const QString Name = File.ProjectFile.empty() ? QString("New Slideshow")
                                                  : QString::fromStdString(FileNameOf(File.ProjectFile));
    const QString Text =
        QString(
            "Pictavo was not closed normally. The changes to the project %1 were kept on %2.\n\n"
            "Do you want to restore them?")
            .arg(Name, QString::fromStdString(File.Saved));
    if (!Dialogs_.AskYesNo(Text)) {
        TRecoveryFolder::Remove(File.Path);
        return false;
    }
    if (!Project_.RestoreRecovery(File.Path, File.ProjectFile)) return false;
    // the restored project is written again under its own name, which is this file's
    Written_ = File.Path;
    emit Restored();
    return true;
}
