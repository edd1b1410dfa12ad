// The main window as a user meets it: the first start, the title, the status bar, the save question, Open
// Recent and the command-line argument.
#include <QAction>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolBar>

#include "MusicPlan.h"
#include "UiTestSupport.h"
#include "explorer/FileExplorer.h"
#include "strip/SlideStrip.h"
#include "transitions/TransitionList.h"

using namespace uitest;

namespace {

struct MainWindowTest : TWindowFixture {};

TEST_F(MainWindowTest, FirstStartOnAnEmptySettingsFile) {
    Box.Picture("Pictures/a.jpg", Qt::red);
    TMainForm& F = Open();
    // With an empty settings file the window opens maximized, on the first tab, and the explorer
    // opens on the Pictures folder that holds a.jpg.
    EXPECT_TRUE(F.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(F.windowTitle(), "Pictavo - New Slideshow");
    EXPECT_EQ(F.StatusText(0), "Please click \"Add Photos\" button to start");
    EXPECT_EQ(F.Explorer()->Folder(), Box.Bytes("Pictures/"));
    EXPECT_EQ(F.Tabs()->currentIndex(), 0);
    // the transition list comes from the catalogue of the build, its first effect selected
    EXPECT_GT(F.Transitions()->count(), 40);
    EXPECT_EQ(F.Transitions()->currentRow(), 0);
    // nothing is written before the user does something
    EXPECT_FALSE(QFile::exists(Box.Path("pictavo.ini")));
    // restored, or where nothing maximises it, the tool bar fits whole and the window stays on the screen
    F.showNormal();
    QCoreApplication::processEvents();
    const QRect Screen = F.screen()->availableGeometry();
    // The expected width is the tool bar's preferred width, at least 645 and at most the screen's
    // width: a hint of 500 gives 645, 700 gives 700, and 2000 on a 1366 screen gives 1366.
    EXPECT_EQ(F.width(), std::min(std::max(645, F.ToolBar()->sizeHint().width()), Screen.width()));
    EXPECT_TRUE(Screen.contains(F.geometry())) << F.geometry().width() << " x " << F.geometry().height();
    // The extension arrow is checked only when the tool bar's preferred width fits on the screen;
    // otherwise Qt has to hide buttons behind it.
    if (F.ToolBar()->sizeHint().width() <= Screen.width()) {
        EXPECT_FALSE(F.ToolBar()->findChild<QWidget*>("qt_toolbar_ext_button")->isVisible())
            << "no button is hidden behind the tool bar's extension arrow";
    }
}

TEST_F(MainWindowTest, AFolderWithoutPicturesSaysSo) {
    Box.Picture("Pictures/a.jpg", Qt::red);
    QDir().mkpath(Box.Path("empty"));
    Box.Write("empty/notes.txt", "no picture");
    TMainForm& F = Open();
    for (const char* Folder : {"empty", "Pictures"}) {
        SCOPED_TRACE(Folder);
        bool Filled = false;
        // Scope is destroyed at the end of each pass, which drops the connection, so a
        // FolderFilled signal from a later pass cannot touch a Filled that no longer exists.
        QObject Scope;
        QObject::connect(F.Explorer(), &TFileExplorer::FolderFilled, &Scope, [&] { Filled = true; });
        F.Explorer()->OpenFolder(Box.Path(Folder));
        ASSERT_TRUE(WaitFor([&] { return Filled; }));
        // "empty" holds only a text file and must show the no-pictures text; "Pictures" holds
        // a.jpg and must show no such text.
        EXPECT_EQ(F.Explorer()->EmptyText(),
                  QString(Folder) == "empty" ? "This folder has no pictures." : "");
    }
}

TEST_F(MainWindowTest, WindowStateIsStoredOnCloseAndAppliedAtTheNextStart) {
    // The keys are written with CRLF line ends; ShowTextLabel=0 has to give an icon-only tool bar,
    // and Maximized=0 has to restore the stored 900 x 700 size.
    Box.Write("pictavo.ini",
              "[Main]\r\nMaximized=0\r\nWidth=900\r\nHeight=700\r\nLeft=10\r\nTop=20\r\n"
              "DirectoryWidth=300\r\nPublishType=2\r\nShowTextLabel=0\r\n");
    TMainForm& F = Open();
    EXPECT_FALSE(F.isMaximized());
    EXPECT_EQ(F.size(), QSize(900, 700));
    EXPECT_EQ(F.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(F.Command("mniShowTextLabel")->isChecked());
    // Triggering the checked command switches the tool bar to text under the icons, and the close
    // below must store that choice.
    F.Command("mniShowTextLabel")->trigger();
    EXPECT_EQ(F.ToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    ASSERT_TRUE(F.close());
    const TIniFile Ini(Box.Bytes("pictavo.ini"));
    // The default given here is the opposite of the expected value, so a key missing from the file
    // makes the check fail.
    EXPECT_FALSE(Ini.ReadBool("Main", "Maximized", true));
    EXPECT_EQ(Ini.ReadInteger("Main", "Width", 0), 900);
    EXPECT_TRUE(Ini.ReadBool("Main", "ShowTextLabel", false));
}

TEST_F(MainWindowTest, TitleFollowsTheProjectAndItsChanges) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Open();
    AddPhotos({Box.Path("p/a.jpg")});
    // A change adds " *" to the title, and the status bar's first panel shows the count with a
    // leading space.
    EXPECT_EQ(F.windowTitle(), "Pictavo - New Slideshow *");
    EXPECT_EQ(F.StatusText(0), " Total Images: 1");
    Dialogs.Files.push_back(Box.Path("show"));  // saved without extension: ".pvs" is added
    F.SaveProject();
    EXPECT_TRUE(QFile::exists(Box.Path("show.pvs")));
    EXPECT_EQ(F.windowTitle(), "Pictavo - show.pvs");
    // After the save, the folder of the saved project is remembered as the last project path.
    EXPECT_EQ(TIniFile(Box.Bytes("pictavo.ini")).ReadString("Main", "LastProjectPath", ""), Box.Bytes());
}

TEST_F(MainWindowTest, ClosingWithChangesAsksAndACancelledSaveStillCloses) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Open();
    AddPhotos({Box.Path("p/a.jpg")});
    // Answers are used in order, one per question: Cancel to the first close, then Yes to the
    // second.
    Dialogs.Answers = {TAnswer::Cancel};
    EXPECT_FALSE(F.close()) << "Cancel keeps the window open";
    EXPECT_TRUE(F.isVisible());
    // Dialogs.Files is empty, so the save dialog returns no name, the save is cancelled and
    // nothing is written, yet the close goes ahead.
    Dialogs.Answers = {TAnswer::Yes};  // and the save dialog is cancelled: no file name is given
    EXPECT_TRUE(F.close());
    // Each close asked once; the second question names the project by its title.
    ASSERT_EQ(Dialogs.Questions.size(), 2u);
    EXPECT_EQ(Dialogs.Questions[1],
              "The project New Slideshow has changed.\n\nDo you want to save the changes?");
    EXPECT_EQ(Dialogs.Choosers, 2) << "the photo dialog and the save dialog";
    EXPECT_TRUE(QDir(Box.Path()).entryList({"*.pvs"}).isEmpty());
}

TEST_F(MainWindowTest, OpenRecentOfTheOpenProjectInAnotherCaseChangesNothing) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Open();
    AddPhotos({Box.Path("p/a.jpg")});
    Dialogs.Files.push_back(Box.Path("Show.pvs"));
    F.SaveProject();
    AddPhotos({Box.Path("p/a.jpg")});  // a change that a reload would lose
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    // The project was saved as "Show.pvs" and is reopened as "SHOW.PVS"; it counts as the project
    // already open, so there is no reload, the unsaved second photo stays, and nothing is asked.
    F.OpenRecentProject(Box.Path("SHOW.PVS"));
    EXPECT_EQ(F.Project().PhotoCount(), 2);
    EXPECT_TRUE(F.Project().Modified());
    EXPECT_TRUE(Dialogs.Questions.empty());
}

TEST_F(MainWindowTest, NoToTheSaveQuestionOfOpenThenCancelKeepsTheChangedProject) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Open();
    AddPhotos({Box.Path("p/a.jpg")});
    // No skips the save, and since no file is queued, the open dialog returns nothing and the
    // changed project stays as it was.
    Dialogs.Answers = {TAnswer::No};
    F.OpenProject();  // no file chosen
    EXPECT_EQ(F.Project().PhotoCount(), 1);
    EXPECT_TRUE(F.Project().Modified());
    EXPECT_TRUE(F.windowTitle().endsWith(" *"));
}

