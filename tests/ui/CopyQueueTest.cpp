// Working copies made on worker threads while the window goes on: the slides are there at once and their
// tiles show the copies once made, a file that cannot be read is named and its slide leaves, removing and
// undoing while copies are made, rotating a photo whose copy is being made, and publishing waiting for them.
// The copies are made by a picture tool that holds every copy until the test lets it go.
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QUndoStack>
#include <atomic>
#include <utility>

#include "MotionAim.h"
#include "MotionKeys.h"
#include "UiTestSupport.h"
#include "VipsPictureTool.h"
#include "copies/WorkingCopyQueue.h"
#include "dialogs/MotionTab.h"
#include "forms/ProgressForm.h"
#include "preview/PreviewArtwork.h"
#include "preview/StagePreview.h"
#include "preview/StagePreviewForm.h"
#include "recovery/RecoveryKeeper.h"
#include "strip/SlideStrip.h"
#include "strip/StripSelection.h"
#include "undo/ProjectUndo.h"

namespace {

using namespace uitest;

// Each copy waits at the gate before libvips makes it. What a picture is about is found at (0.2, 0.3), and
// told when that was asked on the window's thread.
struct TGatedPictureTool : TVipsPictureTool {
    QSemaphore Gate;
    std::atomic<int> Entered{0};
    std::atomic<int> Made{0};
    std::atomic<int> Aims{0};
    std::atomic<bool> AimedOnWindowThread{false};
    static constexpr TPictureInterest Interest{true, 0.2, 0.3};
    TPictureInterest PointOfInterest(const std::string&) override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) AimedOnWindowThread = true;
        ++Aims;
        return Interest;
    }
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle, uint32_t BackgroundColor) override {
        ++Entered;
        // a test that forgets to open the gate fails instead of hanging
        Gate.tryAcquire(1, 30000);
        TVipsPictureTool::MakeWorkingCopy(Source, Target, Width, Height, Quality, Angle, BackgroundColor);
        ++Made;
    }
};

struct CopyQueueTest : TWindowFixture {
    TGatedPictureTool Tool;

    TMainForm& OpenGated(int RecoveryDelayMs = TRecoveryKeeper::DefaultDelayMs) {
        Form = std::make_unique<TMainForm>([&] {
            TMainFormEnvironment E = Environment();
            E.Pictures = &Tool;
            E.RecoveryDelayMs = RecoveryDelayMs;
            return E;
        }());
        Form->show();
        EXPECT_TRUE(WaitFor([&] { return Form->WasShown(); }));
        return *Form;
    }
    QStringList Pictures(int Count, QSize Size = {320, 240}) {
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200), Size);
        return Files;
    }
    std::vector<std::string> PhotoCopies() {
        std::vector<std::string> Copies;
        for (const auto& E : Form->Project().SlideList())
            if (E->IsPhoto()) Copies.push_back(E->FileName);
        return Copies;
    }
    // Adds them through the Add Photos dialog and comes back at once, as the window does.
    void AddPhotos(const QStringList& Files) {
        Dialogs.FileLists.push_back(Files);
        Form->AddPhotosWithDialog();
    }
    void Click(int Entry) {
        QTest::mouseClick(Form->Strip()->viewport(), Qt::LeftButton, {},
                          Form->Strip()->EntryOnScreen(Entry).center());
    }
};

TEST_F(CopyQueueTest, SlidesComeAtOnceTheWindowGoesOnAndTilesShowTheCopiesOnceMade) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(3));
    // the command is back while no copy could be made yet
    EXPECT_EQ(Tool.Made, 0);
    ASSERT_EQ(F.Project().PhotoCount(), 3);
    for (const auto& E : F.Project().SlideList())
        if (E->IsPhoto()) {
            EXPECT_TRUE(F.Strip()->Preparing(*E)) << E->FileName;
            EXPECT_EQ(E->PictureWidth, 640) << "the size it is made with";
            EXPECT_EQ(E->PictureHeigt, 480);
        }
    EXPECT_EQ(F.Copies().Pending(), 3);

    // the strip answers meanwhile: a click selects a tile, and the window repaints
    Click(2);
    EXPECT_TRUE(F.Project().Entry(2).Selected);
    EXPECT_FALSE(F.Project().Entry(0).Selected);
    const QImage Shown = F.Strip()->viewport()->grab().toImage();
    EXPECT_FALSE(Shown.isNull());
    EXPECT_EQ(Tool.Made, 0);

    Tool.Gate.release(3);
    ASSERT_TRUE(CopiesMade());
    for (const std::string& Copy : PhotoCopies()) {
        const QImage Made(QString::fromStdString(Copy));
        EXPECT_EQ(Made.size(), QSize(640, 480)) << Copy;
    }
    for (const auto& E : F.Project().SlideList()) EXPECT_FALSE(F.Strip()->Preparing(*E));
    // the tiles read their copies now
    const std::string First = PhotoCopies()[0];
    F.Strip()->Pictures().Picture(First, {100, 75});
    ASSERT_TRUE(WaitFor([&] { return !F.Strip()->Pictures().Picture(First, {100, 75}).isNull(); }));
    EXPECT_TRUE(Dialogs.Messages.empty());
    // one step, as before
    EXPECT_EQ(F.Undo().Stack().count(), 1);
    EXPECT_EQ(F.Undo().Stack().undoText(), "Add 3 Photos");
}

