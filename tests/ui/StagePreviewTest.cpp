// The show drawn at once: the time line's stepping rules, the keys and the mouse that move the shown moment,
// the frame at a moment (the stage renderer's frame of the same show), pictures drawn as placeholders until
// they are decoded, the music that goes with the moment, and F9 opening it from the main window without
// writing anything.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "StageRenderer.h"
#include "UiTestSupport.h"
#include "audio/MusicBeats.h"
#include "preview/PreviewArtwork.h"
#include "preview/PreviewMusic.h"
#include "preview/ShowPreviewForm.h"
#include "preview/StagePreview.h"
#include "preview/StagePreviewForm.h"
#include "preview/TimeLine.h"

using namespace uitest;

namespace {

TEST(TimeLineMarks, StepToTheNextAndPreviousSlideStart) {
    const std::vector<double> Marks{0, 2000, 5000};
    struct TCase {
        double From, Next, Previous;
    };
    // from a start, back goes to the start before; from within a slide, to that slide's own start
    const TCase Cases[] = {{0, 2000, 0},       {1, 2000, 0},       {1999, 2000, 0},    {2000, 5000, 0},
                           {2001, 5000, 2000}, {5000, 8000, 2000}, {7000, 8000, 5000}, {8000, 8000, 5000}};
    for (const TCase& C : Cases) {
        EXPECT_EQ(NextMark(Marks, C.From, 8000), C.Next) << C.From;
        EXPECT_EQ(PreviousMark(Marks, C.From), C.Previous) << C.From;
    }
    EXPECT_EQ(NextMark({}, 100, 300), 300);
    EXPECT_EQ(PreviousMark({}, 100), 0);
}

TEST(TimeLineMarks, TimeTextAndPlaces) {
    const std::pair<double, const char*> Texts[] = {
        {0, "0:00.0"}, {99, "0:00.0"}, {61250, "1:01.2"}, {600000, "10:00.0"}, {-3, "0:00.0"}};
    for (const auto& [Ms, Text] : Texts) EXPECT_EQ(TTimeLine::TimeText(Ms), Text) << Ms;
    TTimeLine Line;
    Line.resize(600, 30);
    Line.SetShow(8000, {0, 2000, 5000});
    Line.SetPosition(2000);
    EXPECT_EQ(Line.Text(), "0:02.0 / 0:08.0");
    const QRect Bar = Line.Bar();
    EXPECT_EQ(Line.TimeAt(Bar.left() - 20), 0);
    EXPECT_EQ(Line.TimeAt(Bar.right() + 20), 8000);
    for (const double T : {0.0, 2000.0, 6000.0, 8000.0})
        EXPECT_NEAR(Line.TimeAt(Line.XOf(T)), T, 8000.0 / Bar.width()) << T;
    Line.SetPosition(9000);
    EXPECT_EQ(Line.Position(), 8000) << "kept within the show";
}

TEST(PreviewMusicCues, TheSongAndItsPlaceAtEachMoment) {
    const std::vector<TSoundPlay> Plays{{0, 0, 3000}, {1, 3000, 2000}};
    const std::pair<double, TPreviewMusic::TCue> Cases[] = {
        {0, {0, 0}}, {2999.5, {0, 2999}}, {3000, {1, 0}}, {4500, {1, 1500}}, {5000, {-1, 0}}, {-1, {-1, 0}}};
    for (const auto& [T, Cue] : Cases) EXPECT_EQ(TPreviewMusic::CueAt(Plays, T), Cue) << T;
}

// Two songs crossfading over 1 s: both sound through it, the first fading out as the second fades in, with
// the video mix's equal-power curves.
TEST(PreviewMusicCues, CrossfadingSongsSoundTogetherAtTheirGains) {
    const std::vector<TSoundPlay> Plays{{0, 0, 3000, 0, 1000}, {1, 2000, 2000, 1000, 0}};
    struct TCase {
        double T;
        std::vector<std::pair<TPreviewMusic::TCue, double>> Voices;
    };
    const double Half = std::sin(M_PI / 4);
    const TCase Cases[] = {{1000, {{{0, 1000}, 1}}},
                           {2000, {{{0, 2000}, 1}, {{1, 0}, 0}}},
                           {2500, {{{0, 2500}, Half}, {{1, 500}, Half}}},
                           {3000, {{{1, 1000}, 1}}},
                           {4000, {}}};
    for (const TCase& C : Cases) {
        const auto Voices = TPreviewMusic::VoicesAt(Plays, C.T);
        ASSERT_EQ(Voices.size(), C.Voices.size()) << C.T;
        for (size_t i = 0; i < Voices.size(); ++i) {
            EXPECT_EQ(Voices[i].Cue, C.Voices[i].first) << C.T;
            EXPECT_NEAR(Voices[i].Gain, C.Voices[i].second, 1e-9) << C.T;
        }
        // the later song is the one the preview names
        EXPECT_EQ(TPreviewMusic::CueAt(Plays, C.T),
                  C.Voices.empty() ? TPreviewMusic::TCue{} : C.Voices.back().first);
    }
}

// A show of solid photos at a small stage: red, green and blue of 2 s each, joined by fades of 1 s: the
// photos begin at 0, 2 and 5 s, and the show lasts 8 s.
struct StagePreviewTest : ::testing::Test {
    TSandbox Box;
    TEntryList Strip, Music;
    TPublishEnvironment Environment;
    const QColor Colours[3] = {Qt::red, Qt::green, Qt::blue};

