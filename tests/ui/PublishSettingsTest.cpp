// What the Publish tab offers for a project: names after the project's name, the choices kept with the
// project and offered again when it is reopened, the video's size and frame rate, and a video's publishing
// dialog.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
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

struct PublishSettingsTest : TWindowFixture {
    TMainForm& WithPhotos(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200), {64, 48});
        AddPhotos(Files);
        F.ShowTab(2);
        return F;
    }
    void SaveAs(TMainForm& F, const QString& Name) {
        Dialogs.Files.push_back(Box.Path(Name));
        F.SaveProjectAs();
    }
    static void Choose(QComboBox* Box, int Index) {
        Box->setCurrentIndex(Index);
        emit Box->activated(Index);
    }
    // Publishes with the tab as it is, closing the result screen.
    void PublishAndClose(TMainForm& F) {
        QTimer Close;
        QObject::connect(&Close, &QTimer::timeout, [&] {
            auto* Dialog = F.findChild<TPictavoForm*>();
            if (Dialog && Dialog->isVisible() && Dialog->OkButton()->text() == "Close")
                Dialog->OkButton()->click();
        });
        Close.start(20);
        F.PublishNow();
    }
};

TEST_F(PublishSettingsTest, NamesFollowTheProjectsNameUntilTheUserTypesThem) {
    TMainForm& F = WithPhotos(1);
    TPublishTab& Tab = *F.PublishTab();
    Tab.SetPublishType(0);
    // a show without a name is named after its photos' folder, not the explorer's
    EXPECT_EQ(Tab.FlashFileName(), "p.swf");
    EXPECT_EQ(Tab.Title(), "p");

    SaveAs(F, "holiday.pictavo");
    const struct {
        int Type;
        const char* Name;
    } Types[] = {{0, "holiday.swf"}, {2, "holiday.exe"}, {3, "holiday.mp4"}, {0, "holiday.swf"}};
    for (const auto& T : Types) {
        Tab.TypeButton(T.Type)->click();
        EXPECT_EQ(Tab.FlashFileName(), T.Name) << T.Type;
    }
    EXPECT_EQ(Tab.HtmlFileName(), "holiday.html");
    EXPECT_EQ(Tab.Title(), "holiday");
    // showing the tab again keeps the project's name, not the explorer's folder
    F.ShowTab(0);
    F.ShowTab(2);
    EXPECT_EQ(Tab.FlashFileName(), "holiday.swf");

    // a name typed is the user's: Save As keeps it, while the title still follows the project
    Tab.FlashEdit()->selectAll();
    QTest::keyClicks(Tab.FlashEdit(), "summer");
    emit Tab.FlashEdit()->editingFinished();
    SaveAs(F, "trip.pvs");
    EXPECT_EQ(Tab.FlashFileName(), "summer.swf");
    EXPECT_EQ(Tab.HtmlFileName(), "summer.html");
    EXPECT_EQ(Tab.Title(), "trip");

    // a new project, without photos, is named after the explorer's folder
    F.NewProject();
    F.ShowTab(0);
    F.ShowTab(2);
    EXPECT_EQ(Tab.FlashFileName(), "Pictures.swf");
    EXPECT_EQ(Tab.Title(), "Pictures");
}