TEST_F(MainWindowTest, OpeningAProjectAsksOnceAndLoadsIt) {
    Box.Picture("p/a.jpg", Qt::red);
    Box.Picture("p/b.jpg", Qt::blue);
    TMainForm& F = Open();
    AddPhotos({Box.Path("p/a.jpg"), Box.Path("p/b.jpg")});
    Dialogs.Files.push_back(Box.Path("two.pvs"));
    F.SaveProject();
    // NewProject runs on a project that was just saved, so no question is queued for it.
    F.NewProject();
    EXPECT_EQ(F.Project().PhotoCount(), 0);
    EXPECT_EQ(F.windowTitle(), "Pictavo - New Slideshow");
    AddPhotos({Box.Path("p/a.jpg")});
    // After No to the save question, the queued two.pvs is opened, and both of its photos replace
    // the one unsaved photo.
    Dialogs.Answers = {TAnswer::No};
    Dialogs.Files.push_back(Box.Path("two.pvs"));
    F.OpenProject();
    EXPECT_EQ(Dialogs.Questions.size(), 1u) << "after No, no second question";
    EXPECT_EQ(F.Project().PhotoCount(), 2);
    EXPECT_EQ(F.windowTitle(), "Pictavo - two.pvs");
    // Opening a project puts it in the first slot of the recent list.
    EXPECT_FALSE(F.Command("mniRecent0")->text().isEmpty());
}

