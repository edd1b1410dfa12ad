// The previews: the selected transition's movie on the Transition Effects tab, the transition picker's rules,
// and "Preview in Web Player", which plays the composed show without writing into the output folder or the
// settings.
#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "preview/ShowPreviewForm.h"
#include "publish/PublishTab.h"
#include "transitions/TransitionList.h"
#include "transitions/TransitionPicker.h"
#include "transitions/TransitionPreview.h"

using namespace uitest;

namespace {

// A Transitions folder: "fade" with its movie, "wipe" without one.
struct TransitionFolder {
    TSandbox& Box;
    QString Folder() const { return Box.Path("program/Transitions/"); }
    void Make() const {
        for (const char* Name : {"fade", "wipe"}) {
            QImage Glyph(73, 54, QImage::Format_RGB32);
            Glyph.fill(Qt::darkCyan);
            QDir().mkpath(Folder());
            Glyph.save(Folder() + Name + ".bmp");
        }
        Box.Write("program/Transitions/fade.swf", "FWS\x06");
    }
};

struct PreviewTest : TWindowFixture {
    TMainForm& OpenWithEffects() {
        TransitionFolder{Box}.Make();
        auto E = Environment();
        E.ProgramFolder = Box.Bytes("program/");
        Form = std::make_unique<TMainForm>(E);
        Form->show();
        EXPECT_TRUE(WaitFor([&] { return Form->WasShown(); }));
        return *Form;
    }
    TFakeScreen* Screen() const { return static_cast<TFakeScreen*>(Form->Preview()->Screen()); }
};

TEST_F(PreviewTest, TheSelectedEffectsMoviePlaysWhileTheTabShows) {
    TMainForm& F = OpenWithEffects();
    TTransitionPreview* Preview = F.Preview();
    ASSERT_EQ(F.Transitions()->count(), 2);
    EXPECT_FALSE(Preview->isEnabled()) << "the movie takes no mouse input";
    // the first effect is selected at the start, but nothing plays on a hidden tab
    EXPECT_EQ(Preview->Movie(), Box.Path("program/Transitions/fade.swf"));
    EXPECT_EQ(Preview->Screen(), nullptr);

    F.ShowTab(1);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->Played, QStringList{Preview->Movie()});
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_TRUE(Preview->Label()->isVisible());
    EXPECT_EQ(Preview->Label()->text(), "Preview");
    // as wide as the panel, 4 by 3, centred vertically
    EXPECT_EQ(Screen()->geometry(), QRect(0, (Preview->height() - 222) / 2, 296, 222));

    // an effect without a movie hides the player and the label
    F.Transitions()->setCurrentRow(1);
    EXPECT_EQ(Preview->Movie(), "");
    EXPECT_FALSE(Screen()->isVisible());
    EXPECT_FALSE(Preview->Label()->isVisible());
    EXPECT_EQ(Screen()->Stops, 1);

    // back to the first: played from its start again
    F.Transitions()->setCurrentRow(0);
    EXPECT_EQ(Screen()->Played.size(), 2);
    EXPECT_TRUE(Screen()->isVisible());

    // another tab stops it; coming back plays it again
    const int Stops = Screen()->Stops;
    F.ShowTab(0);
    EXPECT_EQ(Screen()->Stops, Stops + 1);
    F.ShowTab(1);
    EXPECT_EQ(Screen()->Played.size(), 3);

    // no selection: nothing plays
    F.Transitions()->clearSelection();
    EXPECT_EQ(Preview->Movie(), "");
    EXPECT_FALSE(Screen()->isVisible());
}

