// The main window's side of the working copies made on worker threads: a tile shows its copy once it is
// made, a photo whose first copy fails leaves the strip and is named with the reason, and whatever needs the
// copies (publishing, the previews, the property editor) waits for them with the progress window. A photo
// added with the automatic motion gets it once what its picture is about is found with its copy.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "MainForm.h"
#include "copies/WorkingCopyQueue.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"
#include "undo/ProjectUndo.h"

namespace {

QString PathText(const QString& Path) {
    return QFile::decodeName(Path.toUtf8());
}

}  // namespace

void TMainForm::ConnectCopies() {
    Strip_->SetCopies(Copies_.get());
    connect(Copies_.get(), &TWorkingCopyQueue::Aimed, this, &TMainForm::CopyAimed);
    connect(Copies_.get(), &TWorkingCopyQueue::Made, this, &TMainForm::CopyMade);
    connect(Copies_.get(), &TWorkingCopyQueue::Failed, this, &TMainForm::CopyFailed);
    connect(Copies_.get(), &TWorkingCopyQueue::Damaged, this, [this](const QString& Message) {
        CopyMessages_.emplace_back(ForDisplay(Message.toStdString()), TMessageIcon::Warning);
        QTimer::singleShot(0, this, &TMainForm::TellCopyProblems);
    });
}

void TMainForm::CopyAimed(const QString& Target, const TFoundAim& Found) {
    const std::string Copy = Target.toStdString();
    const std::optional<TMotion> Motion = Project_->AimedMotion(Copy, Found);
    if (!Motion) return;
    const auto Give = [&](TSlideImageData& Photo) {
        return TProject::GiveAimedMotion(Photo, Copy, *Motion, Found.Angle);
    };
    // the photo the motion is for may have left the strip (undone, removed): the steps that bring it back
    // bring it with its motion
    for (const auto& E : Project_->SlideList()) Give(*E);
    Undo_->Amend(Copy, Give);
}

void TMainForm::CopyMade(const QString& Target) {
    // a copy ordered without its aim tells none
    Project_->ForgetAim(Target.toStdString());
    if (Strip_) Strip_->PictureChanged(Target.toStdString());
}

bool TMainForm::AwaitAims() {
    return WaitUntil([this] { return Project_->AimsAwaited() > 0; });
}

void TMainForm::CopyFailed(const QString& Target, const QString& Source, const QString& Reason, bool First) {
    Project_->ForgetAim(Target.toStdString());
    if (First) {
        FailedCopies_.insert(Target.toStdString());
        FailuresWaiting_ = true;
        NotAdded_ << PathText(Source) + ": " + ForDisplay(Reason.toStdString());
        RemoveFailedPhotos();
    } else {
        // made again (rotated, new options): the copy that was there stays
        CopyMessages_.emplace_back(ForDisplay(Reason.toStdString()), TMessageIcon::Error);
    }
    QTimer::singleShot(0, this, &TMainForm::TellCopyProblems);
}

void TMainForm::RemoveFailedPhotos(bool Now) {
    if (!FailuresWaiting_) return;
    // a loop, a dialog or a worker may be working through the entries: a later look
    if (!Now && (Busy_ || Composer_ || HoldEntries_ || QApplication::activeModalWidget())) {
        if (!RemovalWaits_) {
            RemovalWaits_ = true;
            QTimer::singleShot(200, this, [this] {
                RemovalWaits_ = false;
                RemoveFailedPhotos();
            });
        }
        return;
    }
    FailuresWaiting_ = false;
    // not a step of its own: undo and redo take such photos out again as they put states back
    bool Removed = false;
    const auto& List = Project_->SlideList();
    for (int i = static_cast<int>(List.size()) - 3; i >= 0; i -= 2)
        if (List[i]->IsPhoto() && FailedCopies_.count(List[i]->FileName)) {
            Project_->DeleteSlide(i);
            Removed = true;
        }
    if (!Removed) return;
    Strip_->Relayout();
    UpdateStripBar();
    UpdateStatusPanels();
    UpdateButtons(strip::FirstSelected(*Project_) >= 0 || strip::LastSelectedMusic(*Project_) >= 0, true);
}

void TMainForm::TellCopyProblems() {
    // a message box turns the event loop: what fails meanwhile is told after it
    if (TellingProblems_) return;
    TellingProblems_ = true;
    while (!NotAdded_.isEmpty() || !CopyMessages_.empty()) {
        if (!NotAdded_.isEmpty()) {
            const QString Text = tr("These files were not added:") + "\n\n" + NotAdded_.join('\n');
            NotAdded_.clear();
            Dialogs_->Message(Text, TMessageIcon::Warning);
            continue;
        }
        const auto [Text, Icon] = CopyMessages_.front();
        CopyMessages_.erase(CopyMessages_.begin());
        Dialogs_->Message(Text, Icon);
    }
    TellingProblems_ = false;
}

void TMainForm::ForgetCopies() {
    std::set<std::string> Open;
    for (const auto& E : Project_->SlideList())
        if (E->IsPhoto()) Open.insert(E->FileName);
    if (Open.empty()) {
        Copies_->Drop();
    } else {
        // a project just loaded orders its copies as it reads them
        Copies_->Keep(Open);
    }
    std::erase_if(FailedCopies_, [&](const std::string& Copy) { return !Open.count(Copy); });
    FailuresWaiting_ = !FailedCopies_.empty();
}

bool TMainForm::WaitForCopies(const std::string& Target) {
    if (!WaitUntil(
            [&] { return Target.empty() ? Copies_->Pending() > 0 : Copies_->Awaited(Target).has_value(); }))
        return false;
    RemoveFailedPhotos(true);
    return true;
}

bool TMainForm::WaitUntil(const std::function<bool()>& Waiting) {
    if (Waiting()) {
        QEventLoop Loop;
        bool Cancelled = false, Stepping = false, Again = false;
        const auto Step = [&] {
            // the progress window turns the event loop, which may call this again: the outer call goes on
            if (Stepping) {
                Again = true;
                return;
            }
            Stepping = true;
            do {
                Again = false;
                if (!Waiting()) {
                    Loop.quit();
                    break;
                }
                const int Total = std::max(1, Copies_->Ordered());
                const int Done = std::min(Copies_->Finished(), Total - 1);
                if (!Progress_.Show(tr("Preparing photos (%1 of %2)").arg(Done + 1).arg(Total),
                                    Done * 100 / Total)) {
                    Cancelled = true;
                    Loop.quit();
                    break;
                }
            } while (Again);
            Stepping = false;
        };
        const QMetaObject::Connection Changed =
            connect(Copies_.get(), &TWorkingCopyQueue::Changed, &Loop, Step);
        // Cancel is seen even while one copy takes long
        QTimer Look;
        connect(&Look, &QTimer::timeout, &Loop, Step);
        Look.start(100);
        Step();
        if (!Cancelled && Waiting()) Loop.exec();
        disconnect(Changed);
        Progress_.Hide();
        if (Cancelled) return false;
    }
    return true;
}