TEST_F(CopyQueueTest, AFileThatCannotBeReadIsNamedAndItsSlideLeavesWithoutAStepOfItsOwn) {
    TMainForm& F = OpenGated();
    QStringList Files = Pictures(2);
    Box.Write("p/broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 this is no picture", 24));
    Files.insert(1, Box.Path("p/broken.jpg"));
    AddPhotos(Files);
    ASSERT_EQ(F.Project().PhotoCount(), 3);
    Tool.Gate.release(3);
    ASSERT_TRUE(CopiesMade());
    ASSERT_TRUE(WaitFor([&] { return !Dialogs.Messages.empty(); }));
    EXPECT_TRUE(
        Dialogs.Messages[0].startsWith("These files were not added:\n\n" + Box.Path("p/broken.jpg") + ": "))
        << Dialogs.Messages[0].toStdString();
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    EXPECT_EQ(F.Project().Entry(0).FileCaption, "0.jpg");
    EXPECT_EQ(F.Project().Entry(2).FileCaption, "1.jpg");
    EXPECT_EQ(F.Undo().Stack().count(), 1);

    // undo takes the add back; redo brings the photos that could be made, not the broken one
    F.Undo().Stack().undo();
    EXPECT_EQ(F.Project().PhotoCount(), 0);
    F.Undo().Stack().redo();
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    EXPECT_EQ(F.Project().Entry(2).FileCaption, "1.jpg");
    EXPECT_TRUE(F.Project().Entry(3).FileName.empty()) << "the last transition stays empty";
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(CopyQueueTest, RemovingAndUndoingWhileCopiesAreMadeLeavesEveryPhotoWithItsCopy) {
    // each way of taking the photos away while their copies are made, then bringing them back
    const std::vector<std::pair<const char*, std::function<void(TMainForm&)>>> Cases = {
        {"undo the add", [](TMainForm& F) { F.Undo().Stack().undo(); }},
        {"remove the slides", [](TMainForm& F) { F.RemoveSelected(); }},
    };
    for (const auto& [Name, TakeAway] : Cases) {
        SCOPED_TRACE(Name);
        Form.reset();
        TMainForm& F = OpenGated();
        AddPhotos(Pictures(2));
        const std::vector<std::string> Copies = PhotoCopies();
        TakeAway(F);
        EXPECT_EQ(F.Project().PhotoCount(), 0);
        // the copies of photos no longer in the strip are still made: redo may bring them back
        Tool.Gate.release(2);
        ASSERT_TRUE(CopiesMade());
        F.Undo().Stack().canRedo() ? F.Undo().Stack().redo() : F.Undo().Stack().undo();
        ASSERT_EQ(PhotoCopies(), Copies);
        for (const auto& E : F.Project().SlideList()) EXPECT_FALSE(F.Strip()->Preparing(*E));
        for (const std::string& Copy : Copies)
            EXPECT_EQ(QImage(QString::fromStdString(Copy)).size(), QSize(640, 480)) << Copy;
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
}

TEST_F(CopyQueueTest, RedoWhileTheCopiesAreStillMadeShowsThemPreparingThenMade) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    F.Undo().Stack().undo();
    F.Undo().Stack().redo();
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    EXPECT_TRUE(F.Strip()->Preparing(F.Project().Entry(0)));
    Tool.Gate.release(2);
    ASSERT_TRUE(CopiesMade());
    EXPECT_FALSE(F.Strip()->Preparing(F.Project().Entry(0)));
    EXPECT_EQ(Tool.Made, 2) << "each copy made once";
}

