/*
 * Builds the main window of a slideshow editor: a tab area (file explorer, transition list with a
 * preview, publish settings) sits above a strip of slides, with two status panels below. It
 * implements the window callbacks that the project calls back into: progress, messages, the save
 * question, file choice, title and strip refreshes. The project is created first, because the copy
 * queue, recovery keeper, undo history and strip all take it by reference; the layout is built
 * next, because later steps use its widgets. Progress_ reports its busy state through SetBusy, and
 * the commands check Busy_ before doing anything. The first show applies the saved window
 * settings, then offers recovered work or opens the project named on the command line. The
 * destructor tears things down in a fixed order.
 */
#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "VipsPictureTool.h"
#include "audio/AudioTools.h"
#include "copies/WorkingCopyQueue.h"
#include "explorer/FileExplorer.h"
#include "explorer/ThumbnailMaker.h"
#include "forms/SplashForm.h"
#include "preview/ShowComposer.h"
#include "publish/PageServer.h"
#include "publish/PublishTab.h"
#include "recovery/MissingFiles.h"
#include "recovery/RecoveryKeeper.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionList.h"
#include "transitions/TransitionPreview.h"
#include "undo/ProjectUndo.h"

namespace {

// The first status panel shows this whenever the project holds no photos, here and in
// UpdateStatusPanels.
const char* const StartHint = "Please click \"Add Photos\" button to start";
const char* const NewSlideshow = "New Slideshow";
// Both upper- and lower-case extensions are listed so that case-sensitive file systems match
// either spelling.
const char* const ProjectFilter = "Pictavo Project (*.pvs *.PVS);;All files (*)";

// Gives the absolute folder of a path, always ending in a slash: "/shows/trip.pvs" gives
// "/shows/", and a relative "pics/a.jpg" is resolved against the current folder.
QString FolderOf(const QString& Path) {
    QString F = QFileInfo(Path).absolutePath();
    if (!F.endsWith('/')) F += '/';
    return F;
}

}  // namespace

// Progress_ gets a callback into SetBusy, so the progress helper can turn the form's busy state on
// and off, and it can do so before Recovery_, Strip_ or ToolBar_ exist.
TMainForm::TMainForm(TMainFormEnvironment Environment, QWidget* Parent)
    : QMainWindow(Parent),
      Environment_(std::move(Environment)),
      Progress_(this, [this](bool B) { SetBusy(B); }) {
    setObjectName("mainForm");
    setMinimumSize(645, 600);
    // Any picture tool, dialogs or screen factory left out of the environment is replaced with a
    // default; the OwnX members keep those defaults alive as long as the form.
    if (!Environment_.Pictures) {
        OwnPictures_ = std::make_unique<TVipsPictureTool>();
        Environment_.Pictures = OwnPictures_.get();
    }
    if (!Environment_.Dialogs) OwnDialogs_ = std::make_unique<TQtDialogs>(this);
    Dialogs_ = Environment_.Dialogs ? Environment_.Dialogs : OwnDialogs_.get();
    if (!Environment_.MakeScreen)
        Environment_.MakeScreen = WebMovieScreens(QString::fromStdString(Environment_.ProgramFolder));
    // The project gets this form as its window, which is why the project-window methods below
    // exist; it starts on a blank project straight away.
    Project_ =
        std::make_unique<TProject>(*this, *Environment_.Pictures, TSettingsFile(Environment_.SettingsFile),
                                   Environment_.ProgramFolder, Environment_.WorkFolder);
    Project_->BeginNewProject();
    Copies_ = std::make_unique<TWorkingCopyQueue>(*Environment_.Pictures);
    // The project hands working copies to this queue; the destructor unhooks it again before the
    // queue is destroyed.
    Project_->SetCopyScheduler(Copies_.get());
    Pages_ = new TPageServer(this);
    // Recovery data lives in the settings file's folder: the path is decoded into a QString for
    // FolderOf and encoded back into a local 8-bit file name.
    Recovery_ = new TRecoveryKeeper(
        *Project_, *Dialogs_,
        QFile::encodeName(FolderOf(QFile::decodeName(Environment_.SettingsFile.c_str()))).toStdString(), this,
        Environment_.RecoveryDelayMs);
    Undo_ = new TProjectUndo(*Project_, this);
    connect(Undo_, &TProjectUndo::Restored, this, &TMainForm::ShowRestoredState);
    connect(Undo_, &TProjectUndo::Failed, this,
            [this](const QString& Text) { Dialogs_->Message(Text, TMessageIcon::Error); });
    // Must run before the audio tools, ConnectStrip and the transition fill, because they use
    // StatusPanels_[1], Strip_, Transitions_ and PublishTab_, all of which are created here.
    CreateLayout();
    Audio_ = std::make_unique<TAudioTools>(StatusPanels_[1], *Dialogs_);
    // -1 marks that nothing is playing.
    connect(Audio_.get(), &TAudioTools::Stopped, this, [this] { PlayingIndex_ = -1; });
    CreateCommands();
    connect(Audio_.get(), &TAudioTools::StateChanged, this, &TMainForm::ShowMusicState);
    auto* MusicTime = new QLabel;
    MusicTime->setObjectName("lblMusicTime");
    statusBar()->addPermanentWidget(MusicTime);
    Audio_->SetTimePanel(MusicTime);
    ConnectStrip();
    ConnectCopies();
    connect(PublishTab_, &TPublishTab::PublishRequested, this, &TMainForm::PublishNow);
    connect(PublishTab_, &TPublishTab::BrowseRequested, this, &TMainForm::BrowseOutputFolder);
    connect(PublishTab_, &TPublishTab::SettingsEdited, this,
            [this] { Project_->Publish = PublishTab_->Settings(); });
    // Selecting row 0 fires itemSelectionChanged, so the preview shows the first effect straight
    // away.
    Transitions_->Fill(QString::fromStdString(Environment_.ProgramFolder) + "Transitions/");
    if (Transitions_->count() > 0) Transitions_->setCurrentRow(0);
    Tabs_->setCurrentIndex(0);
    // The first argument of UpdateButtons tells whether anything is selected and the second
    // whether that selection is not music, matching the strip's EntrySelected, MusicSelected and
    // SelectionCleared handlers.
    StatusPanels_[0]->setText(StartHint);
    UpdateTitle();
    UpdateStripBar();
    UpdateButtons(false, true);
}

