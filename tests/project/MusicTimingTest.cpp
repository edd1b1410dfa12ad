// Shows timed to their music: exact photo times kept in the project file, the show fitted to its songs,
// photos changing on the beat of a click track, and the cases where the times must be kept.
#include <gtest/gtest.h>

#include "../CommaLocale.h"
#include "MusicPlan.h"
#include "MusicTiming.h"
#include "ProjectFakes.h"
#include "ShowFitting.h"

using namespace projecttest;

namespace {

struct MusicTimingTest : TProjectFixture {
    // A WAV made by sox without dither; "{out}" stands for its path.
    std::string Sox(const std::string& Name, const std::string& Args) {
        const std::string Path = Temp / Name;
        const std::string Command = "sox -D " + Args + " 2>/dev/null";
        std::string C = Command;
        for (size_t At; (At = C.find("{out}")) != std::string::npos;) C.replace(At, 5, "'" + Path + "'");
        EXPECT_EQ(std::system(("cd '" + Temp.Folder() + "' && " + C).c_str()), 0) << C;
        return Path;
    }
    std::string Tone(const std::string& Name, double Seconds) {
        Window.Lengths[Name] = "00:" + std::string(Seconds < 10 ? "0" : "") + std::to_string(int(Seconds));
        return Sox(Name, "-n -r 44100 -c 2 {out} synth " + std::to_string(Seconds) + " sine 440 gain -6");
    }
    // Photos, each joined to the one before by a transition of Transition seconds.
    void Photos(int Count, int32_t Transition) {
        MakeProject();
        for (int I = 0; I < Count; ++I) Add("p" + std::to_string(I) + ".jpg", "Fade in", Transition);
    }
    void Crossfade(const char* Seconds) {
        std::ofstream(SettingsFile) << "[Options]\nMusicCrossfade=" << Seconds << "\n";
    }
    std::vector<int32_t> PhotoTimes() const { return TShowTiming::Of(Project->SlideList()).PhotoMs; }
};

}  // namespace

TEST_F(MusicTimingTest, ExactTimesTravelInTheProjectFileAndWholeSecondsAloneAsBefore) {
    Photos(3, 2);
    Project->SetPhotoTimes({2500, 3000, 1234});
    const std::string File = Temp / "show.pvs";
    Window.FileNameToChoose = File;
    ASSERT_TRUE(Project->SaveProject());
    const TIniFile Saved(File);
    EXPECT_EQ(Saved.ReadString("Slide0", "Duration", ""), "3");
    EXPECT_EQ(Saved.ReadString("Slide0", "DurationMs", ""), "2500");
    EXPECT_FALSE(Saved.ValueExists("Slide2", "DurationMs"))
        << "a whole number of seconds is written as before";
    EXPECT_EQ(Saved.ReadString("Slide4", "Duration", ""), "1");
    EXPECT_EQ(Saved.ReadString("Slide4", "DurationMs", ""), "1234");

    // An exact time whose seconds were changed by an older program gives way to those seconds.
    TIniFile Edited(File);
    Edited.WriteInteger("Slide4", "Duration", 5);
    Edited.SaveToFile(File);
    MakeProject();
    ASSERT_TRUE(Project->LoadProject(File));
    EXPECT_EQ(PhotoTimes(), (std::vector<int32_t>{2500, 3000, 5000}));
}

TEST_F(MusicTimingTest, FitEndsTheShowWithTheMusicKeepingTheirProportions) {
    struct TCase {
        const char* Crossfade;  // nullptr: the key is absent, the songs follow end to end
        std::vector<double> Songs;
        int64_t End;
    };
    const TCase Cases[] = {
        {nullptr, {30}, 30000},
        {nullptr, {20, 14}, 34000},
        {"2", {20, 14}, 32000},  // the second song starts 2 s before the first ends
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Crossfade ? C.Crossfade : "no crossfade");
        if (C.Crossfade)
            Crossfade(C.Crossfade);
        else
            std::filesystem::remove(SettingsFile);
        Photos(7, 2);
        Project->SetPhotoTimes({2000, 4000, 2000, 2000, 2000, 2000, 2000});
        for (size_t I = 0; I < C.Songs.size(); ++I)
            Project->AddMusic(Tone("song" + std::to_string(I) + ".wav", C.Songs[I]));
        const TMusicTimingResult R = FitShowToMusic(*Project);
        ASSERT_TRUE(R.Done) << R.Message;
        const TShowTiming Show = TShowTiming::Of(Project->SlideList());
        EXPECT_EQ(Show.Length(), C.End);
        EXPECT_NEAR(Show.PhotoMs[1], 2.0 * Show.PhotoMs[0], 1) << "the second photo stays twice as long";
        EXPECT_TRUE(Project->Modified());
    }
}