TEST_F(CopyQueueTest, ARotationOrderedWhileTheFirstCopyIsMadeComesAfterIt) {
    TMainForm& F = OpenGated();
    // a red wide picture: turned, it stands between black bars
    AddPhotos({Box.Picture("wide.jpg", Qt::red, {320, 240})});
    ASSERT_TRUE(WaitFor([&] { return Tool.Entered == 1; }));
    F.Project().Entry(0).Selected = true;
    F.Project().Entry(2).Selected = false;
    F.Rotate(90);
    EXPECT_EQ(F.Project().Entry(0).RotateAngle, 90);
    EXPECT_EQ(F.Copies().Pending(), 1) << "one copy, ordered twice";
    Tool.Gate.release(2);
    ASSERT_TRUE(CopiesMade());
    EXPECT_EQ(Tool.Made, 2);
    const QImage Copy(QString::fromStdString(F.Project().Entry(0).FileName));
    ASSERT_EQ(Copy.size(), QSize(640, 480));
    // unturned the picture covers (160..480, 120..360), turned (200..440, 80..400)
    EXPECT_GT(qRed(Copy.pixel(320, 100)), 200) << "the turned picture";
    EXPECT_LT(qRed(Copy.pixel(180, 240)), 30) << "the bar beside it";
}

TEST_F(CopyQueueTest, PublishingWaitsForTheCopiesSayingHowFarTheyAreAndCanBeCancelled) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    // Cancel while the first copy is made
    QString Said;
    QTimer::singleShot(100, &F, [&] {
        if (TProgressForm* P = F.Progress().Form()) {
            Said = P->Text();
            P->findChild<QPushButton*>("progressCancel")->click();
        }
    });
    EXPECT_FALSE(F.WaitForCopies());
    EXPECT_EQ(Said, "Preparing photos (1 of 2)");
    EXPECT_EQ(F.Project().PhotoCount(), 2);

    // the first copy is made while the progress shows, then the second
    QTimer::singleShot(100, &F, [&] { Tool.Gate.release(); });
    bool Once = false;
    QObject Scope;
    QObject::connect(&F.Copies(), &TWorkingCopyQueue::Made, &Scope, [&] {
        if (std::exchange(Once, true)) return;
        QTimer::singleShot(0, &F, [&] {
            WaitFor([&] {
                const TProgressForm* P = F.Progress().Form();
                return P && P->Text() == "Preparing photos (2 of 2)";
            });
            if (const TProgressForm* P = F.Progress().Form()) Said = P->Text();
            Tool.Gate.release();
        });
    });
    EXPECT_TRUE(F.WaitForCopies());
    EXPECT_EQ(Said, "Preparing photos (2 of 2)");
    EXPECT_EQ(F.Copies().Pending(), 0);
    EXPECT_EQ(F.Progress().Form(), nullptr);
}

TEST_F(CopyQueueTest, PreviewShowOpensAtOnceSayingWhatIsPreparedAndShowsEachPhotoOnceItsCopyIsMade) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    ASSERT_EQ(F.Copies().Pending(), 2);
    F.Command("mniPreviewShow")->trigger();
    TStagePreviewForm* Form = F.StagePreview();
    ASSERT_NE(Form, nullptr);
    EXPECT_TRUE(Form->isVisible()) << "no wait for the copies";
    EXPECT_EQ(F.Progress().Form(), nullptr);
    EXPECT_EQ(Tool.Made, 0);
    TStagePreview& Preview = *Form->Preview();
    ASSERT_TRUE(WaitFor([&] { return Preview.Show() != nullptr; }));
    EXPECT_TRUE(Form->Status().startsWith("Preparing photos (1 of 2)")) << Form->Status().toStdString();
    EXPECT_EQ(Preview.Preparing(), 2);
    // the first photo, on a black stage, names itself
    EXPECT_EQ(Preview.Frame(), TPreviewArtwork::PreparingPicture({640, 480}, "0.jpg", Qt::black));

    // one copy made: the frame shows the first photo if it was that one, else still says it is preparing
    Tool.Gate.release();
    ASSERT_TRUE(WaitFor([&] { return Preview.Preparing() == 1; }));
    if (F.Copies().Awaited(F.Project().Entry(0).FileName)) {
        EXPECT_EQ(Preview.Frame(), TPreviewArtwork::PreparingPicture({640, 480}, "0.jpg", Qt::black));
    } else {
        ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
        EXPECT_GT(Preview.Frame().pixelColor(320, 240).red(), 150);
    }
    EXPECT_TRUE(Form->Status().startsWith("Preparing photos (2 of 2)")) << Form->Status().toStdString();

    Tool.Gate.release();
    ASSERT_TRUE(CopiesMade());
    ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
    // the red first photo (hue 0)
    const QColor Centre = Preview.Frame().pixelColor(320, 240);
    EXPECT_GT(Centre.red(), 150);
    EXPECT_LT(Centre.blue(), 100);
    EXPECT_EQ(Preview.Preparing(), 0);
    EXPECT_FALSE(Form->Status().contains("Preparing")) << Form->Status().toStdString();
    // the web player plays the real movie: it waits for copies still being made, as publishing does
    F.Project().Entry(0).Selected = true;
    F.Project().Entry(2).Selected = false;
    F.Rotate(90);
    ASSERT_EQ(F.Copies().Pending(), 1);
    QTimer::singleShot(100, &F, [&] { Tool.Gate.release(); });
    Form->WebPlayerButton()->click();
    EXPECT_EQ(F.Copies().Pending(), 0) << "the copy was made before the movie";
    EXPECT_EQ(Tool.Made, 3);
}