TEST_F(PublishSettingsTest, TheChoicesAreKeptWithTheProjectAndOfferedAgain) {
    TMainForm& F = WithPhotos(1);
    TPublishTab& Tab = *F.PublishTab();
    // the video's choices: the movie's own, the usual sizes, tall for phones; enabled for a video only
    EXPECT_FALSE(Tab.VideoSizeBox()->isEnabled());
    Tab.TypeButton(3)->click();
    ASSERT_TRUE(Tab.VideoSizeBox()->isEnabled());
    QStringList Sizes, Rates;
    for (int i = 0; i < Tab.VideoSizeBox()->count(); ++i) Sizes << Tab.VideoSizeBox()->itemText(i);
    for (int i = 0; i < Tab.FrameRateBox()->count(); ++i) Rates << Tab.FrameRateBox()->itemText(i);
    EXPECT_EQ(Sizes, QStringList({"The movie's (640 x 480)", "720p (1280 x 720)", "1080p (1920 x 1080)",
                                  "4K (3840 x 2160)", "Tall for phones (1080 x 1920)"}));
    EXPECT_EQ(Rates, QStringList({"The movie's (25 fps)", "24 fps", "25 fps", "30 fps", "60 fps"}));
    EXPECT_EQ(Tab.VideoSize(), QSize(0, 0));
    EXPECT_EQ(Tab.VideoFrameRate(), 0);

    Choose(Tab.VideoSizeBox(), 4);
    Choose(Tab.FrameRateBox(), 4);
    Tab.OutputEdit()->clear();
    QTest::keyClicks(Tab.OutputEdit(), Box.Path("out"));
    Tab.FlashEdit()->selectAll();
    QTest::keyClicks(Tab.FlashEdit(), "reel");
    emit Tab.FlashEdit()->editingFinished();
    SaveAs(F, "holiday.pvs");
    const TIniFile Saved(Box.Bytes("holiday.pvs"));
    EXPECT_EQ(Saved.ReadInteger("Main", "PublishType", -1), 3);
    EXPECT_EQ(Saved.ReadString("Options", "LastOutputFolder", ""), Box.Bytes("out"));
    EXPECT_EQ(Saved.ReadString("Publish", "FlashFileName", ""), "reel.mp4");
    EXPECT_EQ(Saved.ReadInteger("Publish", "VideoWidth", 0), 1080);
    EXPECT_EQ(Saved.ReadInteger("Publish", "VideoHeight", 0), 1920);
    EXPECT_EQ(Saved.ReadInteger("Publish", "VideoFrameRate", 0), 60);
    EXPECT_FALSE(Saved.ValueExists("Publish", "Title")) << "the title was not typed: it follows the name";

    // another project in between, then this one again: everything as it was
    F.NewProject();
    Tab.TypeButton(0)->click();
    Tab.SetOutputFolder(Box.Path("elsewhere"));
    EXPECT_EQ(Tab.VideoSize(), QSize(0, 0));
    F.OpenRecentProject(Box.Path("holiday.pvs"));
    EXPECT_EQ(Tab.PublishType(), 3);
    EXPECT_EQ(Tab.OutputFolder(), Box.Path("out"));
    EXPECT_EQ(Tab.FlashFileName(), "reel.mp4");
    EXPECT_EQ(Tab.Title(), "holiday");
    EXPECT_EQ(Tab.VideoSize(), QSize(1080, 1920));
    EXPECT_EQ(Tab.VideoFrameRate(), 60);
}

TEST_F(PublishSettingsTest, AnOldProjectPublishesTheSameMovieWithTheNewKeys) {
    TMainForm& F = WithPhotos(2);
    TPublishTab& Tab = *F.PublishTab();
    // saved with nothing chosen, the project is as older ones are: no [Publish]
    SaveAs(F, "old.pvs");
    EXPECT_FALSE(TIniFile(Box.Bytes("old.pvs")).SectionExists("Publish"));
    const auto PublishInto = [&](const QString& Folder) {
        Tab.TypeButton(1)->click();
        Tab.SetOutputFolder(Box.Path(Folder));
        QDir().mkpath(Box.Path(Folder));
        PublishAndClose(F);
        return Box.Read(Folder + "/old.swf");
    };
    const QByteArray Before = PublishInto("a");
    ASSERT_FALSE(Before.isEmpty());

    // every new key set, saved, reopened: the same movie
    Tab.TypeButton(3)->click();
    Choose(Tab.VideoSizeBox(), 3);
    Choose(Tab.FrameRateBox(), 1);
    Tab.TitleEdit()->setText("Our trip");
    emit Tab.TitleEdit()->textEdited("Our trip");
    F.SaveProject();
    F.NewProject();
    F.OpenRecentProject(Box.Path("old.pvs"));
    EXPECT_EQ(Tab.Title(), "Our trip");
    EXPECT_EQ(Tab.VideoSize(), QSize(3840, 2160));
    EXPECT_EQ(PublishInto("b"), Before);
    // what it was published with went into the project file
    EXPECT_EQ(TIniFile(Box.Bytes("old.pvs")).ReadString("Options", "LastOutputFolder", ""), Box.Bytes("b"));
}