// The crossfade's seconds are read alike in the window, which runs in the user's locale, and anywhere else.
TEST_F(MusicTimingTest, CrossfadeSecondsReadWhateverTheLocale) {
    const std::pair<const char*, int32_t> Cases[] = {
        {"2.5", 2500}, {"0", 0},      {"4", 4000}, {"2,5", 2000},
        {"", 2000},    {"12", 10000}, {"-1", 0},   {"inf", 2000},
    };
    const TCommaLocale German;
    if (!German.Problem().empty()) GTEST_SKIP() << German.Problem();
    for (const auto& [Text, Ms] : Cases) {
        Crossfade(Text);
        EXPECT_EQ(ReadMusicCrossfade(TIniFile(SettingsFile)), Ms) << '"' << Text << '"';
    }
}

TEST_F(MusicTimingTest, TimesAreKeptWhenTheMusicCannotCarryTheShow) {
    struct TCase {
        const char* Name;
        double Song;  // seconds; 0: no music
        const char* Message;
    };
    const TCase Cases[] = {
        {"no music", 0, fittext::NoMusic},
        {"one photo would get under 1 s", 10, fittext::MusicTooShort},
        {"one photo would get over 10 s", 120, fittext::MusicTooLong},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Photos(5, 2);
        if (C.Song > 0) Project->AddMusic(Tone("song.wav", C.Song));
        const std::vector<int32_t> Before = PhotoTimes();
        const TMusicTimingResult R = FitShowToMusic(*Project);
        EXPECT_FALSE(R.Done);
        EXPECT_EQ(R.Message, C.Message);
        EXPECT_EQ(PhotoTimes(), Before);
    }
}

TEST_F(MusicTimingTest, PhotosAppearOnEveryFourthBeatOfAClickTrack) {
    Photos(8, 1);
    Window.Lengths["click.wav"] = "00:40";
    Project->AddMusic(Sox("click.wav",
                          "-n -r 44100 -c 1 blip.wav synth 0.02 sine 1000 fade 0 0.02 0.015 pad 0 0.48 && "
                          "sox -D blip.wav {out} repeat 79"));
    const TMusicTimingResult R = TimeShowToBeats(*Project, 4);
    ASSERT_TRUE(R.Done) << R.Message;
    const TShowTiming Show = TShowTiming::Of(Project->SlideList());
    const std::vector<int64_t> Starts = PhotoStarts(Show);
    for (size_t K = 1; K < Show.PhotoMs.size(); ++K) {
        // the photo is whole when its transition ends: on beat 4k, every 2 s
        const int64_t Whole = Starts[K] + Show.TransitionMs[K];
        EXPECT_NEAR(double(Whole), 2000.0 * double(K), 10) << "photo " << K;
    }
}

TEST_F(MusicTimingTest, SilenceHasNoBeatAndASongThatCannotBeDecodedIsNamed) {
    Photos(4, 1);
    Window.Lengths["silence.wav"] = "00:20";
    Project->AddMusic(Sox("silence.wav", "-n -r 44100 -c 2 {out} trim 0 20"));
    const std::vector<int32_t> Before = PhotoTimes();
    TMusicTimingResult R = TimeShowToBeats(*Project, 4);
    EXPECT_FALSE(R.Done);
    EXPECT_EQ(R.Message, fittext::NoBeat);
    EXPECT_EQ(PhotoTimes(), Before);

    const std::string Broken = Temp / "broken.mp3";
    WriteFile(Broken, std::string(4000, 'x'));
    Window.Lengths["broken.mp3"] = "00:30";
    Project->AddMusic(Broken);
    R = FitShowToMusic(*Project);
    ASSERT_EQ(R.Skipped.size(), 1u);
    EXPECT_NE(R.Skipped[0].find(Broken), std::string::npos) << R.Skipped[0];
    EXPECT_TRUE(R.Done) << "fitted to the song that can be played: " << R.Message;
    EXPECT_EQ(TShowTiming::Of(Project->SlideList()).Length(), 20000);
}
