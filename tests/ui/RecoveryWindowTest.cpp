// Never losing a project: the window keeps a recovery file of a changed project beside its settings, offers
// it at the next start after a crash and restores the change; a save, a normal close or a declined offer
// removes it. A project whose photos moved opens with those found and one message that offers to look for the
// others.
#include <QFileInfo>

#include "forms/ProgressForm.h"

#include "UiTestSupport.h"
#include "recovery/RecoveryKeeper.h"

using namespace uitest;

namespace {

// Each Start makes a new main window with a short recovery delay. Crash drops the window as a
// killed program would, so a later Start finds what was left on disk.
struct RecoveryWindowTest : TWindowFixture {
    // Only the recovery delay differs from Environment(). At 200 ms, the WaitFor loops see a write
    // soon after a change.
    TMainFormEnvironment Quick() {
        TMainFormEnvironment E = Environment();
        E.RecoveryDelayMs = 200;
        return E;
    }
    // Assigning Form destroys any earlier window first. The argument is set before show, so the
    // window opens that project as it starts.
    TMainForm& Start(const QString& Argument = {}) {
        Form = std::make_unique<TMainForm>(Quick());
        if (!Argument.isEmpty()) Form->SetArgument(Argument);
        Form->show();
        EXPECT_TRUE(WaitFor([&] { return Form->WasShown(); }));
        return *Form;
    }
    // Lists only names in the sandbox root, so tests compare them with expected names such as
    // "show.pvs.recovery".
    QStringList RecoveryFiles() const { return QDir(Box.Path()).entryList({"*.recovery"}); }
    // The program ends without closing its window, as in a crash.
    void Crash() {
        // Pending writes are flushed first. Then the form is destroyed without close(), so the
        // recovery file stays on disk.
        Form->Recovery().Flush();
        Form.reset();
    }
};

// A save removes the recovery file. The next change writes it again under the project's name plus
// ".recovery". Answering yes at the restart brings back both photos. The file on disk keeps
// SlideCount 1 (one photo) until the save writes 3 (photo a, the transition, photo b).
TEST_F(RecoveryWindowTest, AChangeKeptBeforeACrashIsOfferedAndRestored) {
    Box.Picture("p/a.jpg", Qt::red);
    Box.Picture("p/b.jpg", Qt::blue);
    TMainForm& F = Start();
    AddPhotos({Box.Path("p/a.jpg")});
    // The project is still untitled, so the save asks for a name; this queues the answer.
    Dialogs.Files.push_back(Box.Path("show.pvs"));
    F.SaveProject();
    EXPECT_TRUE(RecoveryFiles().isEmpty()) << "a saved project needs none";
    AddPhotos({Box.Path("p/b.jpg")});
    // The write happens only after the delay, so each poll flushes and looks again.
    ASSERT_TRUE(WaitFor([&] {
        F.Recovery().Flush();
        return RecoveryFiles() == QStringList{"show.pvs.recovery"};
    }));
    Crash();

    // Answers the single restore question with yes.
    Dialogs.YesNo = {true};
    TMainForm& Again = Start(Box.Path("show.pvs"));
    // The restore comes after the window shows, so the test waits for the photo count.
    ASSERT_TRUE(WaitFor([&] { return Again.Project().PhotoCount() == 2; }));
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_TRUE(Dialogs.Questions[0].startsWith(
        "Pictavo was not closed normally. The changes to the project show.pvs were kept on "));
    EXPECT_TRUE(Dialogs.Questions[0].endsWith("Do you want to restore them?"));
    EXPECT_EQ(Again.Project().ProjectFile(), Box.Bytes("show.pvs"));
    EXPECT_EQ(Again.windowTitle(), "Pictavo - show.pvs *");
    EXPECT_EQ(Again.StatusText(0), " Total Images: 2");
    // the project file itself was not touched, and saving brings it up to date and ends the recovery
    EXPECT_EQ(TIniFile(Box.Bytes("show.pvs")).ReadInteger("Options", "SlideCount", 0), 1);
    // Saving writes the restored state, so SlideCount becomes 3.
    Again.SaveProject();
    EXPECT_EQ(TIniFile(Box.Bytes("show.pvs")).ReadInteger("Options", "SlideCount", 0), 3);
    // The flush lets the removal of the recovery file take effect before the folder is checked.
    Again.Recovery().Flush();
    EXPECT_TRUE(RecoveryFiles().isEmpty());
}

// With no project file, the recovery file is named "untitled.pvs.recovery" and the question names
// the project "New Slideshow". Declining deletes the file, so the third start asks nothing.
TEST_F(RecoveryWindowTest, AnUntitledShowIsKeptTooAndADeclinedOfferRemovesIt) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Start();
    AddPhotos({Box.Path("p/a.jpg")});
    ASSERT_TRUE(WaitFor([&] {
        F.Recovery().Flush();
        return RecoveryFiles() == QStringList{"untitled.pvs.recovery"};
    }));
    Crash();
    Dialogs.YesNo = {false};
    TMainForm& Again = Start();
    ASSERT_TRUE(WaitFor([&] { return Dialogs.Questions.size() == 1; }));
    EXPECT_TRUE(Dialogs.Questions[0].contains("the project New Slideshow"));
    EXPECT_EQ(Again.Project().PhotoCount(), 0);
    EXPECT_TRUE(RecoveryFiles().isEmpty());
    Crash();
    Start();
    // A predicate that is never true just runs the event loop for 300 ms, giving a second question
    // time to appear.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Dialogs.Questions.size(), 1u) << "nothing is offered twice";
}

