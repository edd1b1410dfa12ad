// The Publish tab and the publishing dialog: the radio rules and names, the checks in their order, the folder
// and overwrite questions, a run with its result screen, Cancel, and an output folder that cannot be written.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "publish/PageServer.h"
#include "publish/PublishDialog.h"
#include "publish/PublishTab.h"

using namespace uitest;

namespace {

// FillDefaults's second argument becomes the output folder and its third the base of both file
// names. Each type button then swaps only the movie's extension: type 0 gives ".swf" with a page,
// 2 gives ".exe", and 1 gives ".swf".
TEST(PublishTab, RadioButtonsSetTheNamesLabelsAndDescription) {
    TPublishTab Tab;
    Tab.FillDefaults("", "/photos/", "Holiday");
    Tab.SetPublishType(0);
    EXPECT_EQ(Tab.FlashFileName(), "Holiday.swf");
    EXPECT_EQ(Tab.HtmlFileName(), "Holiday.html");
    EXPECT_EQ(Tab.OutputFolder(), "/photos/");
    EXPECT_TRUE(Tab.HtmlEdit()->isEnabled());
    EXPECT_TRUE(Tab.Description().startsWith("Create two files: a Flash (SWF) file and a HTML page file."));
    // Only type 0 writes a page, so the HTML edit is disabled for the executable.
    Tab.TypeButton(2)->click();
    EXPECT_EQ(Tab.FlashFileName(), "Holiday.exe");
    EXPECT_FALSE(Tab.HtmlEdit()->isEnabled());
    EXPECT_TRUE(Tab.Description().startsWith("Create an executable Flash slideshow."));
    Tab.TypeButton(1)->click();
    EXPECT_EQ(Tab.FlashFileName(), "Holiday.swf");
    EXPECT_TRUE(Tab.Description().startsWith("Create a standalone Flash (SWF) file only."));
    // typing the movie's name names the page after it; leaving the edit forces the extension
    Tab.FlashEdit()->clear();
    // The page's name follows each keystroke, before editing finishes. The movie's extension is
    // added only on editingFinished.
    QTest::keyClicks(Tab.FlashEdit(), "trip");
    EXPECT_EQ(Tab.HtmlFileName(), "trip.html");
    emit Tab.FlashEdit()->editingFinished();
    EXPECT_EQ(Tab.FlashFileName(), "trip.swf");
    // the fourth way: a video file, named with ".mp4", without a page
    Tab.TypeButton(3)->click();
    EXPECT_EQ(Tab.TypeButton(3)->text(), "Create Video File (MP4)");
    EXPECT_EQ(Tab.FlashFileName(), "trip.mp4");
    EXPECT_FALSE(Tab.HtmlEdit()->isEnabled());
    EXPECT_TRUE(Tab.Description().startsWith("Create a video file (MP4) of the slideshow"));
    // A wrong extension typed while type 3 is chosen is replaced on editingFinished, so "trip.swf"
    // becomes "trip.mp4".
    Tab.FlashEdit()->setText("trip.swf");
    emit Tab.FlashEdit()->editingFinished();
    EXPECT_EQ(Tab.FlashFileName(), "trip.mp4");
    EXPECT_EQ(Tab.PublishType(), 3);
    // Type numbers run from 0 to 3; 7 leaves no radio button checked.
    Tab.SetPublishType(7);
    EXPECT_EQ(Tab.PublishType(), -1) << "a stored type out of range selects none";
}

// Adds Count generated photos with hues 30 degrees apart, so the third photo (i = 2) has hue 60,
// and opens tab 2, the Publish tab.
struct PublishTest : TWindowFixture {
    TMainForm& WithPhotos(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 30, 200, 200));
        AddPhotos(Files);
        F.ShowTab(2);
        return F;
    }
    // Presses the dialog's button once its run has ended (Close, or Cancel after a failure).
    void CloseWhenEnded() {
        // Reschedules itself every 50 ms until the dialog exists and its run has ended. A
        // non-empty message list counts as ended, because a failed run reports through a message
        // instead of renaming the button.
        QTimer::singleShot(50, [this] {
            auto* Dialog = Form->findChild<TPictavoForm*>();
            if (!Dialog || !Dialog->isVisible()) return CloseWhenEnded();
            if (Dialog->OkButton()->text() == "Close" || !Dialogs.Messages.empty()) {
                // The snippet and view target are copied before the click because the dialog goes
                // away after it.
                LastSnippet = Dialog->Snippet()->toPlainText();
                LastView = Dialog->ViewTarget();
                Dialog->OkButton()->click();
            } else {
                CloseWhenEnded();
            }
        });
    }
    // Filled by CloseWhenEnded and read once PublishNow has returned.
    QString LastSnippet;
    QUrl LastView;
};

