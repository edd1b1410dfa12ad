// The main window's commands that open dialogs of their own: the property editor, the transition picker, the
// options and the music preview.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "MainForm.h"
#include "audio/AudioTools.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/PhotoPropertyForm.h"
#include "publish/PageServer.h"
#include "publish/PublishDialog.h"
#include "publish/PublishTab.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionPicker.h"
#include "undo/ProjectUndo.h"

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
    // the editor shows the working copy: its own first (the photo leaves the strip when it cannot be made)
    const TSlideImageData* Edited = List[Photo].get();
    if (!WaitForCopies(std::string(Edited->FileName))) return;
    if (Photo >= static_cast<int>(List.size()) || List[Photo].get() != Edited) return;
    TPropertyEditorHost Host;
    Host.Project = Project_.get();
    Host.ProgramFolder = QString::fromStdString(Environment_.ProgramFolder);
    // the window's own dialogs would title the editor's messages with the window's caption
    Host.Dialogs = OwnDialogs_ ? nullptr : Dialogs_;
    Host.MovieSize = QSize(Project_->Options().Width, Project_->Options().Height);
    Host.Pictures = Environment_.Pictures;
    const TSlideImageData Before = Project_->Entry(Photo);
    const std::optional<TSlideImageData> TransitionBefore =
        Transition < 0 ? std::nullopt : std::optional(Project_->Entry(Transition));
    TProjectEdit Edit(*Undo_, tr("Photo Properties"));
    HoldEntries_ = true;
    const bool Confirmed = EditSlideProperties(
        Project_->Entry(Photo), Transition < 0 ? nullptr : &Project_->Entry(Transition), Host, this);
    HoldEntries_ = false;
    if (Confirmed) {
        // a change of the motion alone is named so
        TSlideImageData Moved = Before;
        Moved.Motion = Project_->Entry(Photo).Motion;
        const bool TransitionKept = !TransitionBefore || *TransitionBefore == Project_->Entry(Transition);
        if (TransitionKept && Moved == Project_->Entry(Photo) && !(Before.Motion == Moved.Motion))
            Edit.SetName(tr("Motion"));
    }
    Edit.Commit();
    Strip_->viewport()->update();
}

void TMainForm::ChangeTransition() {
    QString Glyph;
    // the window's own dialogs would title the picker's message with the window's caption
    if (!PickTransition(this, QString::fromStdString(Environment_.ProgramFolder), Glyph,
                        OwnDialogs_ ? nullptr : Dialogs_))
        return;
    ApplyTransitionNamed(QFileInfo(Glyph).completeBaseName());
}

void TMainForm::RunOptions() {
    if (Busy_) return;
    // reading the options may fail on a file that cannot be read
    QPointer<TOptionForm> Form;
    std::optional<TProjectEdit> Edit;
    Guarded([&] {
        Edit.emplace(*Undo_, tr("Options"), TProjectEdit::EntriesAndOptions);
        Form = new TOptionForm(*Project_, *Dialogs_, this);
    });
    if (!Form) return;
    const int Result = Form->EditOptions();
    // "&Apply" followed by "Cancel" leaves the files with the new options: the working copies follow them too
    const bool Rebuild = Form && Form->RebuildNeeded();
    delete Form;
    // the durations may have been applied to every slide, and the songs' crossfade changed
    Strip_->Relayout();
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
    // the selected entry takes the place of another one that plays; for the one playing, Play is Pause
    if (Audio_->Playing()) {
        if (Selected == PlayingIndex_) {
            Audio_->Paused() ? Audio_->Resume() : Audio_->Pause();
            return;
        }
        Audio_->Stop();
    }
    Audio_->Play(QFile::decodeName(QByteArray::fromStdString(Project_->Music(Selected).OriginalFile)));
    PlayingIndex_ = Audio_->Playing() ? Selected : -1;
}