TMainForm::~TMainForm() {
    // a show being composed reads the project: it ends first
    delete Composer_;
    // the copies under way are waited for while the picture tool is still there
    Project_->SetCopyScheduler(nullptr);
    Copies_.reset();
    // the strip and the explorer go before the project they show
    delete Strip_;
    // PictureChanged, MusicAdded and SetBusy test Strip_ for null, so clearing it makes them skip
    // the strip if they are called while the remaining members are destroyed.
    Strip_ = nullptr;
}

// The splash is kept only so that the first show can close it.
void TMainForm::SetSplash(TFlashForm* Splash) {
    Splash_ = Splash;
}

// The tabs are added in a fixed order (explorer at 0, transitions at 1, publish at 2), and
// UpdateStripBar, the focus handler and the publish handler in ConnectStrip all rely on those
// indices.
void TMainForm::CreateLayout() {
    Tabs_ = new QTabWidget;
    Tabs_->setObjectName("tabs");
    const QImage MusicIcon(QString::fromStdString(Environment_.ProgramFolder) + "images/music64.ico");
    Explorer_ = new TFileExplorer(MusicIcon);
    // Alt+F and Alt+P belong to the File and Photo menus; the View menu switches to these tabs
    Tabs_->addTab(Explorer_, tr("File Explorer  "));

    auto* TransitionsTab = new QWidget;
    Transitions_ = new TTransitionList;
    Preview_ = new TTransitionPreview(QString::fromStdString(Environment_.ProgramFolder) + "Transitions/",
                                      Environment_.MakeScreen);
    // The preview has a fixed width of 296 and sits inside a plain one-pixel box with one-pixel
    // margins.
    Preview_->setFixedWidth(296);
    auto* PreviewFrame = new QFrame;
    PreviewFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* FrameLayout = new QVBoxLayout(PreviewFrame);
    FrameLayout->setContentsMargins(1, 1, 1, 1);
    FrameLayout->addWidget(Preview_);
    connect(Transitions_, &QListWidget::itemSelectionChanged, this,
            [this] { Preview_->ShowEffect(Transitions_->SelectedEffect()); });
    auto* TransitionsLayout = new QHBoxLayout(TransitionsTab);
    TransitionsLayout->addWidget(Transitions_, 1);
    TransitionsLayout->addWidget(PreviewFrame);
    Tabs_->addTab(TransitionsTab, tr("&Transition Effects "));

    PublishTab_ = new TPublishTab;
    Tabs_->addTab(PublishTab_, tr("Publish  "));
    // The strip bar's Apply actions depend on the current tab, so they are refreshed on every
    // switch; the transitions tab also takes the keyboard focus for its list.
    connect(Tabs_, &QTabWidget::currentChanged, this, [this](int Index) {
        UpdateStripBar();
        if (Index == 1) Transitions_->setFocus();
    });

    StripArea_ = new QWidget;
    StripArea_->setObjectName("stripArea");
    // The strip area keeps a fixed height of 234, with its tool bar above the strip and no gaps
    // between them.
    StripArea_->setFixedHeight(234);
    StripBar_ = new QToolBar;
    StripBar_->setObjectName("stripBar");
    StripBar_->setIconSize({16, 16});
    StripBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Strip_ = new TSlideStrip(*Project_);
    auto* StripLayout = new QVBoxLayout(StripArea_);
    StripLayout->setContentsMargins(0, 0, 0, 0);
    StripLayout->setSpacing(0);
    StripLayout->addWidget(StripBar_);
    StripLayout->addWidget(Strip_, 1);

    auto* Central = new QWidget;
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->addWidget(Tabs_, 1);
    Layout->addWidget(StripArea_);
    setCentralWidget(Central);

    // The first panel is fixed at 300 pixels; resizeEvent gives the second panel whatever width
    // remains.
    for (int i = 0; i < 2; ++i) {
        StatusPanels_[i] = new QLabel;
        StatusPanels_[i]->setObjectName(QString("statusPanel%1").arg(i));
        statusBar()->addWidget(StatusPanels_[i]);
    }
    StatusPanels_[0]->setFixedWidth(300);
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    // For example, an 800-pixel window gives the second panel 800 − 300 − 20 = 480 pixels; a
    // window narrower than 320 pixels gives it 0 rather than a negative width.
    StatusPanels_[1]->setFixedWidth(std::max(0, width() - StatusPanels_[0]->width() - 20));
}