// Each effect's name is shown whole under its glyph: the cell holds the name wrapped at its width, no word
// wider than the cell, and the item is drawn that large (else the name is cut, "Slide fr...").
TEST(TransitionList, EveryNameFitsItsCellWhole) {
    TSandbox Box;
    const QString Folder = Box.Path("Transitions/");
    QDir().mkpath(Folder);
    QImage Glyph(73, 54, QImage::Format_RGB32);
    Glyph.fill(Qt::darkCyan);
    for (const char* Name : {"Fade in", "Slide from bottom right", "Dip to yellow",
                             "Turn in counterclockwise", "Zoom diamond inward", "Checkerboardwipeacross"})
        Glyph.save(Folder + Name + ".bmp");
    TTransitionList List;
    List.resize(240, 400);
    List.Fill(Folder);
    List.show();
    ASSERT_EQ(List.count(), 6);
    const QSize Cell = List.gridSize();
    EXPECT_GE(Cell.width(), 108);
    EXPECT_GE(Cell.height(), 100);
    for (int i = 0; i < List.count(); ++i) {
        const QString Name = List.item(i)->text();
        SCOPED_TRACE(Name.toStdString());
        QStyleOptionViewItem Option;
        Option.initFrom(&List);
        Option.rect = QRect(QPoint(), Cell);
        Option.decorationPosition = QStyleOptionViewItem::Top;
        Option.decorationSize = List.iconSize();
        Option.displayAlignment = Qt::AlignCenter;
        Option.features = QStyleOptionViewItem::WrapText;
        const QSize Needed = List.itemDelegate()->sizeHint(Option, List.model()->index(i, 0));
        EXPECT_LE(Needed.height(), Cell.height());
        EXPECT_LE(Needed.width(), Cell.width());
        const QRect Shown = List.visualItemRect(List.item(i));
        EXPECT_GE(Shown.height(), Needed.height()) << "the item is drawn as high as its name needs";
        EXPECT_GE(Shown.width(), Needed.width());
    }
}

TEST(TransitionPicker, OkNeedsASelectionAndADoubleClickConfirms) {
    TSandbox Box;
    TScriptedDialogs Dialogs;
    // an empty folder: no items, and "OK" only tells the user
    QDir().mkpath(Box.Path("empty"));
    TTransitionSelectForm Empty(Box.Path("empty/"), nullptr, &Dialogs);
    EXPECT_EQ(Empty.List()->count(), 0);
    Empty.Confirm();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "Please select a transition effect firstly.");
    EXPECT_EQ(Empty.result(), QDialog::Rejected);
    EXPECT_EQ(Empty.windowTitle(), "Select transition effect");

    TransitionFolder{Box}.Make();
    TTransitionSelectForm Picker(TransitionFolder{Box}.Folder(), nullptr, &Dialogs);
    ASSERT_EQ(Picker.List()->count(), 2);
    EXPECT_EQ(Picker.List()->SelectedEffect(), "") << "nothing is preselected";
    Picker.Confirm();
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Picker.result(), QDialog::Rejected);
    // a double click on an item acts as OK
    Picker.List()->setCurrentRow(1);
    emit Picker.List()->itemDoubleClicked(Picker.List()->item(1));
    EXPECT_EQ(Picker.result(), QDialog::Accepted);
    EXPECT_EQ(Picker.List()->SelectedEffect(), "wipe");
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
}

struct ShowPreviewTest : TWindowFixture {
    void SetUp() override {
        Temp_ = qgetenv("TMPDIR");
        QDir().mkpath(Box.Path("tmp"));
        qputenv("TMPDIR", Box.Path("tmp").toLocal8Bit());
    }
    void TearDown() override {
        Form.reset();
        qputenv("TMPDIR", Temp_);
    }
    QStringList TemporaryFiles() const {
        QStringList Found;
        for (QDirIterator It(Box.Path("tmp"), QDir::Files, QDirIterator::Subdirectories); It.hasNext();)
            Found << It.next();
        return Found;
    }

  private:
    QByteArray Temp_;
};

