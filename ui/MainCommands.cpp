// The main window's commands: every place a command is found (menus, the large tool bar, the strip's tool
// bar, the context menu), with its caption, shortcut and hint, and which places are enabled when.
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "AppInfo.h"
#include "MainForm.h"
#include "explorer/FileExplorer.h"
#include "forms/AboutBox.h"
#include "forms/DesktopOpener.h"
#include "publish/PublishTab.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"
#include "undo/ProjectUndo.h"

namespace {

// Command places that follow UpdateButtons and the context menu.
const char* const RotatePlaces[] = {"tbnRotateClockwise", "tbnRotateCounterClockwise",
                                    "mniRotateClockwise", "mniRotateCounterClockwise",
                                    "ctxRotateClockwise", "ctxRotateCounterClockwise"};
// Like the rotate places, these are switched by the SlideContext flag of UpdateButtons, and the
// context one is switched again each time the context menu opens.
const char* const ChangeTransitionPlaces[] = {"mniChangeTransition", "ctxChangeTransition"};
// Properties follows the same SlideContext flag as rotation and the transition change, not the
// Enabled flag that drives removal.
const char* const PropertiesPlaces[] = {"tbnProperties", "mniProperties", "ctxProperties"};
// These places follow the Enabled flag of UpdateButtons instead, which is why the music menu's
// Remove sits here beside the slide ones.
const char* const RemovePlaces[] = {"tbnRemove", "tbnStripRemove", "mniRemovePhoto", "mniRemoveMusic",
                                    "ctxRemove"};

}  // namespace

// Builds one command place: the action is parented to the window, named, given its hints and icon,
// and registered in Commands_ under its name for the look-ups in UpdateButtons,
// ContextMenuAboutToShow and the twin connections. A null Slot leaves the caller to connect its
// own handler.
QAction* TMainForm::AddCommand(const QString& Name, const QString& Caption, const QString& Hint,
                               void (TMainForm::*Slot)(), const QString& Icon, const QKeySequence& Shortcut) {
    auto* A = new QAction(Caption, this);
    A->setObjectName(Name);
    A->setStatusTip(Hint);
    // The tool tip is the caption without its mnemonic marks, so "&Save" shows as "Save"; a place
    // with an empty caption gets an empty tool tip and sets its own.
    A->setToolTip(QString(Caption).remove('&'));
    if (!Icon.isEmpty()) A->setIcon(QIcon::fromTheme(Icon));
    // Only actions with a shortcut are added to the window itself; the others work only through
    // the menu or bar they are placed in.
    if (!Shortcut.isEmpty()) {
        A->setShortcut(Shortcut);
        A->setShortcutContext(Qt::WindowShortcut);
        addAction(A);  // the shortcut works wherever the focus is in the window
    }
    // The Busy check is made here only for commands given a slot; handlers connected by the caller
    // must check for themselves, as RunOptions and the undo and redo handlers do.
    if (Slot)
        connect(A, &QAction::triggered, this, [this, Slot] {
            // Busy is tested when the command fires, so a command triggered while the window is
            // busy is dropped, not queued for later.
            if (!Busy()) (this->*Slot)();
        });
    Commands_.insert(Name, A);
    return A;
}