// Each call to PublishNow stops at the first failed check. Fixing one problem therefore uncovers
// the next: photos, then output folder, then movie name, then EXE name, then page name.
TEST_F(PublishTest, ChecksComeInTheirOrderWithTheirMessages) {
    TMainForm& F = Open();
    TPublishTab& Tab = *F.PublishTab();
    F.ShowTab(2);
    // An empty output folder fails the folder check, but only after the slideshow check.
    Tab.SetOutputFolder("");
    F.PublishNow();
    EXPECT_EQ(Dialogs.Messages.back(), "This slideshow is empty. Please add some photos and try again");
    AddPhotos({Box.Picture("a.jpg", Qt::red)});
    F.PublishNow();
    EXPECT_EQ(Dialogs.Messages.back(), "Please select a valid output folder.");
    Tab.SetOutputFolder(Box.Path("out"));
    // A name that is only the extension counts as no name.
    Tab.FlashEdit()->setText(".swf");
    F.PublishNow();
    EXPECT_EQ(Dialogs.Messages.back(), "Please specify a Flash file name.");
    Tab.SetPublishType(2);
    F.PublishNow();
    EXPECT_EQ(Dialogs.Messages.back(), "Please specify an EXE file name.");
    Tab.SetPublishType(0);
    Tab.FlashEdit()->setText("show.swf");
    Tab.HtmlEdit()->setText("");
    F.PublishNow();
    EXPECT_EQ(Dialogs.Messages.back(), "Please specify a HTML file name.");
    // None of the failed checks created the output folder.
    EXPECT_FALSE(QFileInfo::exists(Box.Path("out")));
}

TEST_F(PublishTest, AMissingOutputFolderIsAskedForAndMadeThenThePageIsPublished) {
    TMainForm& F = WithPhotos(2);
    TPublishTab& Tab = *F.PublishTab();
    Tab.SetOutputFolder(Box.Path("new/deeper"));
    Tab.FlashEdit()->setText("show.swf");
    Tab.HtmlEdit()->setText("show.html");
    // Answers Yes to the question about creating the missing folder. Both levels of "new/deeper"
    // are then made.
    Dialogs.YesNo = {true};
    CloseWhenEnded();
    F.PublishNow();
    ASSERT_FALSE(Dialogs.Questions.empty());
    EXPECT_EQ(Dialogs.Questions[0],
              "Directory is not found!\n\n'" + Box.Path("new/deeper/") + "'\n\nDo you want to create it?");
    EXPECT_TRUE(QFileInfo(Box.Path("new/deeper/show.swf")).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(Box.Path("new/deeper/show.html")));
    EXPECT_EQ(LastView.scheme(), "http") << "the page is viewed through a web server";
    EXPECT_EQ(LastView.host(), "127.0.0.1");
    EXPECT_TRUE(LastView.path().endsWith("/show.html"));
    // A successful run stores the type it published with in pictavo.ini.
    EXPECT_EQ(TIniFile(Box.Bytes("pictavo.ini")).ReadInteger("Main", "PublishType", -1), 0);

    // again: the overwrite question names both files; No stops
    Dialogs.YesNo = {false};
    // The files from the first run are still there, so this run asks about overwriting, and the
    // queued No ends it.
    F.PublishNow();
    EXPECT_EQ(Dialogs.Questions.back(),
              "Target file(s) already existing!\n\n" + Box.Path("new/deeper/show.swf") + "\n" +
                  Box.Path("new/deeper/show.html") + "\n\n Do you want to overwrite?");
}