    void SetUp() override {
        Environment.ProgramFolder = Box.Bytes("program/");
        Environment.SettingsFile = Box.Bytes("pictavo.ini");
        Box.Write("pictavo.ini", "[Options]\r\nWidth=160\r\nHeight=120\r\nFrameRate=20\r\n");
        for (int K = 0; K < 3; ++K) {
            if (K > 0) {
                auto T = std::make_unique<TSlideImageData>();
                T->SlideType = TSlideType::stTransition;
                T->FileName = Box.Bytes("program/Transitions/fade.bmp");
                T->Duration = 1;
                Strip.push_back(std::move(T));
            }
            auto P = std::make_unique<TSlideImageData>();
            P->FileName = QFile::encodeName(Box.Picture(QString("p%1.jpg").arg(K), Colours[K], {160, 120}))
                              .toStdString();
            P->Duration = 2;
            Strip.push_back(std::move(P));
        }
        auto Last = std::make_unique<TSlideImageData>();
        Last->SlideType = TSlideType::stTransition;
        Strip.push_back(std::move(Last));
        Strip.push_back(std::make_unique<TSlideImageData>());
    }
    std::unique_ptr<TPreviewShow> Show() { return SketchShow(Strip, Music, "", Environment); }
    // The frame at T as the stage renderer draws it from the picture files.
    QImage RendererFrame(const TPreviewShow& S, double T) {
        std::vector<std::vector<TFileArtwork::TPicture>> Pictures;
        for (const auto& Of : S.SlidePictures()) {
            Pictures.emplace_back();
            for (const TPreviewPicture& P : Of) Pictures.back().push_back({P.File, {}});
        }
        TFileArtwork Artwork(std::move(Pictures));
        TStageRenderer Renderer(S.Timeline(), Artwork, 160, 120, Qt::black);
        return Renderer.Frame(T).copy();
    }
};

TEST_F(StagePreviewTest, KeysAndTheTimeLineMoveTheShownMoment) {
    TStagePreview Preview;
    Preview.resize(400, 340);
    Preview.SetShow(Show(), false);
    Preview.show();
    ASSERT_EQ(Preview.Show()->Length(), 8000);
    ASSERT_EQ(Preview.TimeLine()->Marks(), (std::vector<double>{0, 2000, 5000}));
    struct TCase {
        double From;
        Qt::Key Key;
        double To;
    };
    const TCase Cases[] = {
        {0, Qt::Key_Right, 2000},    {2000, Qt::Key_Right, 5000}, {5000, Qt::Key_Right, 8000},
        {8000, Qt::Key_Right, 8000}, {8000, Qt::Key_Left, 5000},  {3500, Qt::Key_Left, 2000},
        {2000, Qt::Key_Left, 0},     {6000, Qt::Key_Home, 0},     {1000, Qt::Key_End, 8000}};
    for (const TCase& C : Cases) {
        Preview.Seek(C.From);
        QTest::keyClick(&Preview, C.Key);
        EXPECT_EQ(Preview.Position(), C.To) << C.From << " key " << C.Key;
        EXPECT_EQ(Preview.TimeLine()->Position(), C.To);
    }

    // a click on the time line shows that moment; a drag follows the mouse
    TTimeLine* Line = Preview.TimeLine();
    const QRect Bar = Line->Bar();
    const double Pixel = 8000.0 / Bar.width();
    QTest::mouseClick(Line, Qt::LeftButton, {}, QPoint(Bar.left() + Bar.width() * 3 / 4, Bar.center().y()));
    EXPECT_NEAR(Preview.Position(), 6000, Pixel);
    QTest::mousePress(Line, Qt::LeftButton, {}, QPoint(Bar.left() + Bar.width() / 4, Bar.center().y()));
    EXPECT_NEAR(Preview.Position(), 2000, Pixel);
    QMouseEvent Drag(QEvent::MouseMove, QPointF(Bar.left() + Bar.width() / 2, Bar.center().y()),
                     Line->mapToGlobal(QPointF(Bar.left() + Bar.width() / 2, Bar.center().y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Line, &Drag);
    EXPECT_NEAR(Preview.Position(), 4000, Pixel);
    QTest::mouseRelease(Line, Qt::LeftButton, {}, QPoint(Bar.left() + Bar.width() / 2, Bar.center().y()));

    // Space plays from the moment shown and pauses there; from the end it plays from the start
    QSignalSpy Playing(&Preview, &TStagePreview::PlayingChanged);
    QTest::keyClick(&Preview, Qt::Key_Space);
    EXPECT_TRUE(Preview.Playing());
    const double From = Preview.Position();
    ASSERT_TRUE(WaitFor([&] { return Preview.Position() > From; })) << "the clock moves the moment";
    QTest::keyClick(&Preview, Qt::Key_Space);
    EXPECT_FALSE(Preview.Playing());
    const double Paused = Preview.Position();
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
    EXPECT_EQ(Preview.Position(), Paused) << "paused, the moment stays";
    EXPECT_EQ(Playing.size(), 2);
    Preview.Seek(8000);
    Preview.Play();
    EXPECT_LT(Preview.Position(), 1000);
    Preview.Seek(7950);
    ASSERT_TRUE(WaitFor([&] { return !Preview.Playing(); })) << "it stops at the end";
    EXPECT_EQ(Preview.Position(), 8000);
}

TEST_F(StagePreviewTest, TheFrameIsTheRenderersFrameOfThatMoment) {
    TStagePreview Preview;
    Preview.resize(320 + 40, 240 + 40 + Preview.TimeLine()->sizeHint().height());
    Preview.SetShow(Show(), false);
    Preview.show();
    const TPreviewShow& S = *Preview.Show();
    // still the first photo, half into the first fade, the last photo
    for (const double T : {1000.0, 2500.0, 7000.0}) {
        SCOPED_TRACE(T);
        Preview.Seek(T);
        ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
        EXPECT_EQ(Preview.Frame(), RendererFrame(S, T));
    }
    // shown scaled into the widget with its shape kept, in the middle
    const QRect Stage = Preview.StageRect();
    EXPECT_NEAR(static_cast<double>(Stage.width()) / Stage.height(), 4.0 / 3, 0.02);
    EXPECT_NEAR(Stage.center().x(), Preview.width() / 2, 1);
    EXPECT_LT(Stage.bottom(), Preview.TimeLine()->y());
    const QImage Screen = Preview.grab().toImage();
    const QColor Centre = Screen.pixelColor(Stage.center());
    EXPECT_LT(Centre.red(), 40);
    EXPECT_GT(Centre.blue(), 200) << "the last photo";
}

TEST_F(StagePreviewTest, PicturesNotYetDecodedAreDrawnAsPlaceholdersThenReplaced) {
    Box.Write("pictavo.ini", "[Options]\r\nWidth=160\r\nHeight=120\r\n");
    // the last photo went away: it is left out and said
    QFile::remove(QString::fromStdString(Strip[4]->FileName));
    TStagePreviewForm Form;
    TStagePreview& Preview = *Form.Preview();
    QSignalSpy Painted(&Preview, &TStagePreview::Painted);
    Preview.SetShow(Show(), false);
    // nothing has been decoded yet: a grey box that says so, and the first photo on its way
    EXPECT_FALSE(Preview.Complete());
    EXPECT_EQ(Preview.Frame().pixelColor(80, 20), QColor(128, 128, 128));
    EXPECT_EQ(Preview.Artwork()->Pending(), 3) << "the first photo, and the next ones ahead of their time";
    EXPECT_EQ(Preview.Frame(), TPreviewArtwork::Placeholder({160, 120}));
    // then the frame is drawn again with the photo
    ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
    EXPECT_GT(Preview.Frame().pixelColor(80, 20).red(), 240);
    Form.show();
    ASSERT_TRUE(WaitFor([&] { return !Painted.isEmpty() && Painted.last().at(0).toBool(); }));

    Preview.Seek(7000);
    ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
    ASSERT_EQ(Preview.Artwork()->Problems().size(), 1);
    EXPECT_TRUE(Preview.Artwork()->Problems()[0].contains("p2.jpg"));
    EXPECT_TRUE(WaitFor([&] {
        return Form.Status().startsWith("A picture cannot be read and is left out:");
    })) << Form.Status().toStdString();
}

TEST_F(StagePreviewTest, ACopyBeingMadeShowsAsItsPhotosNameNeverAsTheFileThereUntilItIsMade) {
    // a blue stage ($00BBGGRR); the first photo's file is there, but its copy is being made anew
    Box.Write("pictavo.ini", "[Options]\r\nWidth=160\r\nHeight=120\r\nBackgroundColor=16711680\r\n");
    const std::string Copy = Strip[0]->FileName;
    TStagePreviewForm Form;
    TStagePreview& Preview = *Form.Preview();
    Form.SetCopies({{Copy, "beach.jpg"}}, 3, 7);
    EXPECT_EQ(Form.Status(), "Preparing photos (4 of 7)");
    Preview.SetShow(Show(), false);
    const QImage Waiting = TPreviewArtwork::PreparingPicture({160, 120}, "beach.jpg", QColor(0, 0, 255));
    EXPECT_EQ(Preview.Frame(), Waiting);
    EXPECT_FALSE(Preview.Complete());
    // the photos ahead are read meanwhile; the one being made is not, however long it takes
    ASSERT_TRUE(WaitFor([&] { return Preview.Artwork()->Pending() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Preview.Frame(), Waiting);
    EXPECT_EQ(Preview.Artwork()->Held(), 2) << "the second and third photos";
    EXPECT_TRUE(Preview.Artwork()->Problems().isEmpty());

    // the copy is made: the frame on screen is drawn again with it, not with the file that was there
    Box.Picture("p0.jpg", Qt::yellow, {160, 120});
    Form.CopiesChanged(4, 7);
    Form.CopyReady(Copy);
    EXPECT_EQ(Preview.Preparing(), 0);
    ASSERT_TRUE(WaitFor([&] { return Preview.Complete(); }));
    const QColor Centre = Preview.Frame().pixelColor(80, 60);
    EXPECT_GT(Centre.red(), 230);
    EXPECT_GT(Centre.green(), 230);
    EXPECT_LT(Centre.blue(), 40);
    EXPECT_FALSE(Form.Status().contains("Preparing")) << Form.Status().toStdString();

    // a copy made anew later (a rotation) is read again too: no earlier picture stays
    Box.Picture("p0.jpg", Qt::magenta, {160, 120});
    Form.CopyReady(Copy);
    ASSERT_TRUE(
        WaitFor([&] { return Preview.Complete() && Preview.Frame().pixelColor(80, 60).green() < 40; }));
    EXPECT_GT(Preview.Frame().pixelColor(80, 60).blue(), 200);
}

TEST_F(StagePreviewTest, AThousandPhotosKeepFewPicturesAndAMovedMomentStillGetsItsOwn) {
    // the same three files over and over, each slide with a text of its own: 1000 pictures besides the
    // click area's
    std::vector<std::vector<TPreviewPicture>> Slides;
    for (int K = 0; K < 1000; ++K) {
        TTextData Text;
        Text.Text = std::to_string(K);
        Slides.push_back({{Strip[0]->FileName, {}}, {Strip[2 * (K % 3)]->FileName, {Text}}});
    }
    TPreviewArtwork Artwork(Slides, {160, 120}, 8);
    for (int K = 0; K < 1000; K += 37) Artwork.Pictures(K);
    // the moment moved on: decodes not yet begun are dropped, and one asked for again is still made
    Artwork.Refocus();
    Artwork.Pictures(999);
    Artwork.Pictures(37);
    ASSERT_TRUE(WaitFor([&] { return Artwork.Pending() == 0 && Artwork.Ready(999) && Artwork.Ready(37); }));
    EXPECT_LE(Artwork.Held(), 8);
    EXPECT_TRUE(Artwork.Problems().isEmpty());
    // a text of its own is drawn into the slide's picture
    EXPECT_NE(Artwork.Pictures(999).back(), Artwork.Pictures(37).back());
}

// Two songs of 3 and 4 s by their captions, each with a beat a second found on a worker: the time line ticks
// them at their moments in the show once they are found, each song's until the middle of its crossfade into
// the next.
TEST_F(StagePreviewTest, TheTimeLineTicksTheSongsBeatsOnceFound) {
    for (const auto& [Name, Length] : {std::pair{"a.wav", "00:03"}, std::pair{"b.wav", "00:04"}}) {
        auto M = std::make_unique<TSlideImageData>();
        M->SlideType = TSlideType::stBackgroundMusic;
        M->OriginalFile = Box.Bytes(Name);
        M->FileCaption = std::string(Length) + std::string(9, ' ') + Name;
        Box.Write(Name, "RIFF");
        Music.push_back(std::move(M));
    }
    TMusicBeats Beats;
    Beats.SetMeasure([](const std::string&) { return TSongBeats{true, 0, {0, 1000, 2000}}; });
    struct TCase {
        std::optional<int32_t> Crossfade;
        std::vector<double> Ticked;
    };
    const TCase Cases[] = {{std::nullopt, {0, 1000, 2000, 3000, 4000, 5000}},
                           {1000, {0, 1000, 2000, 3000, 4000}}};
    for (const TCase& C : Cases) {
        TStagePreview Preview;
        Preview.SetShow(Show(), false);
        Preview.SetBeatSource(&Beats, Music, C.Crossfade);
        if (&C == &Cases[0]) {
            EXPECT_TRUE(Preview.TimeLine()->Beats().empty()) << "the window does not wait";
        }
        ASSERT_TRUE(WaitFor([&] { return Beats.Idle() && !Preview.TimeLine()->Beats().empty(); }));
        EXPECT_EQ(Preview.TimeLine()->Beats(), C.Ticked);
    }
    // no music, no ticks
    TStagePreview Preview;
    Preview.SetShow(Show(), false);
    Preview.SetBeatSource(&Beats, {}, 1000);
    EXPECT_TRUE(Preview.TimeLine()->Beats().empty());
}

struct StagePreviewWindow : TWindowFixture {
    void SetUp() override {
        Temp_ = qgetenv("TMPDIR");
        QDir().mkpath(Box.Path("tmp"));
        qputenv("TMPDIR", Box.Path("tmp").toLocal8Bit());
    }
    void TearDown() override {
        Form.reset();
        qputenv("TMPDIR", Temp_);
    }

  private:
    QByteArray Temp_;
};

TEST_F(StagePreviewWindow, F9ShowsTheShowAtOnceAndTheWebPlayerIsOneClickAway) {
    Box.Write("pictavo.ini", "[Options]\r\nWidth=320\r\nHeight=240\r\nLastOutputFolder=" +
                                 Box.Path("out/").toUtf8() + "\r\n");
    QDir().mkpath(Box.Path("out"));
    TMainForm& F = Open();
    AddPhotos({Box.Picture("p/a.jpg", Qt::red), Box.Picture("p/b.jpg", Qt::green)});
    const QByteArray Settings = Box.Read("pictavo.ini");
    const bool Modified = F.Project().Modified();
    QAction* Command = F.Command("mniPreviewShow");
    ASSERT_NE(Command, nullptr);
    EXPECT_EQ(Command->shortcut(), QKeySequence(Qt::Key_F9));

    qint64 ShownAfter = -1;
    QObject::connect(&F, &TMainForm::StagePreviewShown, [&](qint64 Ms) { ShownAfter = Ms; });
    // the second photo comes in during the transition after the first photo's time (a dip shows it halfway)
    const double FirstEnds = F.Project().Entry(0).Duration * 1000.0;
    const double TransitionEnds = FirstEnds + F.Project().Entry(1).Duration * 1000.0;
    Command->trigger();
    TStagePreviewForm* Preview = F.StagePreview();
    ASSERT_NE(Preview, nullptr);
    EXPECT_TRUE(Preview->isVisible()) << "the window shows at once";
    EXPECT_EQ(Preview->windowTitle(), "Preview Show");
    EXPECT_EQ(F.Progress().Form(), nullptr) << "no progress window: nothing to wait for";
    EXPECT_TRUE(F.Tabs()->isEnabled());
    // the project changed meanwhile: the preview shows the show as it was asked for
    F.Project().Entry(0).Duration = 30;
    ASSERT_TRUE(WaitFor([&] { return ShownAfter >= 0; })) << "the first photo shows";
    EXPECT_GE(Preview->Preview()->Show()->PhotoStarts()[1], FirstEnds);
    EXPECT_LE(Preview->Preview()->Show()->PhotoStarts()[1], TransitionEnds);
    const QColor Centre = Preview->Preview()->Frame().pixelColor(160, 120);
    EXPECT_GT(Centre.red(), 200);
    EXPECT_LT(Centre.green(), 40);

    // Play becomes Pause while the show plays
    QPushButton* Play = Preview->PlayButton();
    EXPECT_EQ(Play->text(), "Play");
    Play->click();
    EXPECT_EQ(Play->text(), "Pause");
    Play->click();
    EXPECT_EQ(Play->text(), "Play");

    // the published movie exactly, in the web player
    EXPECT_EQ(Preview->WebPlayerButton()->text(), "Preview in Web Player");
    Preview->WebPlayerButton()->click();
    ASSERT_TRUE(WaitFor([&] { return F.ShowPreview() != nullptr; }));
    EXPECT_EQ(F.ShowPreview()->windowTitle(), "Preview in Web Player");
    EXPECT_EQ(static_cast<TFakeScreen*>(F.ShowPreview()->Screen())->Played.size(), 1);
    ASSERT_NE(F.Command("mniPreviewWebPlayer"), nullptr);

    // nothing written into the output folder or the settings, the project's mark as it was
    EXPECT_TRUE(QDir(Box.Path("out")).isEmpty());
    EXPECT_EQ(Box.Read("pictavo.ini"), Settings);
    EXPECT_EQ(F.Project().Modified(), Modified);
    // a second F9 replaces the first preview
    QPointer<TStagePreviewForm> First = Preview;
    Command->trigger();
    EXPECT_TRUE(WaitFor([&] { return First.isNull(); }));
    EXPECT_NE(F.StagePreview(), nullptr);
}

TEST_F(StagePreviewWindow, AnEmptyShowIsRefused) {
    TMainForm& F = Open();
    F.Command("mniPreviewShow")->trigger();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "This slideshow is empty. Please add some photos and try again");
    EXPECT_EQ(F.StagePreview(), nullptr);
}

}  // namespace