// The order of creation matters: the menu's play, stop, backward and forward commands must exist
// before the strip bar looks them up as twins, and the Help command before the tool bar's Help
// button. Strip_, StripBar_, Explorer_ and Undo_ are used here at once, while PublishTab_ and
// Tabs_ are read only when a command fires.
void TMainForm::CreateCommands() {
    using M = TMainForm;
    // The document's file name is appended to the program folder string as it is, with no
    // separator added between them.
    const auto OpenDocument = [this](const char* File) {
        OpenOnDesktop(QUrl::fromLocalFile(QString::fromStdString(Environment_.ProgramFolder) + File));
    };

    // ---- the menus ----
    QMenu* File = menuBar()->addMenu(tr("&File"));
    File->addAction(
        AddCommand("mniNew", tr("&New Project"), tr("Create a new project"), &M::NewProject, "document-new"));
    File->addAction(AddCommand("mniOpen", tr("&Open..."), tr("Open Project"), &M::OpenProject,
                               "document-open", QKeySequence(Qt::CTRL | Qt::Key_O)));
    // The recent slots are plain menu actions made hidden; they are registered in Commands_ by
    // hand and have no Busy check of their own.
    RecentMenu_ = File->addMenu(tr("Open &Recent"));
    RecentMenu_->setObjectName("mniOpenRecent");
    for (int i = 0; i < TRecentProjects::SlotCount; ++i) {
        QAction* A = RecentMenu_->addAction(QString());
        A->setObjectName(QString("mniRecent%1").arg(i));
        A->setVisible(false);
        Commands_.insert(A->objectName(), A);
        // The project path is read from the action's data when it fires, so refilling the slots
        // needs no new connection.
        connect(A, &QAction::triggered, this, [this, A] { OpenRecentProject(A->data().toString()); });
    }
    File->addAction(AddCommand("mniSave", tr("&Save"), tr("Save current project"), &M::SaveProject,
                               "document-save", QKeySequence(Qt::CTRL | Qt::Key_S)));
    File->addAction(AddCommand("mniSaveAs", tr("Save &As..."), tr("Save current project as"),
                               &M::SaveProjectAs, "document-save-as"));
    File->addSeparator();
    // The folder is taken from the Publish tab's field when the command fires, not when it is
    // created.
    QAction* OutputFolder = AddCommand("mniOpenOutputFolder", tr("Open Output &Folder"),
                                       tr("Open output folder"), nullptr, "folder-open");
    connect(OutputFolder, &QAction::triggered, this,
            [this] { OpenOnDesktop(QUrl::fromLocalFile(PublishTab_->OutputFolder())); });
    File->addAction(OutputFolder);
    File->addSeparator();
    QAction* Exit = AddCommand("mniExit", tr("&Exit"), tr("Exit this program"), nullptr, "application-exit");
    // Exit closes the window through close(), so whatever the window does on its close event still
    // runs.
    connect(Exit, &QAction::triggered, this, &QWidget::close);
    File->addAction(Exit);

    // Called between File and View so the Edit menu takes its place second in the menu bar.
    CreateEditMenu();

    QMenu* View = menuBar()->addMenu(tr("&View"));
    // The three arrays are read in parallel, and index i is passed to ShowTab, so their order must
    // match the tabs: 0 explorer, 1 transitions, 2 publish.
    const char* const TabHints[] = {"Browse photos", "Show transition effects", "Publish flash slideshow"};
    const char* const TabCaptions[] = {"&File Explorer", "&Transition Effects", "&Publish"};
    const char* const TabNames[] = {"mniViewExplorer", "mniViewTransitions", "mniViewPublish"};
    for (int i = 0; i < 3; ++i) {
        QAction* A = AddCommand(TabNames[i], tr(TabCaptions[i]), tr(TabHints[i]), nullptr);
        connect(A, &QAction::triggered, this, [this, i] { ShowTab(i); });
        View->addAction(A);
    }
    // the next and the previous tab from wherever the focus is
    for (const int Step : {1, -1}) {
        QAction* A = AddCommand(Step > 0 ? "mniNextTab" : "mniPreviousTab",
                                Step > 0 ? tr("&Next Tab") : tr("Pre&vious Tab"), QString(), nullptr);
        // Ctrl+Shift+Tab is listed twice because Qt reports Shift+Tab as Backtab on some
        // platforms.
        A->setShortcuts(Step > 0 ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Tab)}
                                 : QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
        A->setShortcutContext(Qt::WindowShortcut);
        // AddCommand was given no shortcut here, so the action is added to the window by hand to
        // make its shortcuts work anywhere in it.
        addAction(A);
        connect(A, &QAction::triggered, this,
                [this, Step] { ShowTab((Tabs_->currentIndex() + Step + Tabs_->count()) % Tabs_->count()); });
        View->addAction(A);
    }
    View->addSeparator();
    QAction* Refresh = AddCommand("mniRefresh", tr("&Refresh"), tr("Refresh"), nullptr, "view-refresh",
                                  QKeySequence(Qt::Key_F5));
    // F5 refreshes the folder tree only while the tree has the focus; elsewhere it does nothing.
    connect(Refresh, &QAction::triggered, this, [this] {
        if (Explorer_->FolderTree()->hasFocus()) Explorer_->RefreshTree();
    });
    View->addAction(Refresh);

    QMenu* Photo = menuBar()->addMenu(tr("&Photo"));
    Photo->addAction(AddCommand("mniAddPhotos", tr("&Add Photos"), tr("Add photos into current slideshow"),
                                &M::AddPhotosWithDialog, "insert-image"));
    Photo->addAction(AddCommand("mniRemovePhoto", tr("&Remove"), tr("Remove selected slides or music"),
                                &M::RemoveSelected, "edit-delete"));
    Photo->addAction(AddCommand("mniRemoveAllSlides", tr("Remove All &Slides"), tr("Remove all slides"),
                                &M::RemoveAllSlides, "edit-clear-all"));
    Photo->addAction(AddCommand("mniSelectAll", tr("Select &All"), tr("Select all slides"), &M::SelectAll,
                                "edit-select-all", QKeySequence(Qt::CTRL | Qt::Key_A)));
    Photo->addSeparator();
    // Both rotate commands have no slot here; they are connected further on, clockwise to
    // Rotate(-90) and counter clockwise to Rotate(90).
    Photo->addAction(AddCommand("mniRotateClockwise", tr("Rotate &Clockwise"), tr("Rotate selected slides"),
                                nullptr, "object-rotate-right"));
    Photo->addAction(AddCommand("mniRotateCounterClockwise", tr("Rotate Coun&ter Clockwise"),
                                tr("Rotate selected slides"), nullptr, "object-rotate-left"));
    Photo->addAction(
        AddCommand("mniChangeTransition", tr("&Change Transition Effect"), QString(), &M::ChangeTransition));
    Photo->addAction(AddCommand("mniProperties", tr("Photo &Properties..."),
                                tr("Edit selected slide's properties"), &M::EditProperties,
                                "document-properties"));

    QMenu* Music = menuBar()->addMenu(tr("&Music"));
    Music->addAction(AddCommand("mniAddMusic", tr("&Add Background Music"),
                                tr("Select and add music into the current slideshow"), &M::AddMusicWithDialog,
                                "audio-x-generic"));
    Music->addAction(AddCommand("mniRemoveMusic", tr("&Remove"), tr("Remove selected music"),
                                &M::RemoveSelected, "edit-delete"));
    Music->addSeparator();
    Music->addAction(
        AddCommand("mniPlay", tr("&Play"), tr("Play selected music"), &M::PlayMusic, "media-playback-start"));
    Music->addAction(
        AddCommand("mniStop", tr("&Stop Play"), tr("Stop play"), &M::StopMusic, "media-playback-stop"));
    Music->addAction(
        AddCommand("mniBackward", tr("&Backward"), tr("Backward"), &M::MusicBackward, "media-seek-backward"));
    Music->addAction(
        AddCommand("mniForward", tr("&Forward"), tr("Forward"), &M::MusicForward, "media-seek-forward"));
    Music->addSeparator();
    Music->addAction(AddCommand("mniFitToMusic", tr("&Fit Show to Music"),
                                tr("Set the photos' times so that the show ends with the music"),
                                &M::FitShowToMusic));
    QMenu* Beats = Music->addMenu(tr("&Time Slides to the Beat"));
    Beats->menuAction()->setObjectName("mniTimeToBeat");
    // Each entry passes its own count to TimeSlidesToBeat, so the three entries differ only in
    // that number.
    for (const int Every : {2, 4, 8}) {
        QAction* A = AddCommand(QString("mniEvery%1Beats").arg(Every), tr("Every &%1 Beats").arg(Every),
                                tr("A new photo on every %1th beat of the music").arg(Every), nullptr);
        connect(A, &QAction::triggered, this, [this, Every] { TimeSlidesToBeat(Every); });
        Beats->addAction(A);
    }

    QMenu* Create = menuBar()->addMenu(tr("&Create"));
    const char* const CreateCaptions[] = {"&Create Flash File and HTML page", "Create &Flash File only",
                                          "Create &EXE File"};
    const char* const CreateNames[] = {"mniCreateFlashAndHtml", "mniCreateFlash", "mniCreateExe"};
    // The index i is the publish type handed to the Publish tab, matching PublishNow: 0 asks for
    // an HTML name as well, 2 makes an executable; these commands only prepare the tab and publish
    // nothing.
    for (int i = 0; i < 3; ++i) {
        QAction* A = AddCommand(CreateNames[i], tr(CreateCaptions[i]),
                                QString(tr(CreateCaptions[i])).remove('&'), nullptr);
        connect(A, &QAction::triggered, this, [this, i] {
            ShowTab(2);
            PublishTab_->SetPublishType(i);
        });
        Create->addAction(A);
    }
    Create->addSeparator();
    // F9 runs PreviewStage, the same handler as the tool bar's Preview button; the web player
    // preview runs PreviewShow.
    QAction* PreviewCommand = AddCommand("mniPreviewShow", tr("&Preview Show"),
                                         tr("Play the slideshow in a window without publishing it"),
                                         &M::PreviewStage, "media-playback-start", QKeySequence(Qt::Key_F9));
    Create->addAction(PreviewCommand);
    Create->addAction(AddCommand("mniPreviewWebPlayer", tr("Preview in &Web Player"),
                                 tr("Play the slideshow's movie in the web player without publishing it"),
                                 &M::PreviewShow, "video-display"));

    QMenu* Options = menuBar()->addMenu(tr("&Options"));
    // Given no slot: this and the tool bar's Options button are connected together further on, and
    // RunOptions checks Busy_ itself.
    QAction* OptionsCommand =
        AddCommand("mniOptions", tr("&Options..."), tr("Options"), nullptr, "preferences-system");
    Options->addAction(OptionsCommand);
    QAction* TextLabels = AddCommand("mniShowTextLabel", tr("Show &Text Label in Toolbar"),
                                     tr("Show text lable in toolbar"), nullptr);
    TextLabels->setCheckable(true);
    // Checked before the toggled handler is connected, so this first check neither calls
    // SetShowTextLabel nor writes the setting.
    TextLabels->setChecked(true);
    connect(TextLabels, &QAction::toggled, this, [this](bool On) {
        SetShowTextLabel(On);
        // Toggles made before the window is shown change the tool bar but are not written back to
        // the settings.
        if (Shown_)
            Project_->Settings().Update(
                [&](TIniFile& Ini) { Ini.WriteBool(settings::Main, "ShowTextLabel", On); });
    });
    Options->addAction(TextLabels);

    QMenu* Help = menuBar()->addMenu(tr("&Help"));
    QAction* HelpCommand = AddCommand("mniHelp", tr("&Help"), tr("Open help document"), nullptr,
                                      "help-contents", QKeySequence(Qt::Key_F1));
    // OpenDocument is captured by value; it holds this, so it reads the program folder when the
    // command fires.
    connect(HelpCommand, &QAction::triggered, this, [OpenDocument] { OpenDocument(appinfo::HelpFile); });
    Help->addAction(HelpCommand);
    QAction* Faq = AddCommand("mniFaq", tr("&FAQ..."), tr("Open FAQ"), nullptr, "help-faq");
    connect(Faq, &QAction::triggered, this, [OpenDocument] { OpenDocument(appinfo::FaqFile); });
    Help->addAction(Faq);
    QAction* License = AddCommand("mniLicense", tr("&License..."), tr("Open license"), nullptr);
    connect(License, &QAction::triggered, this, [OpenDocument] { OpenDocument(appinfo::LicenseFile); });
    Help->addAction(License);
    Help->addSeparator();
    QAction* Contact = AddCommand("mniContact", tr("Contact us..."), tr("Contact us"), nullptr, "mail-send");
    connect(Contact, &QAction::triggered, this,
            [this] { OpenOnDesktop(QUrl(QString("mailto:") + appinfo::SupportMail)); });
    Help->addAction(Contact);
    QAction* Home = AddCommand("mniHomePage", tr("Visit Homepage"), tr("Visit homepage"), nullptr, "go-home");
    connect(Home, &QAction::triggered, this, [this] { OpenOnDesktop(QUrl(appinfo::HomePage)); });
    Help->addAction(Home);
    QAction* About = AddCommand("mniAbout", tr("About Pictavo"), tr("About"), nullptr, "help-about");
    connect(About, &QAction::triggered, this, [this] { TAboutBox(this).exec(); });
    Help->addAction(About);

    // ---- the large tool bar ----
    ToolBar_ = addToolBar(tr("Tool Bar"));
    ToolBar_->setObjectName("toolBar");
    ToolBar_->setMovable(false);
    ToolBar_->setIconSize({32, 32});
    ToolBar_->addAction(AddCommand("tbnNew", tr("New"), tr("Create a new slideshow project"), &M::NewProject,
                                   "document-new"));
    ToolBar_->addAction(AddCommand("tbnOpen", tr("Open"), tr("Open an existed slideshow project"),
                                   &M::OpenProject, "document-open"));
    ToolBar_->addAction(
        AddCommand("tbnSave", tr("Save"), tr("Save current project"), &M::SaveProject, "document-save"));
    ToolBar_->addSeparator();
    // the photos selected in the explorer, else the dialog
    ToolBar_->addAction(AddCommand("tbnAddPhotos", tr("Add Photos"), tr("Add photos into current slideshow"),
                                   &M::AddPhotos, "insert-image"));
    ToolBar_->addAction(AddCommand("tbnAddMusic", tr("Add Music"), tr("Click here to add background music"),
                                   &M::AddMusicWithDialog, "audio-x-generic"));
    // it removes like the strip bar's Remove: a button that does nothing surprises everyone
    ToolBar_->addAction(AddCommand("tbnRemove", tr("Remove"), tr("Remove slides or background music"),
                                   &M::RemoveSelected, "edit-delete"));
    ToolBar_->addSeparator();
    // Publishing itself is started from the Publish tab; this button only brings that tab forward.
    QAction* PublishButton =
        AddCommand("tbnPublish", tr("Publish"), tr("Publish flash slideshow"), nullptr, "document-export");
    connect(PublishButton, &QAction::triggered, this, [this] { ShowTab(2); });
    ToolBar_->addAction(PublishButton);
    ToolBar_->addAction(AddCommand("tbnPreviewShow", tr("Preview"),
                                   tr("Play the slideshow in a window without publishing it"),
                                   &M::PreviewStage, "media-playback-start"));
    ToolBar_->addSeparator();
    QAction* OptionsButton =
        AddCommand("tbnOptions", tr("Options"), tr("Options"), nullptr, "preferences-system");
    ToolBar_->addAction(OptionsButton);
    ToolBar_->addSeparator();
    QAction* HelpButton =
        AddCommand("tbnHelp", tr("Help"), tr("Open Help Document"), nullptr, "help-contents");
    // The button fires the menu's Help command, so F1 and the button share one handler and one
    // shortcut.
    connect(HelpButton, &QAction::triggered, HelpCommand, &QAction::trigger);
    ToolBar_->addAction(HelpButton);
    // Both Options places run the same handler; RunOptions returns at once while Busy_ is set.
    for (QAction* A : {OptionsCommand, OptionsButton})
        connect(A, &QAction::triggered, this, [this] { RunOptions(); });

    // ---- the strip's tool bar ----
    const auto Place = [this](QAction* A) {
        // Place returns the action it adds, so it can be placed and collected into ApplyPlaces_ or
        // PlaybackPlaces_ in one expression.
        StripBar_->addAction(A);
        return A;
    };
    StripBar_->addAction(AddCommand("tbnStripAddPhotos", tr("Add Photos"),
                                    tr("Add photos into current slideshow"), &M::AddPhotos, "insert-image",
                                    QKeySequence(Qt::Key_Insert)));
    StripBar_->addAction(AddCommand("tbnStripAddMusic", tr("Add Music"),
                                    tr("Click here to add background music"), &M::AddMusic,
                                    "audio-x-generic"));
    StripBar_->addAction(AddCommand("tbnStripRemove", tr("Remove"), tr("Remove slides or background music"),
                                    &M::RemoveSelected, "edit-delete", QKeySequence(Qt::Key_Delete)));
    StripBar_->addSeparator();
    // An empty caption keeps the text off the button; the tool tip is set next because AddCommand
    // derived an empty one from the caption.
    QAction* Clockwise = AddCommand("tbnRotateClockwise", QString(), tr("Rotate selected slides"), nullptr,
                                    "object-rotate-right");
    Clockwise->setToolTip(tr("Rotate Clockwise"));
    QAction* CounterClockwise = AddCommand("tbnRotateCounterClockwise", QString(),
                                           tr("Rotate selected slides"), nullptr, "object-rotate-left");
    CounterClockwise->setToolTip(tr("Rotate Counter Clockwise"));
    StripBar_->addAction(Clockwise);
    StripBar_->addAction(CounterClockwise);
    StripBar_->addAction(AddCommand("tbnProperties", tr("Properties"), tr("Edit selected slide's properties"),
                                    &M::EditProperties, "document-properties"));
    StripBar_->addSeparator();
    // The three apply commands and the separator after them are collected in ApplyPlaces_ so they
    // can be switched as one group.
    ApplyPlaces_ << Place(AddCommand("tbnApply", tr("Apply"),
                                     tr("Apply selected transition effect to selected slides"),
                                     &M::ApplyTransition, "dialog-ok-apply"));
    ApplyPlaces_ << Place(AddCommand("tbnApplyToAll", tr("Apply to All"),
                                     tr("Apply selected transition effect to all slides"),
                                     &M::ApplyTransitionToAll, "dialog-ok"));
    ApplyPlaces_ << Place(AddCommand("tbnApplyRandomly", tr("Apply Randomly"),
                                     tr("Apply random transition effect to selected slides"),
                                     &M::ApplyRandomTransitions, "roll"));
    ApplyPlaces_ << StripBar_->addSeparator();
    // The playback group starts with a separator of its own, so whichever of the two groups is
    // hidden, one separator is left between them.
    PlaybackPlaces_ << StripBar_->addSeparator();
    // Each row holds the action's name, its tool tip, its status hint and its icon name.
    const char* const Playback[][4] = {{"tbnPlay", "Play", "Play selected music", "media-playback-start"},
                                       {"tbnStop", "Stop", "Stop play", "media-playback-stop"},
                                       {"tbnBackward", "Backward", "Backward", "media-seek-backward"},
                                       {"tbnForward", "Forward", "Forward", "media-seek-forward"}};
    // Read in parallel with the Playback rows: each strip button fires its menu twin, so PlayMusic
    // and the others run through the menu command and its Busy check.
    const char* const MenuTwins[] = {"mniPlay", "mniStop", "mniBackward", "mniForward"};
    for (int i = 0; i < 4; ++i) {
        QAction* A = AddCommand(Playback[i][0], QString(), tr(Playback[i][2]), nullptr, Playback[i][3]);
        A->setToolTip(tr(Playback[i][1]));
        // The menu twins were created earlier in this function, which is why the music menu is
        // built before the strip bar.
        connect(A, &QAction::triggered, Commands_.value(MenuTwins[i]), &QAction::trigger);
        PlaybackPlaces_ << Place(A);
    }
    // Clockwise turns by -90 and counter clockwise by 90; the context menu's rotate entries below
    // use the same signs.
    for (const char* Name : {"tbnRotateClockwise", "mniRotateClockwise"})
        connect(Commands_.value(Name), &QAction::triggered, this, [this] { Rotate(-90); });
    for (const char* Name : {"tbnRotateCounterClockwise", "mniRotateCounterClockwise"})
        connect(Commands_.value(Name), &QAction::triggered, this, [this] { Rotate(90); });
    // the icon buttons show their icons alone
    for (const char* Name : {"tbnRotateClockwise", "tbnRotateCounterClockwise", "tbnPlay", "tbnStop",
                             "tbnBackward", "tbnForward"})
        if (auto* Button = qobject_cast<QToolButton*>(StripBar_->widgetForAction(Commands_.value(Name))))
            Button->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // ---- the context menu of the strip and the photo list ----
    ContextMenu_ = new QMenu(this);
    ContextMenu_->setObjectName("contextMenu");
    ContextMenu_->addAction(AddCommand("ctxAddPhotos", tr("Add Photos"),
                                       tr("Add photos into current slideshow"), &M::AddPhotos,
                                       "insert-image"));
    ContextMenu_->addAction(AddCommand("ctxAddMusic", tr("Add Music"),
                                       tr("Add background music into current slideshow"), &M::AddMusic,
                                       "audio-x-generic"));
    ContextMenu_->addSeparator();
    ContextMenu_->addAction(AddCommand("ctxRemove", tr("Remove"), tr("Remove selected slides or music"),
                                       &M::RemoveSelected, "edit-delete"));
    ContextMenu_->addAction(AddCommand("ctxRemoveAllSlides", tr("Remove All Slides"), tr("Remove all slides"),
                                       &M::RemoveAllSlides));
    ContextMenu_->addAction(
        AddCommand("ctxSelectAll", tr("Select All"), tr("Select all slides or photos"), &M::SelectAll));
    ContextMenu_->addSeparator();
    // The context menu's rotate entries get their own actions and are connected directly, not
    // through the menu twins.
    QAction* CtxClockwise = AddCommand("ctxRotateClockwise", tr("Rotate Clockwise"),
                                       tr("Rotate selected slides"), nullptr, "object-rotate-right");
    QAction* CtxCounter = AddCommand("ctxRotateCounterClockwise", tr("Rotate Counter Clockwise"),
                                     tr("Rotate selected slides"), nullptr, "object-rotate-left");
    connect(CtxClockwise, &QAction::triggered, this, [this] { Rotate(-90); });
    connect(CtxCounter, &QAction::triggered, this, [this] { Rotate(90); });
    ContextMenu_->addAction(CtxClockwise);
    ContextMenu_->addAction(CtxCounter);
    ContextMenu_->addAction(
        AddCommand("ctxChangeTransition", tr("Change Transition Effect"), QString(), &M::ChangeTransition));
    ContextMenu_->addAction(AddCommand("ctxProperties", tr("Properties"),
                                       tr("Edit selected slide's properties"), &M::EditProperties,
                                       "document-properties"));
    // Enabling is decided each time the menu opens, from where the focus is and what is selected
    // at that moment.
    connect(ContextMenu_, &QMenu::aboutToShow, this, &TMainForm::ContextMenuAboutToShow);
    // The strip and the explorer's photo list share one context menu; the request position is
    // mapped to screen coordinates from the widget that asked.
    for (QWidget* W : {static_cast<QWidget*>(Strip_), static_cast<QWidget*>(Explorer_->PhotoList())}) {
        W->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(W, &QWidget::customContextMenuRequested, this,
                [this, W](const QPoint& At) { ContextMenu_->popup(W->mapToGlobal(At)); });
    }
}