TEST_F(MainWindowTest, NewProjectsCrossfadeTheirSongsAndAnOlderProjectKeepsItsCuts) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Open();
    // the project the window starts with, and one begun with New Project
    for (const char* Name : {"first.pvs", "second.pvs"}) {
        SCOPED_TRACE(Name);
        AddPhotos({Box.Path("p/a.jpg")});
        Dialogs.Files.push_back(Box.Path(Name));
        F.SaveProject();
        // "none" as the default tells a missing key from a stored value; both the starting project
        // and a new one store 2.
        EXPECT_EQ(TIniFile(Box.Bytes(Name)).ReadString("Options", MusicCrossfadeKey, "none"), "2");
        F.NewProject();
    }
    // an older project, without the key, is saved without it
    const std::string Old = TIniFile(Box.Bytes("first.pvs")).ReadString("Slide0", "OriginalFile", "");
    Box.Write("old.pvs", "[Options]\r\nSlideCount=1\r\n[Slide0]\r\nOriginalFile=" +
                             QByteArray::fromStdString(Old) + "\r\nDuration=2\r\nIsSlide=1\r\n");
    Dialogs.Files.push_back(Box.Path("old.pvs"));
    F.OpenProject();
    ASSERT_EQ(F.Project().PhotoCount(), 1);
    F.SaveProject();
    // Saving a project that was read without the crossfade key must not add it.
    EXPECT_FALSE(TIniFile(Box.Bytes("old.pvs")).ValueExists("Options", MusicCrossfadeKey));
    // settings that name a crossfade give new projects theirs
    Box.Write("pictavo.ini", "[Options]\r\nMusicCrossfade=5\r\n");
    F.NewProject();
    AddPhotos({Box.Path("p/a.jpg")});
    Dialogs.Files.push_back(Box.Path("third.pvs"));
    F.SaveProject();
    EXPECT_EQ(TIniFile(Box.Bytes("third.pvs")).ReadString("Options", MusicCrossfadeKey, "none"), "5");
}

TEST_F(MainWindowTest, AMissingProjectArgumentIsReportedAndLeavesANewProject) {
    Form = std::make_unique<TMainForm>(Environment());
    // The argument is set before the window shows; the missing file is reported only after
    // showing, so the message is awaited.
    Form->SetArgument(Box.Path("gone.pvs"));
    Form->show();
    ASSERT_TRUE(WaitFor([&] { return !Dialogs.Messages.empty(); }));
    EXPECT_EQ(Dialogs.Messages[0], "File is not found!\n" + Box.Path("gone.pvs"));
    EXPECT_EQ(Form->Project().PhotoCount(), 0);
    EXPECT_EQ(Form->windowTitle(), "Pictavo - New Slideshow");
}