void TMainForm::ShowMusicState() {
    // while music plays, Play becomes Pause
    const bool Pausing = Audio_->Playing() && !Audio_->Paused();
    const QIcon Icon = QIcon::fromTheme(Pausing ? "media-playback-pause" : "media-playback-start");
    const QString Hint = Pausing ? tr("Pause the music") : tr("Play selected music");
    if (QAction* Menu = Command("mniPlay")) {
        Menu->setText(Pausing ? tr("&Pause") : tr("&Play"));
        Menu->setStatusTip(Hint);
        Menu->setIcon(Icon);
    }
    if (QAction* Button = Command("tbnPlay")) {
        Button->setToolTip(Pausing ? tr("Pause") : tr("Play"));
        Button->setStatusTip(Hint);
        Button->setIcon(Icon);
    }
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

// ---- the Publish tab ----

void TMainForm::BrowseOutputFolder() {
    QString Start = PublishTab_->OutputFolder();
    if (Start.isEmpty()) Start = QString::fromStdString(Project_->LastFolder);
    QString Chosen = Dialogs_->ChooseFolder(tr("Please select a valid output folder."), Start);
    if (Chosen.isEmpty()) return;
    while (Chosen.size() > 1 && Chosen.endsWith('/')) Chosen.chop(1);
    PublishTab_->SetOutputFolder(Chosen);
    Project_->Publish = PublishTab_->Settings();
}

void TMainForm::PublishNow() {
    if (Busy_) return;
    TPublishTab& Tab = *PublishTab_;
    const auto Fail = [&](const QString& Text, QWidget* Focus, TMessageIcon Icon = TMessageIcon::Error) {
        Dialogs_->Message(Text, Icon);
        if (Focus) Focus->setFocus();
    };
    const int Type = std::max(0, Tab.PublishType());
    if (Project_->PhotoCount() < 1) return Fail(publishtext::EmptyShow, nullptr, TMessageIcon::Information);
    QString Folder = Tab.OutputFolder().trimmed();
    if (Folder.isEmpty()) return Fail(tr("Please select a valid output folder."), Tab.OutputEdit());
    if (QFileInfo(Tab.FlashFileName()).completeBaseName().isEmpty())
        return Fail(
            Type == 2 ? tr("Please specify an EXE file name.") : tr("Please specify a Flash file name."),
            Tab.FlashEdit());
    if (Type == 0 && QFileInfo(Tab.HtmlFileName()).completeBaseName().isEmpty())
        return Fail(tr("Please specify a HTML file name."), Tab.HtmlEdit());
    if (!Folder.endsWith('/')) Folder += '/';
    if (!QFileInfo(Folder).isDir()) {
        if (!Dialogs_->AskYesNo(
                QString("Directory is not found!\n\n'%1'\n\nDo you want to create it?").arg(Folder)))
            return;
        if (!QDir().mkpath(Folder)) return Fail("Create directory error!", Tab.OutputEdit());
    }
    const QString Flash = Folder + Tab.FlashFileName(), Html = Folder + Tab.HtmlFileName();
    if (QFileInfo::exists(Flash)) {
        const QString Targets = Type == 0 && QFileInfo::exists(Html) ? Flash + "\n" + Html : Flash;
        if (!Dialogs_->AskYesNo(
                QString("Target file(s) already existing!\n\n%1\n\n Do you want to overwrite?").arg(Targets)))
            return;
    }
    TSlideshowOptions Options;
    Options.ProjectFile = Project_->ProjectFile();
    // as the music line shows the songs placed
    Options.MusicCrossfade = Project_->MusicCrossfade();
    Options.PublishType = static_cast<uint8_t>(Type);
    Options.Title = Tab.Title().toStdString();
    Options.OutputFolder = QFile::encodeName(Folder).toStdString();
    // the movie's name ends with ".swf" whatever the type; the executable takes the movie's name
    Options.FlashFileName =
        QFile::encodeName(QFileInfo(Tab.FlashFileName()).completeBaseName() + ".swf").toStdString();
    Options.HtmlFileName = QFile::encodeName(Tab.HtmlFileName()).toStdString();
    const QSize VideoSize = Tab.VideoSize();
    Options.VideoWidth = VideoSize.width();
    Options.VideoHeight = VideoSize.height();
    Options.VideoFrameRate = Tab.VideoFrameRate();
    if (RunPublishing(Options))
        Guarded([&] {
            Project_->Settings().Update(
                [&](TIniFile& Ini) { Ini.WriteInteger(settings::Main, "PublishType", Type); });
            // what it was published with is offered again when the project is reopened
            Project_->Publish = Tab.Settings();
            Project_->SavePublishSettings();
        });
}

bool TMainForm::RunPublishing(const TSlideshowOptions& Options) {
    StopMusic();
    // the movie is made of the working copies: all of them first
    if (!WaitForCopies()) return false;
    if (Project_->PhotoCount() < 1) {
        ShowMessage(publishtext::EmptyShow, TMessageKind::Information);
        return false;
    }
    TPublishEnvironment Environment;
    Environment.ProgramFolder = Environment_.ProgramFolder;
    Environment.SettingsFile = Environment_.SettingsFile;
    QPointer<TPictavoForm> Dialog = new TPictavoForm(Project_->SlideList(), Project_->MusicList(), Options,
                                                     *Dialogs_, *Pages_, this, Environment);
    Dialog->SetOpenUrl(Environment_.OpenUrl);
    HoldEntries_ = true;
    const bool Done = Dialog->Run();
    HoldEntries_ = false;
    delete Dialog;
    return Done;
}
