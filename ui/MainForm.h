// TMainForm: the application's main window. A folder explorer with thumbnails, the transition effects and
// the publishing settings on three tabs, the slide strip with the music line below them, and the status bar.
// It owns the project, carries out the commands, keeps the title and the status bar, and opens, saves and
// closes projects. The strip's commands are in StripCommands.cpp, the menus and tool bars in
// MainCommands.cpp.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Project.h"
#include "forms/ProgressForm.h"
#include "forms/UserDialogs.h"
#include "player/MovieScreen.h"

class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class TAudioTools;
class TFileExplorer;
class TPublishTab;
class TSlideStrip;
class TTransitionList;
class TFlashForm;
class TPageServer;
class TShowComposer;
class TShowPreviewForm;
class TStagePreviewForm;
class TTransitionPreview;
class TRecoveryKeeper;
class TProjectUndo;
class TWorkingCopyQueue;
struct TSlideshowOptions;

// What the window needs from its surroundings; tests put their own in.
struct TMainFormEnvironment {
    std::string ProgramFolder;  // ends with "/": Transitions/, images/, help/ ...
    std::string WorkFolder;     // ends with "/": where the working copies go
    std::string SettingsFile;
    TPictureTool* Pictures = nullptr;          // the working copies' maker; the window's own when null
    TUserDialogs* Dialogs = nullptr;           // the questions and choosers; Qt's when null
    QString PicturesFolder;                    // the explorer's folder on a first start
    TMovieScreenMaker MakeScreen;              // the movie players; the web player of ProgramFolder when null
    std::function<bool(const QUrl&)> OpenUrl;  // hands a file or an address to the desktop; Qt's when null
    int RecoveryDelayMs = 3000;                // from the last change to the recovery file
};