TEST_F(MainWindowTest, HintsReplaceTheTwoPanelsWhileTheyShow) {
    TMainForm& F = Open();
    // Sending the status tip straight to the window is the same as hovering a command; the status
    // bar shows it with a leading space.
    QStatusTipEvent Hint("Create a new project");
    QCoreApplication::sendEvent(&F, &Hint);
    EXPECT_EQ(F.statusBar()->currentMessage(), " Create a new project");
    // An empty tip clears the message, and the first panel shows its own text again.
    QStatusTipEvent None("");
    QCoreApplication::sendEvent(&F, &None);
    EXPECT_TRUE(F.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(F.StatusText(0), "Please click \"Add Photos\" button to start");
}

TEST_F(MainWindowTest, CommandsCarryTheirCaptionsShortcutsAndHints) {
    TMainForm& F = Open();
    struct TPlace {
        const char* Name;
        const char* Caption;
        const char* Shortcut;
        const char* Hint;
    };
    // An empty shortcut string stands for no shortcut, because an empty QKeySequence turns into an
    // empty string; captions and hints are compared letter for letter.
    const TPlace Places[] = {
        {"tbnNew", "New", "", "Create a new slideshow project"},
        {"mniNew", "&New Project", "", "Create a new project"},
        {"tbnOpen", "Open", "", "Open an existed slideshow project"},
        {"mniOpen", "&Open...", "Ctrl+O", "Open Project"},
        {"mniSave", "&Save", "Ctrl+S", "Save current project"},
        {"mniSaveAs", "Save &As...", "", "Save current project as"},
        {"mniRefresh", "&Refresh", "F5", "Refresh"},
        {"tbnStripAddPhotos", "Add Photos", "Ins", "Add photos into current slideshow"},
        {"tbnStripRemove", "Remove", "Del", "Remove slides or background music"},
        {"mniSelectAll", "Select &All", "Ctrl+A", "Select all slides"},
        {"ctxSelectAll", "Select All", "", "Select all slides or photos"},
        {"mniShowTextLabel", "Show &Text Label in Toolbar", "", "Show text lable in toolbar"},
        {"mniHelp", "&Help", "F1", "Open help document"},
        {"tbnHelp", "Help", "", "Open Help Document"},
        {"mniCreateFlash", "Create &Flash File only", "", "Create Flash File only"},
    };
    for (const TPlace& P : Places) {
        const QAction* A = F.Command(P.Name);
        ASSERT_NE(A, nullptr) << P.Name;
        EXPECT_EQ(A->text(), P.Caption) << P.Name;
        EXPECT_EQ(A->shortcut().toString(), P.Shortcut) << P.Name;
        EXPECT_EQ(A->statusTip(), P.Hint) << P.Name;
    }
}

TEST_F(MainWindowTest, ApplyButtonsShowOnTheTransitionTabAndPlaybackWithSelectedMusic) {
    TMainForm& F = Open();
    const auto Visible = [&](const char* Name) { return F.Command(Name)->isVisible(); };
    EXPECT_FALSE(Visible("tbnApply"));
    F.ShowTab(1);
    EXPECT_TRUE(Visible("tbnApply") && Visible("tbnApplyToAll") && Visible("tbnApplyRandomly"));
    // A widget can hold focus only while its window is active, so focus is required only when the
    // window is active.
    EXPECT_TRUE(F.Transitions()->hasFocus() || !F.isActiveWindow());
    F.ShowTab(0);
    EXPECT_FALSE(Visible("tbnApply"));
    EXPECT_FALSE(Visible("tbnPlay"));
}

TEST_F(MainWindowTest, UpdateButtonsFollowsTheSelection) {
    TMainForm& F = Open();
    // Going by the checks: with both flags false, remove, rotate and properties are disabled; the
    // first flag alone enables remove and remove music but not properties; both flags enable
    // properties and change transition.
    F.UpdateButtons(false, false);
    EXPECT_FALSE(F.Command("tbnStripRemove")->isEnabled());
    EXPECT_FALSE(F.Command("mniRotateClockwise")->isEnabled());
    EXPECT_FALSE(F.Command("ctxProperties")->isEnabled());
    F.UpdateButtons(true, false);
    EXPECT_TRUE(F.Command("tbnStripRemove")->isEnabled());
    EXPECT_TRUE(F.Command("mniRemoveMusic")->isEnabled());
    EXPECT_FALSE(F.Command("tbnProperties")->isEnabled());
    F.UpdateButtons(true, true);
    EXPECT_TRUE(F.Command("tbnProperties")->isEnabled());
    EXPECT_TRUE(F.Command("mniChangeTransition")->isEnabled());
}

}  // namespace