TEST_F(ShowPreviewTest, TheShowPlaysFromATemporaryFileAndLeavesOutputAndSettingsAlone) {
    Box.Write("pictavo.ini", "[Options]\r\nWidth=320\r\nHeight=240\r\nLastOutputFolder=" +
                                 Box.Path("out/").toUtf8() + "\r\n");
    QDir().mkpath(Box.Path("out"));
    TMainForm& F = Open();
    AddPhotos({Box.Picture("p/a.jpg", Qt::red), Box.Picture("p/b.jpg", Qt::green),
               Box.Picture("p/c.jpg", Qt::blue)});
    F.ShowTab(2);
    EXPECT_EQ(F.PublishTab()->OutputFolder(), Box.Path("out/"));
    const QByteArray Settings = Box.Read("pictavo.ini");
    const bool Modified = F.Project().Modified();

    // the command's places: the Create menu beside "Preview Show" (F9), which has the tool bar's button too,
    // each with a hint
    QAction* Command = F.Command("mniPreviewWebPlayer");
    ASSERT_NE(Command, nullptr);
    EXPECT_FALSE(Command->statusTip().isEmpty());
    ASSERT_NE(F.Command("mniPreviewShow"), nullptr);
    EXPECT_EQ(F.Command("mniPreviewShow")->shortcut(), QKeySequence(Qt::Key_F9));
    ASSERT_NE(F.Command("tbnPreviewShow"), nullptr);
    EXPECT_FALSE(F.Command("tbnPreviewShow")->statusTip().isEmpty());

    qint64 PlayedAfter = -1;
    QObject::connect(&F, &TMainForm::ShowPreviewPlaying, [&](qint64 Ms) { PlayedAfter = Ms; });
    Command->trigger();
    // composing shows the progress window and keeps the window busy
    EXPECT_NE(F.Progress().Form(), nullptr);
    EXPECT_FALSE(F.Tabs()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return F.ShowPreview() != nullptr; }));
    EXPECT_EQ(F.Progress().Form(), nullptr);
    EXPECT_TRUE(F.Tabs()->isEnabled());
    TShowPreviewForm* Preview = F.ShowPreview();
    EXPECT_TRUE(Preview->isVisible());
    EXPECT_EQ(Preview->windowTitle(), "Preview in Web Player");
    EXPECT_EQ(Preview->size(), QSize(320, 240)) << "the movie's size";
    auto* Screen = static_cast<TFakeScreen*>(Preview->Screen());
    ASSERT_EQ(Screen->Played.size(), 1);
    const QString Movie = Screen->Played[0];
    EXPECT_TRUE(Movie.startsWith(Box.Path("tmp/pictavo-preview-"))) << Movie.toStdString();
    QFile File(Movie);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Header = File.read(3);
    EXPECT_TRUE(Header == "FWS" || Header == "CWS") << Header.toStdString();
    EXPECT_TRUE(WaitFor([&] { return PlayedAfter >= 0; })) << "the window tells when the show plays";

    // nothing in the output folder, the settings and the project as they were
    EXPECT_TRUE(QDir(Box.Path("out")).isEmpty());
    EXPECT_EQ(Box.Read("pictavo.ini"), Settings);
    EXPECT_EQ(F.Project().Modified(), Modified);

    // a second preview replaces the first; closing it takes its temporary folder away
    Command->trigger();
    ASSERT_TRUE(WaitFor([&] { return F.ShowPreview() && F.ShowPreview() != Preview; }));
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(Movie); }));
    const QString Second = static_cast<TFakeScreen*>(F.ShowPreview()->Screen())->Played.value(0);
    EXPECT_TRUE(QFile::exists(Second));
    F.ShowPreview()->close();
    EXPECT_TRUE(WaitFor([&] { return TemporaryFiles().isEmpty(); }))
        << TemporaryFiles().join(' ').toStdString();
    EXPECT_TRUE(QDir(Box.Path("out")).isEmpty());
}

TEST_F(ShowPreviewTest, AnEmptyShowIsRefusedAndAFailureIsReportedWithNothingLeft) {
    TMainForm& F = Open();
    F.Command("mniPreviewWebPlayer")->trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "This slideshow is empty. Please add some photos and try again");
    EXPECT_EQ(F.ShowPreview(), nullptr);

    // a working copy that went away: the composer says so, no window opens, nothing stays behind
    AddPhotos({Box.Picture("p/a.jpg", Qt::red), Box.Picture("p/b.jpg", Qt::green)});
    ASSERT_GE(F.Project().SlideList().size(), 3u);
    QFile::remove(QString::fromStdString(F.Project().SlideList()[0]->FileName));
    F.Command("mniPreviewWebPlayer")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Dialogs.Messages.size() == 2; }));
    EXPECT_EQ(F.ShowPreview(), nullptr);
    EXPECT_TRUE(F.Tabs()->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return TemporaryFiles().isEmpty(); }));
}

}  // namespace