bool TMainForm::event(QEvent* Event) {
    // a hint switches the status bar to one panel showing it; no hint brings the two panels back
    if (Event->type() == QEvent::StatusTip) {
        const QString Tip = static_cast<QStatusTipEvent*>(Event)->tip();
        if (Tip.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(" " + Tip);
        // Returning true keeps QMainWindow's own status-tip handling from showing the tip a second
        // time without the leading space.
        return true;
    }
    return QMainWindow::event(Event);
}

// While a message covers the bar, panel 0 reports the message and panel 1 reports nothing,
// matching what is on screen.
QString TMainForm::StatusText(int Panel) const {
    if (!statusBar()->currentMessage().isEmpty())
        return Panel == 0 ? statusBar()->currentMessage() : QString();
    return StatusPanels_[Panel]->text();
}

void TMainForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // showEvent runs on every show; Shown_ limits the setup to the first one.
    if (Shown_) return;
    ApplySettingsOnFirstShow();
    // Shown_ is set only after the settings are applied, so FolderChanged signals from OpenFolder
    // during that step do not write LastDir.
    Shown_ = true;
    if (Splash_) Splash_->close();
    emit FirstShown();
    // once the window is on the screen, so the project's messages and progress have their parent; work kept
    // from a run that did not end normally comes before the project named on the command line
    QTimer::singleShot(0, this, [this] {
        bool Restored = false;
        Guarded([&] { Restored = Recovery_->OfferRestore(); });
        // Restored work takes the place of the command-line argument, which is opened only when
        // nothing was restored.
        if (Restored)
            ShowLoadedProject();
        else if (!Argument_.trimmed().isEmpty())
            OpenArgument(Argument_);
    });
}