class TMainForm : public QMainWindow, public TProjectWindow {
    Q_OBJECT
  public:
    explicit TMainForm(TMainFormEnvironment Environment, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // The splash window to close once the window shows, and the command-line argument to open then.
    void SetSplash(TFlashForm* Splash);
    void SetArgument(const QString& Argument) { Argument_ = Argument; }

    TProject& Project() { return *Project_; }
    TFileExplorer* Explorer() const { return Explorer_; }
    TSlideStrip* Strip() const { return Strip_; }
    TTransitionList* Transitions() const { return Transitions_; }
    TTransitionPreview* Preview() const { return Preview_; }
    // The show's preview window in the web player while it is open.
    TShowPreviewForm* ShowPreview() const;
    // The show's preview drawn at once, while it is open.
    TStagePreviewForm* StagePreview() const;
    QTabWidget* Tabs() const { return Tabs_; }
    TPublishTab* PublishTab() const { return PublishTab_; }
    QToolBar* StripBar() const { return StripBar_; }
    QToolBar* ToolBar() const { return ToolBar_; }
    // A command's place by its object name ("mniSave", "tbnNew" ...).
    QAction* Command(const QString& Name) const { return Commands_.value(Name); }
    QString StatusText(int Panel) const;
    bool WasShown() const { return Shown_; }
    int PlayingIndex() const { return PlayingIndex_; }
    TAudioTools& Audio() const { return *Audio_; }
    const TProgress& Progress() const { return Progress_; }

    // The commands.
    void NewProject();
    void OpenProject();
    void OpenRecentProject(const QString& Path);
    void SaveProject();
    void SaveProjectAs();
    void OpenArgument(const QString& Argument);
    void ShowTab(int Index);
    void UpdateButtons(bool Enabled, bool SlideContext);
    void SetShowTextLabel(bool Show);

    // TProjectWindow
    bool ShowProgress(const std::string& Text, int Percent) override;
    void HideProgress() override;
    void ShowMessage(const std::string& Text, TMessageKind Kind) override;
    TSaveAnswer AskSaveChanges(const std::string& ProjectName) override;
    std::string AskProjectFileName() override;
    std::string MusicLength(const std::string& FileName) override;
    std::map<std::string, std::string> LocateMissingFiles(const std::string& Message,
                                                          const std::vector<std::string>& Missing) override;
    void ModifiedChanged(bool Modified) override;
    void ScrollStripToEnd() override;
    bool AwaitAims() override;
    void PictureChanged(const TSlideImageData& Entry) override;
    void MusicAdded() override;

    // Strip commands (StripCommands.cpp).
    void AddPhotos();            // the photo list's selection, or the dialog
    void AddPhotosWithDialog();  // the picture dialog
    void AddSelectedPhotos();    // the photo list's selected items at the end
    void AddMusic();             // the photo list's selected music, or the dialog
    void AddMusicWithDialog();
    void AddFiles(const std::vector<std::string>& Paths, int InsertAt);  // photos and music, in order
    void RemoveSelected();
    void RemoveAllSlides();
    void SelectAll();
    void Rotate(int Delta);
    void ApplyTransition();
    void ApplyTransitionToAll();
    void ApplyRandomTransitions();
    void ChangeTransition();
    void EditProperties();
    void PlayMusic();
    void StopMusic();
    void ShowMusicState();
    void MusicBackward();
    void MusicForward();
    // Music menu: the photos' times set to end with the music, or to change every Every beats.
    void FitShowToMusic();
    void TimeSlidesToBeat(int Every);
    // The options dialog on the open project, or on the settings file without one.
    void RunOptions();
    // The Publish tab: the checks, then the publishing dialog; "..." chooses the output folder.
    void PublishNow();
    void BrowseOutputFolder();
    // The publishing dialog with these options; true when it finished.
    bool RunPublishing(const TSlideshowOptions& Options);
    TPageServer& Pages() { return *Pages_; }
    // "Preview in Web Player": the show composed into a temporary file, with progress, then played in a
    // window of its own (PreviewCommands.cpp).
    void PreviewShow();
    // "Preview Show" (F9): the show drawn at once in a window of its own, at any moment of its time line.
    void PreviewStage();
    TRecoveryKeeper& Recovery() { return *Recovery_; }
    // The steps of the Edit menu's Undo and Redo.
    TProjectUndo& Undo() { return *Undo_; }
    // The working copies being made on worker threads.
    TWorkingCopyQueue& Copies() { return *Copies_; }
    // Waits, with the progress window ("Preparing photos (n of m)"), until every working copy ordered is
    // made, or only Target's; the window goes on meanwhile. The photos whose copies failed are out of the
    // strip then. False when the user cancelled.
    bool WaitForCopies(const std::string& Target = {});

  signals:
    // The window was shown for the first time and has applied its settings.
    void FirstShown();
    // The show's preview plays; Ms since the command.
    void ShowPreviewPlaying(qint64 Ms);
    // The preview drawn at once shows its first photo; Ms since the command.
    void StagePreviewShown(qint64 Ms);

  protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool event(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void CreateCommands();  // MainCommands.cpp
    QAction* AddCommand(const QString& Name, const QString& Caption, const QString& Hint,
                        void (TMainForm::*Slot)(), const QString& Icon = {},
                        const QKeySequence& Shortcut = {});
    void CreateLayout();
    void ConnectStrip();
    void ApplySettingsOnFirstShow();
    void StoreWindowState();
    void LoadRecentMenu();
    // The strip, the menus and the title after a project was loaded.
    void ShowLoadedProject();
    // The Publish tab on the project's own choices, its untyped names after the project's name.
    void ShowPublishSettings();
    // The project's file name without extension, else the first photo's folder name, else the explorer
    // folder's display name.
    QString DefaultPublishName() const;
    // The strip, the music line and the buttons after undo or redo put a state back.
    void ShowRestoredState(bool MusicChanged);
    void CreateEditMenu();  // MainCommands.cpp
    // Hands Target to the desktop; when it cannot open it, says so with the path or address to copy.
    void OpenOnDesktop(const QUrl& Target);
    void UpdateTitle();
    void UpdateStripBar();
    void UpdateStatusPanels();
    void SetBusy(bool Busy);
    void ContextMenuAboutToShow();
    // Runs a command; an error it raises is shown as a message and leaves the window usable.
    template <typename F>
    void Guarded(F&& Command) {
        try {
            Command();
        } catch (const std::exception& Error) {
            Progress_.Hide();
            Dialogs_->Message(ForDisplay(Error.what()), TMessageIcon::Error);
        }
    }
    QString ProjectFolderForDialogs() const;
    std::string ChooseProjectFile(bool ForSaving);
    void LayoutMusicLine();
    void ApplyTransitionNamed(const QString& Name);
    void ShowComposed();
    bool Busy() const { return Busy_; }
    // The working copies' outcomes: a made copy is shown; a photo whose first copy failed leaves the strip
    // and is named, with the reason, as a file not added.
    void CopyMade(const QString& Target);
    void CopyFailed(const QString& Target, const QString& Source, const QString& Reason, bool First);
    void CopyAimed(const QString& Target, const TFoundAim& Found);
    // Turns the event loop with the progress window "Preparing photos (n of m)" while Waiting says the copies
    // are not as far as needed; false when the user cancelled.
    bool WaitUntil(const std::function<bool()>& Waiting);
    void ConnectCopies();
    // Takes the photos whose copies failed out of the strip, once nothing holds on to the entries (Now: the
    // caller knows nothing does).
    void RemoveFailedPhotos(bool Now = false);
    void TellCopyProblems();
    // A project is closed or opened: the copies still awaited for the one closed are no longer needed; those
    // of the project open now are kept.
    void ForgetCopies();

    TMainFormEnvironment Environment_;
    std::unique_ptr<TPictureTool> OwnPictures_;
    std::unique_ptr<TUserDialogs> OwnDialogs_;
    TUserDialogs* Dialogs_ = nullptr;
    std::unique_ptr<TProject> Project_;
    std::unique_ptr<TWorkingCopyQueue> Copies_;
    std::set<std::string> FailedCopies_;  // the photos' first copies that could not be made
    bool FailuresWaiting_ = false;        // some of them are still in the strip
    bool RemovalWaits_ = false;           // a later look is due
    QStringList NotAdded_;                // told once the event loop turns: the files, with their reasons
    std::vector<std::pair<QString, TMessageIcon>> CopyMessages_;
    bool TellingProblems_ = false;
    bool HoldEntries_ = false;  // a dialog works on the entries: none is taken out meanwhile
    QMap<QString, QAction*> Commands_;
    QToolBar* ToolBar_ = nullptr;
    QToolBar* StripBar_ = nullptr;
    QTabWidget* Tabs_ = nullptr;
    TFileExplorer* Explorer_ = nullptr;
    TTransitionList* Transitions_ = nullptr;
    TTransitionPreview* Preview_ = nullptr;
    TPublishTab* PublishTab_ = nullptr;
    QWidget* StripArea_ = nullptr;
    TSlideStrip* Strip_ = nullptr;
    QMenu* ContextMenu_ = nullptr;
    QMenu* RecentMenu_ = nullptr;
    QLabel* StatusPanels_[2] = {nullptr, nullptr};
    QList<QAction*> ApplyPlaces_;     // Apply, Apply to All, Apply Randomly and the separator after them
    QList<QAction*> PlaybackPlaces_;  // the separator and the four playback buttons
    TProgress Progress_;
    QPointer<TFlashForm> Splash_;
    TPageServer* Pages_ = nullptr;       // the published pages viewed from here
    TShowComposer* Composer_ = nullptr;  // while a show is composed for its preview
    QPointer<TShowPreviewForm> ShowPreview_;
    QPointer<TStagePreviewForm> StagePreview_;
    QElapsedTimer PreviewClock_;
    QString Argument_;
    bool Shown_ = false;
    bool Busy_ = false;
    int PlayingIndex_ = -1;
    std::unique_ptr<TAudioTools> Audio_;   // the music preview
    TRecoveryKeeper* Recovery_ = nullptr;  // the open project's recovery file, beside the settings
    TProjectUndo* Undo_ = nullptr;
};