TEST_F(PublishSettingsTest, AVideosDialogSaysVideoItsBarFollowsTheFramesAndFailuresAreTold) {
    Box.Write("pictavo.ini", "[Options]\r\nWidth=64\r\nHeight=48\r\nFrameRate=10\r\nIsLoop=0\r\n");
    TMainForm& F = WithPhotos(2);
    TSlideshowOptions Options;
    Options.PublishType = ptVideo;
    Options.OutputFolder = Box.Bytes("");
    Options.FlashFileName = "clip.swf";
    Options.VideoFrameRate = 24;
    TPublishEnvironment Environment;
    Environment.ProgramFolder = ProgramFolderOfBuild();
    Environment.SettingsFile = Box.Bytes("pictavo.ini");
    TPictavoForm Dialog(F.Project().SlideList(), F.Project().MusicList(), Options, Dialogs, F.Pages(), &F,
                        Environment);
    std::vector<QUrl> Handed;
    Dialog.SetOpenUrl([&](const QUrl& Url) {
        Handed.push_back(Url);
        return false;  // as a desktop without an opener
    });
    EXPECT_EQ(Dialog.windowTitle(), "Publish Video");
    EXPECT_EQ(Dialog.ViewButton()->text(), "&View Video");

    // each frame report moves the bar to the share of frames drawn
    int Reports = 0;
    QObject::connect(Dialog.findChild<QProgressBar*>("Gauge1"), &QProgressBar::valueChanged, [&](int Value) {
        const QString Text = Dialog.Message();
        const qsizetype At = Text.indexOf("(frame ");
        if (At < 0) return;
        const QStringList Parts = Text.mid(At + 7).chopped(1).split(" of ");
        ASSERT_EQ(Parts.size(), 2) << Text.toStdString();
        const int Frame = Parts[0].toInt(), Frames = Parts[1].toInt();
        EXPECT_EQ(Value, (Frame * 100 + Frames / 2) / Frames) << Text.toStdString();
        ++Reports;
    });
    QTimer::singleShot(0, [&] {
        // the result screen: View and Help cannot be handed to the desktop, and say so
        QTimer* Poll = new QTimer(&Dialog);
        QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
            if (Dialog.OkButton()->text() != "Close") return;
            Poll->stop();
            Dialogs.Messages.clear();
            Dialogs.ActionAnswers = {true};
            Dialog.ViewButton()->click();
            Dialog.HelpButton()->click();
            Dialog.OkButton()->click();
        });
        Poll->start(20);
    });
    ASSERT_TRUE(Dialog.Run()) << (Dialogs.Messages.empty() ? "" : Dialogs.Messages.back().toStdString());
    EXPECT_GE(Reports, 5) << "6 s at 24 fps: a report each second";

    const QString Video = Box.Path("clip.mp4");
    ASSERT_EQ(Handed.size(), 3u);
    EXPECT_EQ(Handed[0], QUrl::fromLocalFile(Video));
    EXPECT_EQ(Handed[1], QUrl::fromLocalFile(Box.Path(""))) << "\"Open Output Folder\" was pressed";
    EXPECT_TRUE(Handed[2].toLocalFile().endsWith("help/index.html")) << Handed[2].toString().toStdString();
    ASSERT_EQ(Dialogs.Messages.size(), 3u);
    EXPECT_TRUE(Dialogs.Messages[0].endsWith("\n\n" + Video)) << "the path, to copy";
    EXPECT_EQ(Dialogs.Actions, std::vector<QString>{"&Open Output Folder"});
    EXPECT_TRUE(Dialogs.Messages[2].endsWith(Handed[2].toLocalFile())) << "the help's path, to copy";
}

}  // namespace