void TMainForm::ApplySettingsOnFirstShow() {
    // Without a screen, a 1024×768 area stands in as the available geometry when the saved
    // settings are read.
    const QRect Screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const TIniFile Ini = Project_->Settings().Read();
    const TMainWindowSettings S = TMainWindowSettings::Read(Ini, Screen.width(), Screen.height());
    Explorer_->SetTreeWidth(S.DirectoryWidth);
    PublishTab_->SetPublishType(S.PublishType);
    SetShowTextLabel(S.ShowTextLabel);
    // CreateCommands, called in the constructor before any show, must have created the
    // "mniShowTextLabel" command.
    Commands_.value("mniShowTextLabel")->setChecked(S.ShowTextLabel);
    if (S.Maximized) {
        // the size it comes back to, and keeps where nothing maximises it: the whole tool bar, on the screen
        const QSize Normal =
            QSize(std::max(minimumWidth(), ToolBar_->sizeHint().width()), std::max(minimumHeight(), S.Height))
                .boundedTo(Screen.size());
        resize(Normal);
        move(Screen.x() + (Screen.width() - Normal.width()) / 2,
             Screen.y() + (Screen.height() - Normal.height()) / 2);
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // A restored size is never smaller than the 645×600 minimum set in the constructor.
        resize(std::max(S.Width, minimumWidth()), std::max(S.Height, minimumHeight()));
        move(S.Left, S.Top);
    }
    // If the saved folder is missing or gone, the pictures folder is used instead; if that is
    // missing too, the explorer stays where it is.
    QString Folder = QString::fromStdString(S.LastDir);
    if (Folder.isEmpty() || !QDir(Folder).exists()) Folder = Environment_.PicturesFolder;
    if (!Folder.isEmpty() && QDir(Folder).exists()) Explorer_->OpenFolder(Folder);
    // The recent list must be loaded before LoadRecentMenu copies it into the menu.
    Project_->LoadRecentProjects();
    LoadRecentMenu();
    Project_->RefreshOptions();
    UpdateTitle();
    Strip_->Relayout();
}

void TMainForm::StoreWindowState() {
    TMainWindowSettings S;
    S.Maximized = isMaximized();
    // normalGeometry keeps the size from before maximising, so a window saved while maximised
    // comes back at its earlier size; geometry is used when that is not valid.
    const QRect Frame = normalGeometry().isValid() ? normalGeometry() : geometry();
    S.Left = Frame.x();
    S.Top = Frame.y();
    S.Width = Frame.width();
    S.Height = Frame.height();
    S.DirectoryWidth = Explorer_->TreeWidth();
    Project_->Settings().Update([&](TIniFile& Ini) { S.WriteOnClose(Ini); });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // a long loop runs with the window's events: it ends first
    if (Busy_) return Event->ignore();
    // An untitled project is named "New Slideshow" in the question.
    if (Project_->Modified()) {
        const std::string Name =
            Project_->ProjectFile().empty() ? NewSlideshow : FileNameOf(Project_->ProjectFile());
        switch (AskSaveChanges(Name)) {
            case TSaveAnswer::Cancel:
                return Event->ignore();
            case TSaveAnswer::Yes:
                // a save whose file dialog is cancelled closes the window all the same
                Guarded([&] { Project_->SaveProject(); });
                break;
            case TSaveAnswer::No:
                break;
        }
    }
    // The window state and the recent-projects entry are saved even when the project itself was
    // not saved.
    StopMusic();
    Guarded([&] {
        StoreWindowState();
        Project_->AddRecentProject();
    });
    // Reached on every close that goes ahead, whatever the save answer, so the recovery data is
    // dropped at each accepted close.
    Recovery_->Discard();
    Event->accept();
}

// ---- TProjectWindow ----

bool TMainForm::ShowProgress(const std::string& Text, int Percent) {
    // The progress helper's answer is passed back to the project unchanged.
    return Progress_.Show(QString::fromStdString(Text), Percent);
}

void TMainForm::HideProgress() {
    Progress_.Hide();
}

void TMainForm::SetBusy(bool Busy) {
    Busy_ = Busy;
    // Photos whose copies failed while busy are removed through a zero timer, so the removal runs
    // after the call that ended the busy state has returned.
    if (!Busy && FailuresWaiting_) QTimer::singleShot(0, this, [this] { RemoveFailedPhotos(); });
    // Recovery pauses and the strip stops updating pictures while busy; the null checks cover
    // calls made during construction.
    if (Recovery_) Recovery_->Pause(Busy);
    if (Strip_) Strip_->PausePictures(Busy);
    // Only the menus, tool bar, tabs and strip are disabled, so the progress display stays usable.
    for (QWidget* W : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(ToolBar_),
                       static_cast<QWidget*>(Tabs_), StripArea_})
        if (W) W->setEnabled(!Busy);
}

