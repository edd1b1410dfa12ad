// Undo and redo in the main window: each kind of change goes back and comes again, with the step's name in
// the Edit menu, the working copies a rotation or the options changed, and the title's changed mark
// following the saved state.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>
#include <functional>

#include "../../ui/dialogs/OptionsForm.h"
#include "../../ui/dialogs/PhotoPropertyForm.h"
#include "ModalAnswers.h"
#include "UiTestSupport.h"
#include "strip/SlideStrip.h"
#include "strip/StripDrop.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionList.h"
#include "undo/ProjectUndo.h"

namespace {

using namespace uitest;

struct UndoTest : TWindowFixture {
    QObject Scope;  // ends the answers to dialogs with the test

    // Builds a saved show of Count photos at 800 x 600, one music file and nothing selected, so
    // every case starts unchanged at the same point.
    TMainForm& WithPhotosAndMusic(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200), {800, 600});
        AddPhotos(Files);
        Box.Write("tune.mp3", "ID3");
        // Music is added through the project directly; the tests expect "Add 3 Photos" as the only
        // undo step before theirs, so this makes none.
        F.Project().AddMusic(Box.Bytes("tune.mp3"));
        strip::ClearAll(F.Project());
        // The save dialog is answered with show.pvs; once saved, the title carries no changed
        // mark.
        Dialogs.Files.push_back(Box.Path("show.pvs"));
        F.SaveProject();
        return F;
    }
    void Select(std::initializer_list<int> Entries) {
        strip::ClearAll(Form->Project());
        for (const int i : Entries) Form->Project().Entry(i).Selected = true;
    }
    // What the user sees of the show: each entry's file, effect, duration, angle and title, whether its
    // working copy is turned (bars left and right of a wide photo), and the music.
    std::vector<std::string> State() {
        EXPECT_TRUE(CopiesMade());
        std::vector<std::string> S;
        for (const auto& E : Form->Project().SlideList()) {
            std::string Line = FileNameOf(E->OriginalFile) + "|" + FileNameOf(E->FileName) + "|" +
                               std::to_string(E->Duration) + "|" + std::to_string(E->RotateAngle) + "|" +
                               E->Title;
            if (E->IsPhoto()) {
                const QImage Copy(QString::fromStdString(E->FileName));
                // A dark pixel 4 pixels in from the left at half height marks the bars a turned
                // photo gets in a wide copy.
                Line += "|" + std::to_string(Copy.width()) +
                        (qGray(Copy.pixel(4, Copy.height() / 2)) < 30 ? "bars" : "");
            }
            S.push_back(Line);
        }
        for (const auto& M : Form->Project().MusicList()) S.push_back("music " + FileNameOf(M->OriginalFile));
        return S;
    }
    QString UndoCaption() const { return Form->Command("mniUndo")->text(); }
    // The changed mark is a '*' at the end of the window title.
    bool Changed() const { return Form->windowTitle().endsWith('*'); }
};

