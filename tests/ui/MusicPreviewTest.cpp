// The music preview: music played from the main window into the tests' own sound server, moved through by
// tenths, repeated at its end and stopped; the playback text scrolling in the status bar; the messages for
// files that cannot be played or measured.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "../builder/SoundFixtures.h"
#include "SoundServer.h"
#include "UiTestSupport.h"
#include "audio/AudioTools.h"
#include "preview/PreviewMusic.h"
#include "preview/StagePreview.h"
#include "preview/StagePreviewForm.h"
#include "strip/SlideStrip.h"

using namespace uitest;

namespace {

const char* const CannotOpen = "File can not be opened, maybe there is something wrong with the source file!";

struct MusicPreview : TWindowFixture {
    void SetUp() override {
        // without it nothing would be heard and positions might not move: better a clear failure
        ASSERT_TRUE(SoundServer().Ready()) << SoundServer().Error();
    }
    // A tone of Seconds, as WAV (sox) or MP3 (lame).
    QString Tone(const std::string& Name, double Seconds) {
        TSoundFixtures& F = TSoundFixtures::Get();
        const std::string Wave = F.Source(22050, 1, 16, Seconds);
        std::string Path = Wave;
        if (Name.size() > 4 && Name.substr(Name.size() - 4) == ".mp3")
            Path = F.Make(Name, "lame --quiet -b 64 '" + Wave + "' {out}");
        const QString Target = Box.Path(QString::fromStdString(Name));
        QFile::copy(QString::fromStdString(Path), Target);
        return Target;
    }
    void AddMusic(const QStringList& Files) {
        Dialogs.FileLists.push_back(Files);
        Form->AddMusicWithDialog();
    }
    TAudioTools& Audio() { return Form->Audio(); }
    void Select(int Music) {
        for (auto& M : Form->Project().MusicList()) M->Selected = false;
        Form->Project().Music(Music).Selected = true;
    }
    // Waits until the music has played past Ms.
    bool PlayedPast(qint64 Ms) {
        return WaitFor([&] { return Audio().Position() > Ms; });
    }
};

TEST_F(MusicPreview, PlaysAndScrollsThePathThroughTheStatusBar) {
    for (const char* Name : {"tone.wav", "tone.mp3"}) {
        SCOPED_TRACE(Name);
        Open();
        const QString File = Tone(Name, 3);
        AddMusic({File});
        Form->Command("mniPlay")->trigger();
        EXPECT_TRUE(Audio().Playing());
        EXPECT_EQ(Form->PlayingIndex(), 0);
        EXPECT_EQ(Form->StatusText(1), QString("Playing %1 ...").arg(Name)) << "the name first";
        ASSERT_TRUE(PlayedPast(300)) << "the position moves";
        // then the whole path, one character less at every second percent
        const QString Whole = QString("Playing %1 ...").arg(QDir::toNativeSeparators(File));
        ASSERT_TRUE(WaitFor([&] { return Audio().MarqueePosition() >= 3; }));
        const int At = Audio().MarqueePosition();
        EXPECT_EQ(Form->StatusText(1), Whole.mid(At));
        EXPECT_LE(At, Audio().Percent() / 2 + 1);
        Dialogs.Answers.push_back(TAnswer::No);  // not saved
        Form->close();
        EXPECT_FALSE(Audio().Playing()) << "closing the window stops the music";
        Form.reset();
    }
}

TEST_F(MusicPreview, StartsAgainAtTheEndUntilStopped) {
    Open();
    AddMusic({Tone("short.wav", 1.5)});
    Form->PlayMusic();
    ASSERT_TRUE(PlayedPast(1000));
    ASSERT_TRUE(WaitFor([&] { return Audio().Position() > 0 && Audio().Position() < 700; }))
        << "it begins again";
    EXPECT_TRUE(Audio().Playing());
    EXPECT_EQ(Form->PlayingIndex(), 0);
    ASSERT_TRUE(PlayedPast(300));

    Form->Command("tbnStop")->trigger();
    EXPECT_FALSE(Audio().Playing());
    EXPECT_EQ(Form->PlayingIndex(), -1);
    EXPECT_EQ(Form->StatusText(1), "");
    EXPECT_EQ(Audio().Position(), 0);
    EXPECT_EQ(Audio().Percent(), 0);
}

TEST_F(MusicPreview, ForwardAndBackwardMoveByTenthsAndStartAgainAtTheEnds) {
    Open();
    AddMusic({Tone("ten.wav", 10)});
    Form->PlayMusic();
    ASSERT_TRUE(PlayedPast(0));
    // at the start, back means from the start
    Form->Command("tbnBackward")->trigger();
    EXPECT_EQ(Audio().Percent(), 0);
    for (int i = 1; i <= 9; ++i) {
        Form->Command(i % 2 ? "mniForward" : "tbnForward")->trigger();
        EXPECT_EQ(Audio().Percent(), i * 10) << "before any tick";
    }
    ASSERT_TRUE(WaitFor([&] { return Audio().Position() >= 9000; })) << "the player went there";
    const int Before = Audio().Percent();
    Form->Command("mniBackward")->trigger();
    EXPECT_EQ(Audio().Percent(), Before - 10);
    ASSERT_TRUE(WaitFor([&] {
        const qint64 At = Audio().Position();
        return At >= (Before - 10) * 100 && At < (Before - 10) * 100 + 500;
    }));
    // at 95 percent, forward starts the music again
    ASSERT_TRUE(WaitFor([&] { return Audio().Percent() >= 95; }));
    Form->Command("mniForward")->trigger();
    EXPECT_EQ(Audio().Percent(), 0);
    EXPECT_EQ(Form->StatusText(1), "Playing ten.wav ...");
    ASSERT_TRUE(WaitFor([&] { return Audio().Position() > 0 && Audio().Position() < 2000; }));
    EXPECT_TRUE(Audio().Playing());
}

TEST_F(MusicPreview, FilesThatCannotBePlayedAreReportedAndNothingPlays) {
    Open();
    QByteArray Noise(20000, '\0');
    QRandomGenerator Random(7);
    for (char& C : Noise) C = static_cast<char>(Random.bounded(256));
    Box.Write("noise.mp3", Noise);
    Box.Write("broken.wav", QByteArray("RIFF\x24\x00\x00\x00WAVEjunk\x10\x00\x00\x00", 20) + Noise.left(64));
    const QString Files[] = {Box.Path("broken.wav"), Box.Path("noise.mp3")};
    AddMusic({Files[0], Files[1]});
    // measuring them when they were added said so already
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    for (const QString& M : Dialogs.Messages)
        EXPECT_EQ(M, "Pictavo encountered an unknown error.\nPlease check your audio file!");
    for (const auto& M : Form->Project().MusicList()) EXPECT_EQ(M->FileCaption.substr(0, 5), "00:00");

    for (int i = 0; i < 2; ++i) {
        Dialogs.Messages.clear();
        Select(i);
        Form->PlayMusic();
        ASSERT_TRUE(WaitFor([&] { return !Dialogs.Messages.empty(); })) << Files[i].toStdString();
        EXPECT_EQ(Dialogs.Messages[0],
                  QString("'%1'\n\n%2").arg(QDir::toNativeSeparators(Files[i]), CannotOpen));
        EXPECT_FALSE(Audio().Playing());
        EXPECT_EQ(Form->PlayingIndex(), -1);
        EXPECT_EQ(Form->StatusText(1), "");
    }
}

TEST_F(MusicPreview, PlaySwitchesToTheSelectedEntryAndRemovingThePlayingOneStopsIt) {
    Open();
    const QString First = Tone("first.wav", 3), Second = Tone("second.wav", 3);
    AddMusic({First, Second});
    Select(0);
    Form->PlayMusic();
    ASSERT_TRUE(PlayedPast(200));
    // for the entry playing, Play is Pause: pressing it again holds the music there, and once more goes on
    Form->PlayMusic();
    EXPECT_TRUE(Audio().Paused());
    EXPECT_TRUE(Audio().Playing());
    const qint64 Held = Audio().Position();
    EXPECT_GT(Held, 200);
    Form->PlayMusic();
    EXPECT_FALSE(Audio().Paused());
    ASSERT_TRUE(PlayedPast(Held + 100));
    Select(1);
    Form->PlayMusic();
    EXPECT_EQ(Audio().FileName(), Second);
    EXPECT_EQ(Form->PlayingIndex(), 1);
    ASSERT_TRUE(PlayedPast(100));

    Select(0);
    Form->RemoveSelected();
    EXPECT_TRUE(Audio().Playing()) << "another entry went";
    EXPECT_EQ(Form->PlayingIndex(), 0) << "the playing entry moved up";
    Select(0);
    Form->RemoveSelected();
    EXPECT_FALSE(Audio().Playing());
    EXPECT_EQ(Form->PlayingIndex(), -1);

    // a new project replaces the music: what played stops
    AddMusic({First});
    Form->PlayMusic();
    ASSERT_TRUE(Audio().Playing());
    Form->Project().SetModified(false);
    Form->NewProject();
    EXPECT_FALSE(Audio().Playing());
}

TEST_F(MusicPreview, PlayBecomesPauseAndTheTimePlayedAndTheLengthShow) {
    Open();
    AddMusic({Tone("three.wav", 3)});
    QAction* Play = Form->Command("mniPlay");
    QAction* Button = Form->Command("tbnPlay");
    auto* Time = Form->findChild<QLabel*>("lblMusicTime");
    ASSERT_NE(Time, nullptr);
    EXPECT_EQ(Play->text(), "&Play");
    Play->trigger();
    ASSERT_TRUE(PlayedPast(1100));
    struct TPlace {
        bool Pausing;
        const char *Menu, *Button;
    };
    // the menu and the strip bar's button say what pressing them does, playing and paused
    for (const TPlace& P : {TPlace{true, "&Pause", "Pause"}, TPlace{false, "&Play", "Play"}}) {
        EXPECT_EQ(Play->text(), P.Menu);
        EXPECT_EQ(Button->toolTip(), P.Button);
        EXPECT_EQ(Audio().Paused(), !P.Pausing);
        EXPECT_TRUE(WaitFor([&] {
            return QRegularExpression("^0:0[1-3] / 0:03$").match(Time->text()).hasMatch();
        })) << Time->text().toStdString();
        Button->trigger();
    }
    EXPECT_EQ(Play->text(), "&Pause") << "going on";
    Form->Command("mniStop")->trigger();
    EXPECT_EQ(Play->text(), "&Play");
    EXPECT_EQ(Time->text(), "");
}

TEST_F(MusicPreview, WithoutASoundDeviceItSaysSoInsteadOfPlaying) {
    Open();
    AddMusic({Tone("tone.wav", 2)});
    Audio().SetDeviceCheck([] { return false; });
    Form->PlayMusic();
    ASSERT_TRUE(WaitFor([&] { return !Audio().Playing(); }));
    EXPECT_EQ(Form->StatusText(1), "The music cannot be played: there is no sound device.");
    EXPECT_EQ(Form->PlayingIndex(), -1);
    EXPECT_EQ(Form->Command("mniPlay")->text(), "&Play");
}

// "Preview Show" plays the song of the moment shown, from its place in that song, and follows pause and seek.
TEST_F(MusicPreview, TheShowPreviewPlaysTheSongOfTheMomentShown) {
    Open();
    AddPhotos({Box.Picture("p/a.jpg", Qt::red), Box.Picture("p/b.jpg", Qt::green)});
    const QString One = Tone("one.wav", 2), Two = Tone("two.wav", 3);
    AddMusic({One, Two});
    // end to end: a new project would crossfade them
    Form->Project().SaveMusicCrossfade(0);
    Form->Command("mniPreviewShow")->trigger();
    ASSERT_NE(Form->StagePreview(), nullptr);
    TStagePreview& Preview = *Form->StagePreview()->Preview();
    ASSERT_TRUE(WaitFor([&] { return Preview.Show() != nullptr; }));
    // one plays from 0 to 2 s, two from 2 to 5 s
    Preview.Seek(2500);
    Preview.Play();
    ASSERT_NE(Preview.Music(), nullptr);
    EXPECT_EQ(Preview.Music()->Playing(), Two);
    ASSERT_TRUE(WaitFor([&] { return Preview.Music()->Sounding() && Preview.Music()->Position() > 550; }));
    EXPECT_LT(Preview.Music()->Position(), 2000) << "from half a second into it, not from its start";
    Preview.Pause();
    EXPECT_FALSE(Preview.Music()->Sounding());
    // a seek while playing goes to the other song, at its place
    Preview.Play();
    Preview.Seek(1000);
    EXPECT_EQ(Preview.Music()->Playing(), One);
    ASSERT_TRUE(WaitFor([&] { return Preview.Music()->Position() > 1050; }));
    EXPECT_TRUE(Preview.Music()->Problem().isEmpty()) << Preview.Music()->Problem().toStdString();
    Form->StagePreview()->close();
}

// With a crossfade the preview sounds both songs through it, as the movie and the video do.
TEST_F(MusicPreview, TheShowPreviewSoundsCrossfadingSongsTogether) {
    Open();
    AddPhotos({Box.Picture("p/a.jpg", Qt::red), Box.Picture("p/b.jpg", Qt::green)});
    const QString One = Tone("one.wav", 3), Two = Tone("two.wav", 3);
    AddMusic({One, Two});
    Form->Project().SaveMusicCrossfade(1);
    Form->Command("mniPreviewShow")->trigger();
    ASSERT_NE(Form->StagePreview(), nullptr);
    TStagePreview& Preview = *Form->StagePreview()->Preview();
    ASSERT_TRUE(WaitFor([&] { return Preview.Show() != nullptr; }));
    // one plays from 0 to 3 s, two from 2 to 5 s
    Preview.Seek(2300);
    Preview.Play();
    ASSERT_NE(Preview.Music(), nullptr);
    EXPECT_EQ(Preview.Music()->Playing(), Two);
    EXPECT_TRUE(WaitFor([&] { return Preview.Music()->Voices() == 2; }));
    // past the crossfade only the second sounds
    Preview.Seek(3500);
    EXPECT_TRUE(WaitFor([&] { return Preview.Music()->Voices() == 1; }));
    EXPECT_EQ(Preview.Music()->Playing(), Two);
    EXPECT_TRUE(Preview.Music()->Problem().isEmpty()) << Preview.Music()->Problem().toStdString();
    Form->StagePreview()->close();
}

TEST_F(MusicPreview, PlayWithoutSelectedMusicSaysSo) {
    Open();
    AddMusic({Tone("tone.wav", 1)});
    Form->Project().Music(0).Selected = false;
    Form->PlayMusic();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "Please select music you want to play firstly.");
    EXPECT_FALSE(Audio().Playing());
    // forward and backward do nothing when nothing plays
    Form->MusicForward();
    Form->MusicBackward();
    EXPECT_EQ(Audio().Percent(), 0);
}

TEST(MusicLength, TheLengthTextAndTheMessageForUnreadableFiles) {
    TSandbox Box;
    TScriptedDialogs Dialogs;
    const std::string Wave = TSoundFixtures::Get().Source(8000, 1, 16, 65);
    Box.Write("text.wav", "RIFF");
    EXPECT_EQ(TAudioTools::MusicLength(Wave, Dialogs), "01:05");
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(TAudioTools::MusicLength(Box.Bytes("missing.wav"), Dialogs), "00:00");
    EXPECT_TRUE(Dialogs.Messages.empty()) << "a missing file is no error of its own";
    EXPECT_EQ(TAudioTools::MusicLength(Box.Bytes("text.wav"), Dialogs), "00:00");
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

}  // namespace