void TMainForm::ShowMessage(const std::string& Text, TMessageKind Kind) {
    // Information keeps its icon; any other kind is shown as a warning.
    Dialogs_->Message(ForDisplay(Text),
                      Kind == TMessageKind::Information ? TMessageIcon::Information : TMessageIcon::Warning);
}

TSaveAnswer TMainForm::AskSaveChanges(const std::string& ProjectName) {
    const QString Text = QString("The project %1 has changed.\n\nDo you want to save the changes?")
                             .arg(QString::fromStdString(ProjectName));
    // Any answer other than Yes or No, including closing the dialog, counts as Cancel.
    switch (Dialogs_->AskYesNoCancel(Text)) {
        case TAnswer::Yes:
            return TSaveAnswer::Yes;
        case TAnswer::No:
            return TSaveAnswer::No;
        default:
            return TSaveAnswer::Cancel;
    }
}

QString TMainForm::ProjectFolderForDialogs() const {
    // The folder of the last project chosen in a dialog wins; without one, the explorer's current
    // folder is used.
    const std::string Last = Project_->Settings().Read().ReadString(settings::Main, "LastProjectPath", "");
    if (!Last.empty()) return QString::fromStdString(Last);
    return Displayed(Explorer_->Folder());
}

std::string TMainForm::ChooseProjectFile(bool ForSaving) {
    const QString Chosen =
        ForSaving ? Dialogs_->SaveFile(tr("Save Project"), ProjectFolderForDialogs(), ProjectFilter, "pvs")
                  : Dialogs_->OpenFile(tr("Open Project"), ProjectFolderForDialogs(), ProjectFilter);
    // An empty result means the dialog was cancelled, and nothing is stored.
    if (Chosen.isEmpty()) return {};
    QString Path = Chosen;
    // Only a save gets the default extension: "show" becomes "show.pvs", while "show.v1" keeps its
    // suffix.
    if (ForSaving && QFileInfo(Path).suffix().isEmpty()) Path += ".pvs";
    const std::string Folder = QFile::encodeName(FolderOf(Path)).toStdString();
    // Opening and saving both remember the chosen folder as LastProjectPath for the next dialog.
    Project_->Settings().Update(
        [&](TIniFile& Ini) { Ini.WriteString(settings::Main, "LastProjectPath", Folder); });
    return QFile::encodeName(Path).toStdString();
}

std::string TMainForm::AskProjectFileName() {
    return ChooseProjectFile(true);
}

std::string TMainForm::MusicLength(const std::string& FileName) {
    return TAudioTools::MusicLength(FileName, *Dialogs_);
}

std::map<std::string, std::string> TMainForm::LocateMissingFiles(const std::string& Message,
                                                                 const std::vector<std::string>& Missing) {
    // The :: prefix calls the free function of the same name rather than this member.
    return ::LocateMissingFiles(*Dialogs_, Progress_, ProjectFolderForDialogs(), Message, Missing);
}

void TMainForm::ModifiedChanged(bool) {
    // The flag is ignored; UpdateTitle reads the project's modified state itself, and recovery is
    // told about every change.
    UpdateTitle();
    if (Recovery_) Recovery_->ProjectChanged();
}

void TMainForm::UpdateTitle() {
    QString Title;
    if (Project_->Modified()) {
        Title = windowTitle();
        // The endsWith check keeps repeated changes from adding a second " *".
        if (!Title.endsWith('*')) Title += " *";
    } else {
        const std::string& File = Project_->ProjectFile();
        Title = "Pictavo - " + (File.empty() ? QString(NewSlideshow) : Displayed(FileNameOf(File)));
    }
    setWindowTitle(Title);
}

void TMainForm::ScrollStripToEnd() {
    Strip_->ScrollToEnd();
}

void TMainForm::PictureChanged(const TSlideImageData& Entry) {
    if (Strip_) Strip_->PictureChanged(Entry.FileName);
}

void TMainForm::MusicAdded() {
    UpdateStripBar();
    if (Strip_) Strip_->Relayout();
}

// ---- project commands ----

