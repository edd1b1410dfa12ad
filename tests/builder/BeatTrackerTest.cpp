// Beats found in music made by sox: a click track and a drum loop at known tempos, speech-like music without
// a beat, and silence.
#include <gtest/gtest.h>

#include "BeatTracker.h"
#include "SoundFixtures.h"
#include "Stream.h"

namespace {

// The largest distance from a beat found to the nearest beat of the grid Period ms apart from Phase.
double LargestMiss(const std::vector<double>& Beats, double Period, double Phase) {
    double Worst = 0;
    for (const double B : Beats) {
        const double K = std::round((B - Phase) / Period);
        Worst = std::max(Worst, std::abs(B - (Phase + K * Period)));
    }
    return Worst;
}

struct TBeatCase {
    const char* Name;
    const char* Command;  // sox, writing {out}
    double Period;        // ms between beats
    double Phase;         // ms of the first beat
};

// A click of 20 ms every half second; a kick, snare and hat loop at 100 beats a minute; one at 120 with the
// hat on every half beat, whose off-beats the tracker holds on to for a while.
const TBeatCase BeatCases[] = {
    {"click120.wav",
     "sox -D -n -r 44100 -c 1 blip.wav synth 0.02 sine 1000 fade 0 0.02 0.015 pad 0 0.48 && "
     "sox -D blip.wav {out} repeat 59",
     500, 0},
    {"drums100.wav",
     "sox -D -n -r 44100 -c 1 kick.wav synth 0.15 sine 150:40 fade 0 0.15 0.12 pad 0 0.45 && "
     "sox -D -n -r 44100 -c 1 snare.wav synth 0.1 whitenoise fade 0 0.1 0.09 gain -6 pad 0 0.5 && "
     "sox -D -n -r 44100 -c 1 hat.wav synth 0.03 whitenoise highpass 6000 fade 0 0.03 0.025 gain -12 "
     "pad 0 0.27 && "
     "sox -D kick.wav snare.wav bar.wav && sox -D -m bar.wav \"|sox -D hat.wav -p repeat 3\" loop.wav && "
     "sox -D loop.wav {out} repeat 24",
     600, 0},
    {"drums120.wav",
     "sox -R -D -n -r 44100 -c 2 k.wav synth 0.25 sine 120-45 fade q 0.002 0.25 0.22 gain -2 && "
     "sox -R -D -n -r 44100 -c 2 s.wav synth 0.18 noise synth 0.18 sine mix 190 fade q 0.001 0.18 0.16 "
     "gain -6 && "
     "sox -R -D -n -r 44100 -c 2 h.wav synth 0.05 noise highpass 6000 fade q 0.001 0.05 0.045 gain -6 && "
     "sox -R -D -n -r 44100 -c 2 z.wav trim 0 2 && "
     "sox -R -D -m z.wav k.wav \"|sox -R -D k.wav -p pad 1\" \"|sox -R -D s.wav -p pad 0.5\" "
     "\"|sox -R -D s.wav -p pad 1.5\" \"|sox -R -D h.wav -p pad 0 0.2 repeat 7\" bar120.wav trim 0 2 norm -3 "
     "&& "
     "sox -R -D bar120.wav {out} repeat 14",
     500, 0},
};

}  // namespace

TEST(BeatTrackerTest, BeatsOfSteadyMusicFallOnTheirGrid) {
    for (const TBeatCase& C : BeatCases) {
        const std::string File = TSoundFixtures::Get().Make(C.Name, C.Command);
        const TBeats Found = FindBeats(File);
        std::string All;
        for (const double T : Found.Times) All += std::to_string(int(T)) + " ";
        SCOPED_TRACE(All);
        EXPECT_TRUE(Found.Steady) << C.Name;
        ASSERT_GT(Found.Times.size(), 20u) << C.Name;
        // within 10 ms, a quarter of the shortest frame a show runs at
        EXPECT_LT(LargestMiss(Found.Times, C.Period, C.Phase), 10) << C.Name;
    }
}

TEST(BeatTrackerTest, SilenceHasNoBeatAndABadFileIsNamed) {
    const std::string Silence =
        TSoundFixtures::Get().Make("silence.wav", "sox -D -n -r 44100 -c 2 {out} trim 0 20");
    EXPECT_TRUE(FindBeats(Silence).Times.empty());
    const std::string Bad = TSoundFixtures::Get().Make("bad.mp3", "head -c 3000 /dev/urandom > {out}");
    try {
        FindBeats(Bad);
        FAIL() << "no music";
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find(Bad), std::string::npos) << E.what();
    }
}