TEST_F(CopyQueueTest, AProjectOpenedHasItsCopiesMadeOnTheWorkersOrTakesTheSavedOnes) {
    for (const bool Kept : {false, true}) {
        SCOPED_TRACE(Kept ? "the saved copies are there" : "the saved copies are gone");
        Form.reset();
        TMainForm& F = OpenGated();
        AddPhotos(Pictures(2));
        Tool.Gate.release(2);
        ASSERT_TRUE(CopiesMade());
        const QString File = Box.Path("show.pvs");
        F.Project().WriteProject(QFile::encodeName(File).toStdString());
        if (!Kept)
            for (const std::string& Copy : PhotoCopies()) QFile::remove(QString::fromStdString(Copy));
        const int MadeBefore = Tool.Made;
        Dialogs.Answers = {TAnswer::No};
        F.OpenRecentProject(File);
        ASSERT_EQ(F.Project().ProjectFile(), QFile::encodeName(File).toStdString());
        ASSERT_EQ(F.Project().PhotoCount(), 2);
        EXPECT_EQ(Tool.Made, MadeBefore) << "the window did not wait for a copy";
        if (!Kept) {
            EXPECT_EQ(F.Copies().Pending(), 2);
            for (int k = 0; k < 2; ++k) EXPECT_TRUE(F.Strip()->Preparing(F.Project().Entry(2 * k))) << k;
            Tool.Gate.release(2);
        }
        ASSERT_TRUE(CopiesMade());
        EXPECT_EQ(Tool.Made, MadeBefore + (Kept ? 0 : 2)) << "a saved copy that serves is not made again";
        for (const std::string& Copy : PhotoCopies())
            EXPECT_EQ(QImage(QString::fromStdString(Copy)).size(), QSize(640, 480)) << Copy;
        for (const auto& E : F.Project().SlideList()) EXPECT_FALSE(F.Strip()->Preparing(*E));
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
}

TEST_F(CopyQueueTest, TheAutomaticMotionIsFoundOnTheWorkersAndArrivesAlsoAtPhotosUndoneMeanwhile) {
    Box.Write("pictavo.ini", "[Options]\r\nMotion=1\r\n");
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    // the photos stand still until what they are about is found
    for (int k = 0; k < 2; ++k) EXPECT_FALSE(F.Project().Entry(2 * k).Motion.Moves) << k;
    EXPECT_EQ(F.Project().AimsAwaited(), 2u);
    // undone before it arrives: nothing is given to a photo that left the strip
    F.Undo().Stack().undo();
    ASSERT_EQ(F.Project().PhotoCount(), 0);
    Tool.Gate.release(2);
    ASSERT_TRUE(CopiesMade());
    EXPECT_EQ(Tool.Aims, 2);
    EXPECT_FALSE(Tool.AimedOnWindowThread);
    EXPECT_EQ(F.Project().AimsAwaited(), 0u);
    EXPECT_EQ(F.Project().PhotoCount(), 0);
    // redo brings the photos back with the motions found for them, as they would have had at once
    F.Undo().Stack().redo();
    ASSERT_EQ(F.Project().PhotoCount(), 2);
    for (int k = 0; k < 2; ++k) {
        const TMotion Expected = AutomaticMotion(TGatedPictureTool::Interest, k + 1, 4 / 3.0, 4 / 3.0);
        EXPECT_TRUE(Expected.Moves);
        EXPECT_EQ(F.Project().Entry(2 * k).Motion, Expected) << k;
    }
    // undoing and redoing the add again keeps them
    F.Undo().Stack().undo();
    F.Undo().Stack().redo();
    EXPECT_EQ(F.Project().Entry(2).Motion, AutomaticMotion(TGatedPictureTool::Interest, 2, 4 / 3.0, 4 / 3.0));
    EXPECT_EQ(F.Undo().Stack().count(), 1);
    EXPECT_FALSE(Tool.AimedOnWindowThread);
}

TEST_F(CopyQueueTest, AnAutomaticMotionArrivingDuringAnotherEditIsNotUndoneWithThatEdit) {
    Box.Write("pictavo.ini", "[Options]\r\nMotion=1\r\n");
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(1));
    const TMotion Expected = AutomaticMotion(TGatedPictureTool::Interest, 1, 4 / 3.0, 4 / 3.0);
    {
        // a dialog's edit: the motion arrives while it is open
        TProjectEdit Edit(F.Undo(), "Photo Properties");
        Tool.Gate.release();
        ASSERT_TRUE(CopiesMade());
        EXPECT_EQ(F.Project().Entry(0).Motion, Expected);
        F.Project().Entry(0).Title = "Beach";
    }
    ASSERT_EQ(F.Undo().Stack().count(), 2);
    F.Undo().Stack().undo();
    EXPECT_EQ(F.Project().Entry(0).Title, "0");
    EXPECT_EQ(F.Project().Entry(0).Motion, Expected) << "undoing the edit keeps the motion found meanwhile";
    F.Undo().Stack().undo();
    F.Undo().Stack().redo();
    EXPECT_EQ(F.Project().Entry(0).Motion, Expected);
}