void TMainForm::NewProject() {
    if (Busy_) return;
    Guarded([&] {
        StopMusic();
        // A false answer from the project leaves everything as it was.
        if (!Project_->NewProject()) return;
        ShowPublishSettings();
        Project_->BeginNewProject();
        // The undo history and any pending working copies belong to the old project, so both are
        // dropped.
        Undo_->Reset();
        ForgetCopies();
        Strip_->Pictures().Clear();
        LoadRecentMenu();
        UpdateTitle();
        UpdateStripBar();
        UpdateButtons(false, true);
        Strip_->Relayout();
    });
}

void TMainForm::OpenProject() {
    if (Busy_) return;
    Guarded([&] {
        if (Project_->Modified()) {
            const std::string Name =
                Project_->ProjectFile().empty() ? NewSlideshow : FileNameOf(Project_->ProjectFile());
            const TSaveAnswer Answer = AskSaveChanges(Name);
            if (Answer == TSaveAnswer::Cancel) return;
            // If the save fails, or its dialog gives no file, nothing is opened.
            if (Answer == TSaveAnswer::Yes && !Project_->SaveProject()) return;
        }
        const std::string Chosen = ChooseProjectFile(false);
        // Names are compared without regard to case, so choosing the open project again does
        // nothing.
        if (Chosen.empty() || UpperCase(Chosen) == UpperCase(Project_->ProjectFile())) return;
        // the question was asked once, whatever the answer
        Project_->SetModified(false);
        OpenRecentProject(QString::fromStdString(Chosen));
    });
}

void TMainForm::OpenRecentProject(const QString& Path) {
    if (Busy_) return;
    // Recent-menu paths and command-line paths come in as QString and are encoded into the
    // project's 8-bit file names here.
    const std::string File = QFile::encodeName(Path).toStdString();
    if (File.empty() || UpperCase(File) == UpperCase(Project_->ProjectFile())) return;
    // Before is kept so the code below can tell afterwards whether a load actually took place.
    const std::string Before = Project_->ProjectFile();
    Guarded([&] {
        StopMusic();
        // The project being left is recorded in the recent list before it is replaced.
        Project_->AddRecentProject();
        Strip_->Pictures().Clear();
        Project_->LoadProject(File);
    });
    // the save question was cancelled or the file is no project: the open one stays, with its history
    if (Project_->ProjectFile() == Before) return Strip_->Relayout();
    // what was loaded stays, also when a photo failed
    ShowLoadedProject();
}

void TMainForm::ShowPublishSettings() {
    // a copy: the tab tells its changes to the project
    PublishTab_->ApplySettings(TPublishSettings(Project_->Publish));
    PublishTab_->SetDefaultName(DefaultPublishName());
    // what the tab kept from before (the type, the folder) is this project's from now on
    Project_->Publish = PublishTab_->Settings();
}

QString TMainForm::DefaultPublishName() const {
    const std::string& File = Project_->ProjectFile();
    // The base name keeps inner dots: "/shows/trip.v2.pvs" gives "trip.v2".
    if (!File.empty()) return QFileInfo(QFile::decodeName(File.c_str())).completeBaseName();
    // the folder the show's photos came from, not wherever the explorer was taken since (the music's)
    const TEntryList& Slides = Project_->SlideList();
    // With more than one slide, the first slide's original folder names the output:
    // "/photos/Rome/a.jpg" gives "Rome".
    if (Slides.size() > 1 && !Slides.front()->OriginalFile.empty())
        return QFileInfo(QFile::decodeName(Slides.front()->OriginalFile.c_str())).dir().dirName();
    return Explorer_->FolderDisplayName();
}

void TMainForm::ShowLoadedProject() {
    ShowPublishSettings();
    Undo_->Reset();
    ForgetCopies();
    LoadRecentMenu();
    UpdateTitle();
    UpdateStripBar();
    // A selected music entry takes priority, so the buttons show the music state even when photos
    // are selected too.
    const bool Music = strip::LastSelectedMusic(*Project_) >= 0;
    UpdateButtons(Music || strip::FirstSelected(*Project_) >= 0, !Music);
    Strip_->Relayout();
}