TEST_F(PublishTest, AnExecutableIsPublishedFromAMovieNamedSwf) {
    if (!QFileInfo::exists(QString::fromStdString(ProgramFolderOfBuild()) + "FlashPlayer.exe"))
        GTEST_SKIP() << "no projector in this build";
    TMainForm& F = WithPhotos(1);
    TPublishTab& Tab = *F.PublishTab();
    Tab.SetOutputFolder(Box.Path());
    Tab.TypeButton(2)->click();
    Tab.FlashEdit()->setText("trip.exe");
    CloseWhenEnded();
    F.PublishNow();
    // Only the executable is left behind; no separate trip.swf remains next to it.
    EXPECT_TRUE(QFileInfo(Box.Path("trip.exe")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(Box.Path("trip.swf")));
    // An executable is viewed as the local file itself, with no web server.
    EXPECT_EQ(LastView, QUrl::fromLocalFile(Box.Path("trip.exe")));
}

TEST_F(PublishTest, AMovieAloneGivesItsHtmlCode) {
    TMainForm& F = WithPhotos(1);
    TPublishTab& Tab = *F.PublishTab();
    Tab.SetOutputFolder(Box.Path());
    Tab.TypeButton(1)->click();
    Tab.FlashEdit()->setText("clip.swf");
    CloseWhenEnded();
    F.PublishNow();
    // Type 1 writes no page, so the dialog offers an object tag that embeds the movie instead.
    EXPECT_TRUE(LastSnippet.startsWith("<object"));
    EXPECT_TRUE(LastSnippet.contains("clip.swf"));
}

TEST_F(PublishTest, CancelStopsTheRunAndLeavesNothingBehind) {
    TMainForm& F = WithPhotos(12);
    TSlideshowOptions Options;
    Options.OutputFolder = Box.Bytes("out/");
    QDir().mkpath(Box.Path("out"));
    Options.FlashFileName = "show.swf";
    Options.HtmlFileName = "show.html";
    // pressed at the first progress report: the run stops at the next photo
    TPictavoForm Dialog(F.Project().SlideList(), F.Project().MusicList(), Options, Dialogs, F.Pages(), &F);
    bool Pressed = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // A percent of zero or more together with a message marks the first progress report.
        // Pressed keeps the button from being clicked a second time.
        if (!Pressed && Dialog.isVisible() && Dialog.Percent() >= 0 && !Dialog.Message().isEmpty()) {
            Dialog.OkButton()->click();
            Pressed = true;
        }
    });
    // Polling every millisecond lands the click while most of the 12 photos are still to be drawn.
    Watch.start(1);
    // A cancelled run returns false and leaves nothing in the output folder.
    EXPECT_FALSE(Dialog.Run());
    EXPECT_TRUE(Pressed);
    EXPECT_FALSE(Dialog.Finished());
    EXPECT_TRUE(QDir(Box.Path("out")).isEmpty())
        << QDir(Box.Path("out")).entryList().join(", ").toStdString();
}

TEST_F(PublishTest, AnOutputFolderThatCannotBeWrittenIsReported) {
    TMainForm& F = WithPhotos(1);
    TPublishTab& Tab = *F.PublishTab();
    // The parent folder exists, but no folder can be created inside it, so the Yes answer to
    // creating it ends in the error message.
    Tab.SetOutputFolder("/proc/pictavo");
    Dialogs.YesNo = {true};
    F.PublishNow();
    ASSERT_FALSE(Dialogs.Messages.empty());
    EXPECT_EQ(Dialogs.Messages.back(), "Create directory error!");
    // a folder that exists but takes no files: the run says so and the dialog reports that it did not finish
    // (the earlier message is cleared, or the dialog would be closed before the run reports)
    Dialogs.Messages.clear();
    // The folder exists, so no question is asked, and the failure comes from the run itself.
    Tab.SetOutputFolder("/proc");
    CloseWhenEnded();
    F.PublishNow();
    EXPECT_TRUE(Dialogs.Messages.back().contains("/proc")) << Dialogs.Messages.back().toStdString();
    // The default of -1 is read back, so a run that did not finish stored no publish type.
    EXPECT_EQ(TIniFile(Box.Bytes("pictavo.ini")).ReadInteger("Main", "PublishType", -1), -1);
}

}  // namespace