// "Apply to all" of the motion tab while the automatic motions are still found: what the user chose, even
// standing still, is what the photos keep.
TEST_F(CopyQueueTest, AMotionAppliedToAllWhileTheAutomaticOneIsFoundStands) {
    Box.Write("pictavo.ini", "[Options]\r\nMotion=1\r\n");
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    ASSERT_EQ(F.Project().AimsAwaited(), 2u);
    for (int k = 0; k < 2; ++k) F.Project().Entry(2 * k).Selected = true;
    EXPECT_EQ(ApplyMotionToSelected(F.Project(), TMotion{}, false), 0) << "they stand still already";
    EXPECT_EQ(F.Project().AimsAwaited(), 0u);
    Tool.Gate.release(2);
    ASSERT_TRUE(CopiesMade());
    for (int k = 0; k < 2; ++k) EXPECT_FALSE(F.Project().Entry(2 * k).Motion.Moves) << k;
}

// The recovery file written while the automatic motion is found is written again once it has come: a crash
// then brings the photo back moving.
TEST_F(CopyQueueTest, TheRecoveryFileGetsTheAutomaticMotionOnceFound) {
    Box.Write("pictavo.ini", "[Options]\r\nMotion=1\r\n");
    TMainForm& F = OpenGated(100);
    AddPhotos(Pictures(1));
    const auto Kept = [&] {
        F.Recovery().Flush();
        const QStringList Files = QDir(Box.Path()).entryList({"*.recovery"});
        if (Files.isEmpty()) return QByteArray();
        QFile File(Box.Path(Files.front()));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };
    ASSERT_TRUE(WaitFor([&] { return !Kept().isEmpty(); }));
    EXPECT_FALSE(Kept().contains("MotionStart=")) << "standing while its motion is found";
    Tool.Gate.release();
    ASSERT_TRUE(CopiesMade());
    ASSERT_TRUE(F.Project().Entry(0).Motion.Moves);
    EXPECT_TRUE(WaitFor([&] { return Kept().contains("MotionStart="); }));
}