void TMainForm::ShowRestoredState(bool MusicChanged) {
    if (MusicChanged) StopMusic();
    // a photo put back whose copy failed meanwhile leaves again
    if (!FailedCopies_.empty()) {
        // The flag is raised here so that the removal runs now, as it would once a busy spell
        // ends.
        FailuresWaiting_ = true;
        RemoveFailedPhotos();
    }
    UpdateStripBar();
    const bool Music = strip::LastSelectedMusic(*Project_) >= 0;
    UpdateButtons(Music || strip::FirstSelected(*Project_) >= 0, !Music);
    Strip_->Relayout();
}

void TMainForm::SaveProject() {
    if (Busy_) return;
    Guarded([&] {
        // The undo history is marked saved only after a successful save; the default publish name
        // follows the project's possibly new file name either way.
        if (Project_->SaveProject()) Undo_->Saved();
        PublishTab_->SetDefaultName(DefaultPublishName());
        UpdateTitle();
    });
}

void TMainForm::SaveProjectAs() {
    if (Busy_) return;
    Guarded([&] {
        if (Project_->SaveProjectAs()) Undo_->Saved();
        PublishTab_->SetDefaultName(DefaultPublishName());
        // Save As can put a new file on the recent list, so the menu is reloaded.
        LoadRecentMenu();
        UpdateTitle();
    });
}

void TMainForm::OpenArgument(const QString& Argument) {
    const QString Path = Argument.trimmed();
    if (Path.isEmpty()) return;
    // A path that is not an existing regular file, such as a folder, is reported instead of being
    // loaded.
    if (!QFileInfo(Path).isFile()) {
        Dialogs_->Message(QString("File is not found!\n%1").arg(Path), TMessageIcon::Warning);
        return;
    }
    // The absolute path makes the comparison with the open project file in OpenRecentProject
    // meaningful.
    OpenRecentProject(QFileInfo(Path).absoluteFilePath());
}

void TMainForm::ShowTab(int Index) {
    Tabs_->setCurrentIndex(Index);
}

void TMainForm::LoadRecentMenu() {
    const auto& Slots = Project_->RecentProjects().Slots();
    const QList<QAction*> Items = RecentMenu_->actions();
    // The menu has a fixed set of actions; only as many as both the menu and the recent list hold
    // are filled.
    for (int i = 0; i < Items.size() && i < static_cast<int>(Slots.size()); ++i) {
        const QString Path = QString::fromStdString(Slots[i]);
        QString Caption = Path;
        // Doubled ampersands keep Qt from reading them as shortcut marks: "R&D.pvs" is shown as
        // written.
        Caption.replace("&", "&&");
        Items[i]->setText(Caption);
        Items[i]->setData(Path);
        // The full path is kept in the action's data, and empty slots are hidden.
        Items[i]->setVisible(!Path.isEmpty());
    }
}

void TMainForm::UpdateStatusPanels() {
    const int Photos = Project_->PhotoCount();
    // The count comes from PhotoCount, so music entries are not included.
    StatusPanels_[0]->setText(Photos == 0 ? QString(StartHint) : QString(" Total Images: %1").arg(Photos));
}

void TMainForm::UpdateStripBar() {
    const bool TransitionsTab = Tabs_->currentIndex() == 1;
    // The Apply actions are shown only on the transitions tab, index 1.
    for (QAction* A : ApplyPlaces_) A->setVisible(TransitionsTab);
    const bool MusicSelected = strip::LastSelectedMusic(*Project_) >= 0;
    // The playback actions are shown only while a music entry is selected.
    for (QAction* A : PlaybackPlaces_) A->setVisible(MusicSelected);
}