TEST_F(RecoveryWindowTest, ANormalCloseLeavesNoRecoveryFile) {
    Box.Picture("p/a.jpg", Qt::red);
    TMainForm& F = Start();
    AddPhotos({Box.Path("p/a.jpg")});
    ASSERT_TRUE(WaitFor([&] {
        F.Recovery().Flush();
        return !RecoveryFiles().isEmpty();
    }));
    // Queues "No" for the save-changes question, so close goes ahead without saving.
    Dialogs.Answers = {TAnswer::No};  // the changes are given up
    ASSERT_TRUE(F.close());
    EXPECT_TRUE(RecoveryFiles().isEmpty());
}

// While a progress window is shown, even a modified project gets no recovery file. Hiding the
// window lets the next write happen.
TEST_F(RecoveryWindowTest, NothingIsWrittenWhileALongLoopRuns) {
    TMainForm& F = Start();
    // a loop shows its progress window: the project is half made until it closes
    ASSERT_TRUE(F.ShowProgress("Loading photos, please wait...", 10));
    F.Project().SetModified(true);
    QElapsedTimer Clock;
    Clock.start();
    // Waits 600 ms, three times the recovery delay, so a write would have happened by then.
    WaitFor([&] { return Clock.elapsed() > 600; }, 1000);
    F.Recovery().Flush();
    EXPECT_TRUE(RecoveryFiles().isEmpty());
    F.HideProgress();
    EXPECT_TRUE(WaitFor([&] {
        F.Recovery().Flush();
        return !RecoveryFiles().isEmpty();
    }));
}

// The five slides are three photos with transitions between them, all at paths that do not exist.
// Only a and c exist under elsewhere/trip. The search in the chosen folder finds 2 of the 3 and
// updates entries 0 and 2. The project is marked modified.
TEST_F(RecoveryWindowTest, MovedPhotosAreListedOnceAndFoundInAChosenFolder) {
    Box.Picture("elsewhere/trip/a.jpg", Qt::red);
    Box.Picture("elsewhere/trip/c.jpg", Qt::green);
    Box.Write("moved.pvs",
              "[Options]\r\nSlideCount=5\r\n"
              "[Slide0]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\trip\\a.jpg\r\nDuration=2\r\n"
              "[Slide1]\r\nIsSlide=0\r\nFileName=\r\nDuration=0\r\n"
              "[Slide2]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\trip\\b.jpg\r\nDuration=2\r\n"
              "[Slide3]\r\nIsSlide=0\r\nFileName=\r\nDuration=0\r\n"
              "[Slide4]\r\nIsSlide=1\r\nOriginalFile=C:\\Users\\Ann\\trip\\c.jpg\r\nDuration=2\r\n");
    // Yes accepts the search; the queued file is the folder the chooser returns.
    Dialogs.YesNo = {true};
    Dialogs.Files = {Box.Path("elsewhere")};
    TMainForm& F = Start(Box.Path("moved.pvs"));
    // Two photos load, a and c; b stays missing.
    ASSERT_TRUE(WaitFor([&] { return F.Project().PhotoCount() == 2; }));
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0],
              "The files below are not found. They can not be loaded in this project.\n\n"
              "C:\\Users\\Ann\\trip\\a.jpg\nC:\\Users\\Ann\\trip\\b.jpg\nC:\\Users\\Ann\\trip\\c.jpg\n\n"
              "Do you want to look for them in a folder?");
    EXPECT_EQ(Dialogs.Messages,
              (std::vector<QString>{"2 of the 3 missing files were found in " + Box.Path("elsewhere") +
                                    ".\n\nSave the project to keep their new places."}));
    EXPECT_EQ(F.Project().Entry(0).OriginalFile, Box.Bytes("elsewhere/trip/a.jpg"));
    EXPECT_EQ(F.Project().Entry(2).OriginalFile, Box.Bytes("elsewhere/trip/c.jpg"));
    EXPECT_EQ(F.windowTitle(), "Pictavo - moved.pvs *");
    EXPECT_TRUE(!F.Progress().Form() || !F.Progress().Form()->isVisible());
}

// One photo exists and one does not. No yes is queued, so no folder chooser opens, the found photo
// loads and the title has no modified mark.
TEST_F(RecoveryWindowTest, DecliningTheSearchOpensWhatIsFound) {
    Box.Picture("p/a.jpg", Qt::red);
    Box.Write("moved.pvs", "[Options]\r\nSlideCount=3\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=" +
                               Box.Path("p/a.jpg").toUtf8() +
                               "\r\nDuration=2\r\n[Slide1]\r\nIsSlide=0\r\n"
                               "[Slide2]\r\nIsSlide=1\r\nOriginalFile=/home/bob/b.jpg\r\nDuration=2\r\n");
    TMainForm& F = Start(Box.Path("moved.pvs"));
    // With a single missing file, the message uses the singular wording.
    ASSERT_TRUE(WaitFor([&] { return F.Project().PhotoCount() == 1 && !Dialogs.Questions.empty(); }));
    EXPECT_EQ(Dialogs.Questions[0].section("\n", 0, 0),
              "The photo file below is not found. It can not be loaded in this project.");
    EXPECT_EQ(Dialogs.Choosers, 0);
    EXPECT_EQ(F.windowTitle(), "Pictavo - moved.pvs");
}

}  // namespace