TEST_F(CopyQueueTest, SavingWhileAnAutomaticMotionIsFoundWritesTheMotionThePhotoEndsWith) {
    Box.Write("pictavo.ini", "[Options]\r\nMotion=1\r\n");
    TMainForm& F = OpenGated();
    // a wide picture, turned while its copy is made: the motion is the turned photo's
    AddPhotos(Pictures(1));
    F.Project().Entry(0).Selected = true;
    F.Rotate(90);
    ASSERT_EQ(F.Project().Entry(0).RotateAngle, 90);
    EXPECT_FALSE(F.Project().Entry(0).Motion.Moves);
    const QString File = Box.Path("show.pvs");
    Dialogs.Files.push_back(File);
    QTimer::singleShot(100, &F, [&] { Tool.Gate.release(2); });
    ASSERT_TRUE(F.Project().SaveProject());
    EXPECT_EQ(Tool.Aims, 1) << "found once, for the copy made last";
    EXPECT_FALSE(Tool.AimedOnWindowThread);
    // the turned picture covers 360 x 480 of the 640 x 480 copy
    const TMotion Expected =
        AutomaticMotion(TurnedInterest(TGatedPictureTool::Interest, 90), 1, 360 / 480.0, 640 / 480.0);
    EXPECT_EQ(F.Project().Entry(0).Motion, Expected);
    std::vector<std::string> Warnings;
    EXPECT_EQ(ReadMotionKeys(TIniFile(QFile::encodeName(File).toStdString()), "Slide0", "slide 1", Warnings),
              Expected);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_FALSE(F.Project().Modified());
}

TEST_F(CopyQueueTest, AHundredPhotosAddedLayTheStripOutOnceAndShowItsEnd) {
    TMainForm& F = OpenGated();
    const QStringList Files = Pictures(100, {16, 12});
    const int Before = F.Strip()->Layouts();
    AddPhotos(Files);
    ASSERT_EQ(F.Project().PhotoCount(), 100);
    EXPECT_EQ(F.Strip()->Layouts() - Before, 1);
    const QScrollBar* Bar = F.Strip()->horizontalScrollBar();
    EXPECT_GT(Bar->maximum(), 0);
    EXPECT_EQ(Bar->value(), Bar->maximum()) << "the photos added are in view";
    Tool.Gate.release(100);
    ASSERT_TRUE(CopiesMade());
}

TEST_F(CopyQueueTest, AProjectSavedWhileCopiesAreMadeIsTheSameAsOnceTheyAreDone) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(2));
    const std::string While = F.Project().ProjectContent().Text();
    Tool.Gate.release(2);
    ASSERT_TRUE(CopiesMade());
    EXPECT_EQ(F.Project().ProjectContent().Text(), While);
}

TEST_F(CopyQueueTest, ANewProjectForgetsTheCopiesOfTheOldOne) {
    TMainForm& F = OpenGated();
    AddPhotos(Pictures(3));
    // as many copies begun as there are workers; the others wait their turn
    const int Workers = std::min(3, std::max(1, QThread::idealThreadCount()));
    ASSERT_TRUE(WaitFor([&] { return Tool.Entered == Workers; }));
    Dialogs.Answers = {TAnswer::No};
    F.NewProject();
    EXPECT_EQ(F.Project().PhotoCount(), 0);
    EXPECT_EQ(F.Copies().Pending(), 0);
    Tool.Gate.release(3);
    // the window waits for the copies under way as it closes; those not begun are not made
    Form.reset();
    EXPECT_EQ(Tool.Made, Workers);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

}  // namespace

namespace {

// Fails every copy at once, as a file that only claims to be a picture does.
struct TFailingPictureTool : TVipsPictureTool {
    void MakeWorkingCopy(const std::string&, const std::string&, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override {
        throw std::runtime_error("not a picture");
    }
};

}  // namespace

// The window adds a photo's slide right after ordering its copy: a copy that fails before the order
// returns must still be told later, on the loop, or the slide stays in the strip for good.
TEST(WorkingCopyQueueTest, ACopyIsNeverToldWhileItIsBeingOrdered) {
    TFailingPictureTool Tool;
    TWorkingCopyQueue Queue(Tool);
    bool Ordering = false;
    int Failed = 0, ToldWhileOrdering = 0;
    QObject::connect(&Queue, &TWorkingCopyQueue::Failed, [&] {
        ++Failed;
        if (Ordering) ++ToldWhileOrdering;
    });
    const int Copies = 300;
    for (int i = 0; i < Copies; ++i) {
        TCopyOrder Order;
        Order.Source = "broken" + std::to_string(i) + ".jpg";
        Order.Target = "image" + std::to_string(i) + ".jpg";
        Order.Width = 64;
        Order.Height = 48;
        Order.First = true;
        Ordering = true;
        // the worker may well be done before the order returns
        Queue.Order(Order);
        Ordering = false;
    }
    EXPECT_TRUE(WaitFor([&] { return Queue.Pending() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Failed, Copies);
    EXPECT_EQ(ToldWhileOrdering, 0);
}