void TMainForm::SetShowTextLabel(bool Show) {
    ToolBar_->setToolButtonStyle(Show ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // 62 by 52 with captions (wider where a caption needs it), 39 by 39 without
    for (QAction* A : ToolBar_->actions()) {
        QWidget* W = ToolBar_->widgetForAction(A);
        if (!W || A->isSeparator()) continue;
        if (Show) {
            // A caption 70 pixels wide gives 82×52 buttons; one 40 pixels wide gets the 62-pixel
            // minimum.
            const int Caption = W->fontMetrics().horizontalAdvance(A->text()) + 12;
            W->setFixedSize(std::max(62, Caption), 52);
        } else {
            W->setFixedSize(39, 39);
        }
    }
}

void TMainForm::ConnectStrip() {
    // Each strip signal refreshes the strip bar and the buttons, using the same argument pattern
    // as ShowLoadedProject.
    connect(Strip_, &TSlideStrip::EntrySelected, this, [this] {
        UpdateStripBar();
        UpdateButtons(true, true);
    });
    connect(Strip_, &TSlideStrip::MusicSelected, this, [this] {
        UpdateStripBar();
        UpdateButtons(true, false);
    });
    connect(Strip_, &TSlideStrip::SelectionCleared, this, [this] {
        UpdateStripBar();
        UpdateButtons(false, true);
    });
    connect(Strip_, &TSlideStrip::PropertiesRequested, this, [this](int) { EditProperties(); });
    connect(Strip_, &TSlideStrip::AddPhotosRequested, this, [this] {
        Explorer_->PhotoList()->clearSelection();
        AddPhotosWithDialog();
    });
    connect(Strip_, &TSlideStrip::AddMusicRequested, this, &TMainForm::AddMusicWithDialog);
    connect(Strip_, &TSlideStrip::PhotosDropped, this,
            [this](const std::vector<std::string>& Paths, int Index) {
                // Photos dropped from the explorer record its folder as the project's last folder;
                // files dropped from elsewhere do not.
                Project_->LastFolder = Explorer_->Folder();
                AddFiles(Paths, Index);
            });
    connect(Strip_, &TSlideStrip::FilesDropped, this,
            [this](const std::vector<std::string>& Paths) { AddFiles(Paths, -1); });
    connect(Strip_, &TSlideStrip::MusicDropped, this, [this](const std::vector<std::string>& Paths) {
        // Edit lives until the end of the lambda, so the project changes made inside fall within
        // it; files that are not music are skipped.
        TProjectEdit Edit(*Undo_, tr("Add Music"));
        Guarded([&] {
            for (const std::string& P : Paths)
                if (IsMusicFile(P)) Project_->AddMusic(P);
        });
        LayoutMusicLine();
        UpdateButtons(true, false);
    });
    connect(Strip_, &TSlideStrip::TransitionDropped, this, [this](int Index, const QString& Name) {
        // Nothing happens unless a transition is selected in the list and the drop carries a name.
        if (Transitions_->SelectedEffect().isEmpty() || Name.isEmpty()) return;
        TProjectEdit Edit(*Undo_, tr("Set Transition"));
        Guarded([&] { Project_->SetTransition(Index, Name.toStdString()); });
        Strip_->viewport()->update();
    });
    connect(Strip_, &TSlideStrip::TilesMoved, this, [this](int Index) {
        int Photos = 0;
        // Counts only the selected photos (each true adds 1) for the undo caption, so music
        // entries are left out.
        for (const auto& E : Project_->SlideList()) Photos += E->Selected && E->IsPhoto();
        TProjectEdit Edit(*Undo_, undo::Counted("Move", Photos, "Slide", "Slides"));
        Guarded([&] { Project_->MoveSelectedSlides(Index); });
        Strip_->Relayout();
    });
    connect(Transitions_, &QListWidget::itemDoubleClicked, this, [this] { ApplyTransition(); });
    connect(Explorer_, &TFileExplorer::FolderChanged, this, [this](const QString&) {
        // Folder changes before the first show come from applying the settings themselves, so they
        // are not saved back as LastDir.
        if (!Shown_) return;
        const std::string Folder = Explorer_->Folder();
        Guarded([&] {
            Project_->Settings().Update(
                [&](TIniFile& Ini) { Ini.WriteString(settings::Main, "LastDir", Folder); });
        });
    });
    connect(Tabs_, &QTabWidget::currentChanged, this, [this](int Index) {
        // Each switch to the publish tab, index 2, refills its defaults from the remembered output
        // folder, the explorer folder and the project's movie format.
        if (Index != 2) return;
        const TRememberedFolders Folders =
            TRememberedFolders::Read(Project_->Settings().Read(), Explorer_->Folder());
        PublishTab_->FillDefaults(QString::fromStdString(Folders.LastOutputFolder),
                                  Displayed(Explorer_->Folder()), DefaultPublishName());
        Guarded([&] {
            const TMovieOptions M = Project_->MovieOptions();
            PublishTab_->SetMovieFormat(M.Width, M.Height, M.FrameRate);
        });
    });
}