TEST_F(UndoTest, EachKindOfChangeIsUndoneAndRedoneAsOneNamedStep) {
    struct TCase {
        const char* Step;
        std::function<void(UndoTest&)> Change;
    };
    const TCase Cases[] = {
        {"Add 2 Photos",
         [](UndoTest& T) {
             T.AddPhotos({T.Box.Picture("new/a.jpg", Qt::red), T.Box.Picture("new/b.jpg", Qt::blue)});
         }},
        {"Remove Slide",
         [](UndoTest& T) {
             T.Select({2});
             T.Form->RemoveSelected();
         }},
        {"Remove 2 Slides",
         [](UndoTest& T) {
             T.Select({0, 4});
             T.Form->RemoveSelected();
         }},
        {"Remove All Slides",
         [](UndoTest& T) {
             // The confirmation question is answered Yes.
             T.Dialogs.YesNo = {true};
             T.Form->Command("mniRemoveAllSlides")->trigger();
         }},
        {"Move Slide",
         [](UndoTest& T) {
             T.Select({0});
             T.Form->Strip()->setFocus();
             // Alt+Right moves the selected first slide one place right.
             QTest::keyClick(T.Form->Strip(), Qt::Key_Right, Qt::AltModifier);
         }},
        {"Rotate Photo",
         [](UndoTest& T) {
             T.Select({2});
             T.Form->Rotate(-90);
         }},
        {"Set Transition",
         [](UndoTest& T) {
             // The last transition in the list is applied to every slide.
             T.Form->Transitions()->setCurrentRow(T.Form->Transitions()->count() - 1);
             T.Form->ApplyTransitionToAll();
         }},
        {"Add Music",
         [](UndoTest& T) {
             T.Box.Write("more.mp3", "ID3");
             T.Dialogs.FileLists.push_back({T.Box.Path("more.mp3")});
             T.Form->AddMusicWithDialog();
         }},
        {"Remove Music",
         [](UndoTest& T) {
             strip::PressMusic(T.Form->Project(), 0);
             T.Form->RemoveSelected();
         }},
        {"Photo Properties",
         [](UndoTest& T) {
             T.Select({2});
             WhenShown<TPhotoPropertyForm>(&T.Scope, [](TPhotoPropertyForm* D) {
                 D->findChild<QLineEdit*>("edtTitle")->setText("renamed");
                 D->accept();
             });
             // The property dialog answered above renames slide 2 and is accepted.
             T.Form->EditProperties();
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Step);
        WithPhotosAndMusic(3);
        const std::vector<std::string> Before = State();
        ASSERT_FALSE(Changed());
        C.Change(*this);
        const std::vector<std::string> After = State();
        // A change that left the show as it was could not show that undo restores it.
        ASSERT_NE(After, Before);
        EXPECT_EQ(UndoCaption(), QString("&Undo ") + C.Step);
        EXPECT_TRUE(Changed());

        Form->Command("mniUndo")->trigger();
        EXPECT_EQ(State(), Before);
        EXPECT_FALSE(Changed()) << "back at the saved state";
        EXPECT_EQ(Form->Command("mniRedo")->text(), QString("&Redo ") + C.Step);
        // The step before is always the photos added by WithPhotosAndMusic.
        EXPECT_EQ(UndoCaption(), "&Undo Add 3 Photos") << "the step before";

        Form->Command("mniRedo")->trigger();
        EXPECT_EQ(State(), After);
        EXPECT_TRUE(Changed());
        // Each case opens a new window over the same sandbox files, and WithPhotosAndMusic saves
        // show.pvs again.
        Form.reset();
    }
}

TEST_F(UndoTest, CtrlZAfterRemoveAllSlidesBringsEverySlideBackInItsPlace) {
    TMainForm& F = WithPhotosAndMusic(4);
    F.activateWindow();
    // Ctrl+Z reaches the undo command only while the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    const std::vector<std::string> Before = State();
    Dialogs.YesNo = {true};
    F.Command("mniRemoveAllSlides")->trigger();
    ASSERT_EQ(F.Project().PhotoCount(), 0);
    QTest::keyClick(&F, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(), Before);
    EXPECT_EQ(F.StatusText(0), " Total Images: 4");
    QTest::keyClick(&F, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(F.Project().PhotoCount(), 0);
}

// The options are a step of their own: the sizes go back, and the working copies are made again at them.
TEST_F(UndoTest, AnOptionsStepPutsTheSizeAndTheWorkingCopiesBack) {
    TMainForm& F = WithPhotosAndMusic(2);
    const std::vector<std::string> Before = State();
    WhenShown<TOptionForm>(&Scope, [](TOptionForm* D) {
        auto* Width = D->findChild<QSpinBox*>("edtWidth");
        Width->setFocus();
        Width->selectAll();
        // selectAll makes the typed digits replace the width rather than add to it.
        QTest::keyClicks(Width, "800");
        QTest::mouseClick(D->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    F.RunOptions();
    ASSERT_EQ(F.Project().Options().Width, 800);
    const std::vector<std::string> After = State();
    ASSERT_NE(After, Before) << "copies 800 wide";
    EXPECT_EQ(UndoCaption(), "&Undo Options");
    F.Command("mniUndo")->trigger();
    // Back at 640, the width the show was saved with, which the saved file still holds.
    EXPECT_EQ(F.Project().Options().Width, 640);
    EXPECT_EQ(TIniFile(Box.Bytes("show.pvs")).ReadInteger("Options", "Width", 0), 640);
    EXPECT_EQ(State(), Before);
    F.Command("mniRedo")->trigger();
    EXPECT_EQ(F.Project().Options().Width, 800);
    EXPECT_EQ(State(), After);
}

TEST_F(UndoTest, AHundredStepsGoBackAndNothingDoneMakesNoStep) {
    TMainForm& F = WithPhotosAndMusic(2);
    TTransitionList& Effects = *F.Transitions();
    std::vector<std::vector<std::string>> States{State()};
    // Five steps more than StepLimit, with the first and last effect taking turns so each state
    // differs from the one before.
    for (int i = 0; i < TProjectUndo::StepLimit + 5; ++i) {
        Effects.setCurrentRow(i % 2 == 0 ? 0 : Effects.count() - 1);
        F.ApplyTransitionToAll();
        States.push_back(State());
    }
    // nothing selected: nothing removed, no step
    strip::ClearAll(F.Project());
    // If this made a step, the first undo would change nothing, and the comparison with the state
    // one step back would fail.
    F.RemoveSelected();
    for (int Back = 1; Back <= TProjectUndo::StepLimit; ++Back) {
        ASSERT_TRUE(F.Undo().Stack().canUndo()) << Back;
        F.Undo().Stack().undo();
        // Each undo goes back exactly one recorded state, for every one of the StepLimit steps
        // kept.
        ASSERT_EQ(State(), States[States.size() - 1 - Back]) << Back;
    }
}

TEST_F(UndoTest, OpeningOrBeginningAProjectLeavesNothingToUndo) {
    TMainForm& F = WithPhotosAndMusic(2);
    F.Transitions()->setCurrentRow(0);
    F.ApplyTransitionToAll();
    Select({0});
    F.RemoveSelected();
    ASSERT_TRUE(F.Undo().Stack().canUndo());
    F.SaveProject();
    EXPECT_FALSE(Changed());
    F.Command("mniUndo")->trigger();
    EXPECT_TRUE(Changed()) << "undoing past the save changes the saved show";
    // No answer is scripted, so the save question gets Cancel.
    F.NewProject();  // asks to save: Cancel keeps the project
    EXPECT_TRUE(F.Undo().Stack().canUndo());
    // No discards the project without saving it.
    Dialogs.Answers = {TAnswer::No};
    F.NewProject();
    EXPECT_FALSE(F.Undo().Stack().canUndo());
    EXPECT_FALSE(F.Command("mniUndo")->isEnabled());
    EXPECT_FALSE(Changed());
    Dialogs.Files.push_back(Box.Path("show.pvs"));
    F.OpenProject();
    // The save above came after removing one of the two photos, so the saved show holds 2 - 1 = 1.
    EXPECT_EQ(F.Project().PhotoCount(), 1) << "as saved";
    EXPECT_FALSE(F.Undo().Stack().canUndo());
}

}  // namespace
