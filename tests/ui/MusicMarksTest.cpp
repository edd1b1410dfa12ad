// The music line's marks: each music bar shows where its song starts in the show (as the songs' lengths and
// the crossfade place it) and ticks where its beats fall; the beats are found once per file on a worker
// thread. The preview's time line ticks the beats at their moments.
#include <QPainter>
#include <QThread>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "UiTestSupport.h"
#include "audio/MusicBeats.h"
#include "preview/TimeLine.h"
#include "strip/MusicMarks.h"
#include "strip/SlideImage.h"
#include "strip/SlideStrip.h"
#include "strip/StripGeometry.h"

using namespace uitest;

namespace {

TEST(MusicMarks, TheBarKeepsRoomForTheStartAndTicksTheBeatsWhileTheSongPlays) {
    const QSize Size = tiles::MusicSize;
    const TTileLayout L = TSlideImage::Layout(TSlideType::stBackgroundMusic, Size);
    EXPECT_LE(L.Caption.right(), L.Start.left()) << "the caption ends before the start";
    EXPECT_LE(L.Start.right(), L.Inner.right());
    EXPECT_GT(L.Beats.top(), L.Caption.top());
    EXPECT_LE(L.Beats.bottom(), L.Inner.bottom());
    EXPECT_GE(L.Beats.left(), L.Picture.right()) << "not over the icon";

    TSongMarks Marks{60000, 4000, {0, 1000, 2000, 4000, 4500}};
    EXPECT_EQ(SongStartText(Marks), "1:00.0");
    const int W = L.Beats.width() - 1;
    EXPECT_EQ(SongBeatXs(Size, Marks), (std::vector<int>{L.Beats.left(), L.Beats.left() + (W + 2) / 4,
                                                         L.Beats.left() + (W + 1) / 2, L.Beats.right()}))
        << "a beat after the song stops is left out";
    Marks.Start.reset();
    EXPECT_EQ(SongStartText(Marks), "");
    EXPECT_TRUE(SongBeatXs(Size, Marks).empty()) << "a song left out shows no beats";
}

TEST(TimeLineBeats, TicksHangUnderTheBarAtEachBeatWithinTheShow) {
    TTimeLine Line;
    Line.resize(600, 30);
    Line.SetShow(8000, {0, 2000, 5000});
    Line.SetBeats({-10, 0, 500, 4000, 8000, 8500});
    const std::vector<QLine> Ticks = Line.BeatTicks();
    ASSERT_EQ(Ticks.size(), 4u) << "those before the start and after the end are left out";
    const double At[] = {0, 500, 4000, 8000};
    for (size_t I = 0; I < Ticks.size(); ++I) {
        EXPECT_EQ(Ticks[I].x1(), Line.XOf(At[I])) << At[I];
        EXPECT_EQ(Ticks[I].x2(), Ticks[I].x1());
        EXPECT_GT(Ticks[I].y1(), Line.Bar().bottom()) << "under the bar";
        EXPECT_LT(Ticks[I].y2(), Line.height());
    }
    // drawn in the beats' colour there, and nowhere between two ticks
    const QImage Drawn = Line.grab().toImage();
    const QLine Tick = Ticks[2];
    EXPECT_EQ(Drawn.pixelColor(Tick.x1(), Tick.y1()), QColor(BeatMarkColour));
    EXPECT_NE(Drawn.pixelColor((Ticks[2].x1() + Ticks[1].x1()) / 2, Tick.y1()), QColor(BeatMarkColour));
    Line.SetBeats({});
    EXPECT_TRUE(Line.BeatTicks().empty());
}

// A window whose music line is set by the test, its files measured by a stand-in that counts and says where
// it ran: each file decodes to Lengths (ms; unknown when missing), with a beat every second.
struct MusicLineTest : TWindowFixture {
    std::map<std::string, TSongBeats> Answers;  // by file name; a decodable song of unknown length otherwise
    std::mutex Lock;
    std::map<std::string, int> Measured;  // by file name
    std::set<QThread*> Threads;