void TMainForm::OpenOnDesktop(const QUrl& Target) {
    // A new opener is built for each request with the window's dialogs and its OpenUrl setting.
    TDesktopOpener(*Dialogs_, Environment_.OpenUrl).Open(Target);
}

void TMainForm::CreateEditMenu() {
    QMenu* Edit = menuBar()->addMenu(tr("&Edit"));
    // The lambdas below capture the stack by reference, so it must outlive the undo and redo
    // actions.
    QUndoStack& Stack = Undo_->Stack();
    QAction* UndoCommand = AddCommand("mniUndo", tr("&Undo"), tr("Undo the last change"), nullptr,
                                      "edit-undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* RedoCommand = AddCommand("mniRedo", tr("&Redo"), tr("Redo the last change undone"), nullptr,
                                      "edit-redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Given no slot, so each handler makes its own Busy check before it undoes or redoes.
    connect(UndoCommand, &QAction::triggered, this, [this] {
        if (!Busy()) Undo_->Stack().undo();
    });
    connect(RedoCommand, &QAction::triggered, this, [this] {
        if (!Busy()) Undo_->Stack().redo();
    });
    // the step's name follows the command: "Undo Remove 3 Slides"
    const auto Follow = [](QAction* A, const QString& Caption, const QString& Step, bool Can) {
        // The step's own '&' is doubled so it shows literally: a step named "Rotate & Move" gives
        // "&Undo Rotate && Move" with only U as the mnemonic.
        A->setText(Step.isEmpty() ? Caption : Caption + " " + QString(Step).replace('&', "&&"));
        A->setEnabled(Can);
    };
    connect(&Stack, &QUndoStack::undoTextChanged, UndoCommand,
            [=, &Stack](const QString& Step) { Follow(UndoCommand, tr("&Undo"), Step, Stack.canUndo()); });
    // The enabled state follows canUndoChanged too, because availability can change without the
    // step's text changing.
    connect(&Stack, &QUndoStack::canUndoChanged, UndoCommand, &QAction::setEnabled);
    connect(&Stack, &QUndoStack::redoTextChanged, RedoCommand,
            [=, &Stack](const QString& Step) { Follow(RedoCommand, tr("&Redo"), Step, Stack.canRedo()); });
    connect(&Stack, &QUndoStack::canRedoChanged, RedoCommand, &QAction::setEnabled);
    // The stack signals only report changes, so the actions start disabled to match a stack with
    // nothing to undo or redo.
    UndoCommand->setEnabled(false);
    RedoCommand->setEnabled(false);
    Edit->addAction(UndoCommand);
    Edit->addAction(RedoCommand);
}

// Enabled drives the Remove places; SlideContext drives rotation, the transition change and
// Properties, including their context menu places, which the context menu sets again when it
// opens. RemoveFailedPhotos, for example, passes whether a slide or a music entry is selected,
// with SlideContext true.
void TMainForm::UpdateButtons(bool Enabled, bool SlideContext) {
    for (const auto& Places :
         {std::vector<const char*>(std::begin(RotatePlaces), std::end(RotatePlaces)),
          std::vector<const char*>(std::begin(ChangeTransitionPlaces), std::end(ChangeTransitionPlaces)),
          std::vector<const char*>(std::begin(PropertiesPlaces), std::end(PropertiesPlaces))})
        for (const char* Name : Places) Commands_.value(Name)->setEnabled(SlideContext);
    // Every Remove place, the music menu's one included, shares this single flag.
    for (const char* Name : RemovePlaces) Commands_.value(Name)->setEnabled(Enabled);
    UpdateStatusPanels();
}

void TMainForm::ContextMenuAboutToShow() {
    // With the focus in the photo list, or nothing found by strip::FirstSelected, all six entries
    // are disabled and only adding and Select All stay usable.
    const bool Strip = !Explorer_->PhotoList()->hasFocus() && strip::FirstSelected(*Project_) >= 0;
    for (const char* Name : {"ctxRemove", "ctxRemoveAllSlides", "ctxRotateClockwise",
                             "ctxRotateCounterClockwise", "ctxProperties", "ctxChangeTransition"})
        Commands_.value(Name)->setEnabled(Strip);
}