    TMainForm& OpenWithMeasure() {
        TMainForm& F = Open();
        F.Strip()->Beats().SetMeasure([this](const std::string& File) {
            const std::string Name = FileNameOf(File);
            std::lock_guard<std::mutex> Guard(Lock);
            ++Measured[Name];
            Threads.insert(QThread::currentThread());
            const auto It = Answers.find(Name);
            return It != Answers.end() ? It->second : TSongBeats{true, 0, {0, 1000, 2000}};
        });
        return F;
    }
    // The music line: each song a file of its own with its caption "mm:ss" + 9 blanks + its name.
    void SetMusic(const std::vector<std::pair<std::string, std::string>>& Songs) {
        TEntryList Slides, Music;
        for (const auto& E : Form->Project().SlideList())
            Slides.push_back(std::make_unique<TSlideImageData>(*E));
        for (const auto& [Name, Length] : Songs) {
            Box.Write(QString::fromStdString(Name), "ID3");
            auto M = std::make_unique<TSlideImageData>();
            M->SlideType = TSlideType::stBackgroundMusic;
            M->SlideIndex = static_cast<int32_t>(Music.size());
            M->OriginalFile = Box.Bytes(QString::fromStdString(Name));
            M->FileCaption = Length + std::string(9, ' ') + Name;
            Music.push_back(std::move(M));
        }
        Form->Project().ReplaceEntries(std::move(Slides), std::move(Music), 0);
        Form->Strip()->Relayout();
    }
    std::vector<std::string> Starts() const {
        std::vector<std::string> Texts;
        for (size_t K = 0; K < Form->Project().MusicList().size(); ++K)
            Texts.push_back(SongStartText(Form->Strip()->SongMarks(static_cast<int>(K))).toStdString());
        return Texts;
    }
    bool Settled() {
        return WaitFor([&] { return Form->Strip()->Beats().Idle(); });
    }
};

TEST_F(MusicLineTest, EachSongShowsWhereItStartsInTheShow) {
    OpenWithMeasure();
    const std::map<std::string, std::string> Lengths{
        {"a.mp3", "03:05"}, {"b.mp3", "02:00"}, {"x.mp3", "00:00"}};
    struct TCase {
        const char* What;
        std::vector<std::string> Songs;
        int Crossfade;  // seconds
        std::vector<std::string> Starts;
    };
    const TCase Cases[] = {
        {"one song", {"a.mp3"}, 2, {"0:00.0"}},
        {"two songs end to end", {"a.mp3", "b.mp3"}, 0, {"0:00.0", "3:05.0"}},
        {"two songs crossfading", {"a.mp3", "b.mp3"}, 2, {"0:00.0", "3:03.0"}},
        {"a song of unknown length between", {"a.mp3", "x.mp3", "b.mp3"}, 0, {"0:00.0", "", "3:05.0"}},
        {"the same, crossfading", {"a.mp3", "x.mp3", "b.mp3"}, 2, {"0:00.0", "", "3:03.0"}},
        {"reordered", {"b.mp3", "a.mp3"}, 2, {"0:00.0", "1:58.0"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Form->Project().SaveMusicCrossfade(C.Crossfade);
        std::vector<std::pair<std::string, std::string>> Songs;
        for (const std::string& Name : C.Songs) Songs.emplace_back(Name, Lengths.at(Name));
        SetMusic(Songs);
        EXPECT_EQ(Starts(), C.Starts) << "at once, from the captions";
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Starts(), C.Starts) << "once measured";
        // only drawn: the captions stay as they were
        for (size_t K = 0; K < Songs.size(); ++K)
            EXPECT_EQ(Form->Project().Music(K).FileCaption,
                      Songs[K].second + std::string(9, ' ') + Songs[K].first);
    }
}

TEST_F(MusicLineTest, WhatTheWorkerMeasuredPlacesTheSongsAndTheirBeats) {
    OpenWithMeasure();
    Answers["a.mp3"] = {true, 184600, {0, 46150, 92300, 184600}};
    Answers["broken.mp3"] = {false, 0, {}};
    Form->Project().SaveMusicCrossfade(2);
    SetMusic({{"a.mp3", "03:05"}, {"broken.mp3", "01:00"}, {"b.mp3", "02:00"}});
    EXPECT_EQ(Starts(), (std::vector<std::string>{"0:00.0", "3:03.0", "4:01.0"})) << "from the captions";
    ASSERT_TRUE(Settled());
    // a plays as long as it decodes to; the song that does not decode is left out, as publishing leaves it
    EXPECT_EQ(Starts(), (std::vector<std::string>{"0:00.0", "", "3:02.6"}));
    const TSongMarks A = Form->Strip()->SongMarks(0);
    EXPECT_EQ(A.Length, 184600);
    EXPECT_EQ(A.Beats, Answers["a.mp3"].Times);
    EXPECT_TRUE(Form->Strip()->SongMarks(1).Beats.empty());

    // drawn: the start text at the right of the bar and a tick at each beat; nothing for the song left out
    TSlideStrip* Strip = Form->Strip();
    Strip->resize(900, Strip->sizeHint().height());
    const QImage Drawn = Strip->viewport()->grab().toImage();
    const TTileLayout L = TSlideImage::Layout(TSlideType::stBackgroundMusic, tiles::MusicSize);
    const auto LabelPixels = [&](int Index) {
        const QRect Start = L.Start.translated(Strip->MusicOnScreen(Index).topLeft());
        int Count = 0;
        for (int Y = Start.top(); Y <= Start.bottom(); ++Y)
            for (int X = Start.left(); X <= Start.right(); ++X)
                Count += Drawn.pixelColor(X, Y) != QColor(tiles::Silver);
        return Count;
    };
    EXPECT_GT(LabelPixels(0), 20);
    EXPECT_GT(LabelPixels(2), 20);
    EXPECT_EQ(LabelPixels(1), 0);
    const QPoint Bar = Strip->MusicOnScreen(0).topLeft();
    for (const int X : SongBeatXs(tiles::MusicSize, A))
        EXPECT_EQ(Drawn.pixelColor(Bar + QPoint(X, L.Beats.top())), QColor(BeatMarkColour)) << X;
    if (const char* Shots = std::getenv("PICTAVO_UI_SHOTS")) Drawn.save(QString(Shots) + "/music-line.png");
}

TEST_F(MusicLineTest, BeatsAreFoundOnceAFileAwayFromTheWindowAndAgainWhenItChanges) {
    OpenWithMeasure();
    SetMusic({{"a.mp3", "00:03"}, {"b.mp3", "00:04"}});
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Form->Strip()->SongMarks(1).Beats, (std::vector<double>{0, 1000, 2000})) << "shown once found";
    // painted and laid out again and again: nothing is decoded again
    for (int I = 0; I < 5; ++I) {
        Form->Strip()->viewport()->grab();
        Form->Strip()->Relayout();
    }
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Measured, (std::map<std::string, int>{{"a.mp3", 1}, {"b.mp3", 1}}));
    EXPECT_FALSE(Threads.count(QThread::currentThread())) << "never on the window's thread";

    // a file changed on disk is measured again; a song removed goes with its marks
    Answers["a.mp3"] = {true, 3000, {500, 1500}};
    Box.Write("a.mp3", "ID3 and more");
    SetMusic({{"a.mp3", "00:03"}});
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Measured["a.mp3"], 2);
    EXPECT_EQ(Form->Strip()->SongMarks(0).Beats, (std::vector<double>{500, 1500}));
    EXPECT_EQ(Form->Strip()->SongMarks(1), TSongMarks());
    SetMusic({});
    EXPECT_EQ(Form->Strip()->SongMarks(0), TSongMarks()) << "no music, no marks";
}

}  // namespace
