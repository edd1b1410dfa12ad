// Songs that crossfade in a movie carry their fades in their samples: the player plays both at once at one
// volume, and what it mixes must neither dip nor click.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundEnvelope.h"
#include "SoundFixtures.h"
#include "Stream.h"

namespace {

std::vector<int16_t> Samples(const TWaveReader& R) {
    const auto* P = reinterpret_cast<const int16_t*>(R.Data());
    return {P, P + R.DataSize / 2};
}

// RMS of the mono samples [From, From + Count).
double Rms(const std::vector<double>& S, size_t From, size_t Count) {
    double Sum = 0;
    for (size_t I = From; I < From + Count && I < S.size(); ++I) Sum += S[I] * S[I];
    return std::sqrt(Sum / double(Count));
}

}  // namespace

TEST(SoundEnvelopeTest, CrossfadingSongsMixWithoutAGap) {
    TSoundFixtures& F = TSoundFixtures::Get();
    const std::string A = F.Make("a440.wav", "sox -D -n -r 44100 -c 1 {out} synth 4 sine 440 gain -6");
    const std::string B = F.Make("b660.wav", "sox -D -n -r 44100 -c 1 {out} synth 4 sine 660 gain -6");
    // A plays 4 s fading in over its first and out over its last 2 s; B starts 2 s in, fading in.
    const auto First = ReadEnvelopedMusic(A, {2000, 2000, 4000});
    const auto Second = ReadEnvelopedMusic(B, {2000, 0, 3000});
    ASSERT_EQ(First->Format.SamplesPerSec, 44100u);
    EXPECT_EQ(First->SampleCount, 4u * 44100);
    EXPECT_EQ(Second->SampleCount, 3u * 44100) << "cut to its length";
    const std::vector<int16_t> SA = Samples(*First), SB = Samples(*Second);
    const std::vector<double> Alone(SA.begin(), SA.end());
    const size_t Window = 441;  // 10 ms
    const double Full = Rms(Alone, 2 * 44100 - Window / 2, Window);
    EXPECT_LT(Rms(Alone, 0, Window), Full / 20) << "it fades in";
    EXPECT_LT(Rms(Alone, Alone.size() - Window, Window), Full / 20) << "it fades out";
    EXPECT_NEAR(Rms(Alone, 3 * 44100 - Window / 2, Window), Full * std::sqrt(0.5), Full * 0.05)
        << "halfway through, at half its power";
    std::vector<double> Mix(5 * 44100, 0.0);
    for (size_t I = 0; I < SA.size(); ++I) Mix[I] += SA[I];
    for (size_t I = 0; I < SB.size(); ++I) Mix[2 * 44100 + I] += SB[I];
    const double Steady = Rms(Mix, 4 * 44100 + Window, 4 * Window);
    ASSERT_GT(Steady, 5000);
    for (size_t At = 2 * 44100; At < 4 * 44100; At += Window)
        EXPECT_GT(Rms(Mix, At, Window), Steady / 2) << "at " << double(At) / 44100 << " s";
}

TEST(SoundEnvelopeTest, AFileThatCannotBeDecodedIsNamed) {
    const std::string Bad = TSoundFixtures::Get().Make("notmusic.mp3", "head -c 2000 /dev/zero > {out}");
    try {
        ReadEnvelopedMusic(Bad, {1000, 1000, 5000});
        FAIL();
    } catch (const ESWFError& E) {
        EXPECT_NE(std::string(E.what()).find(Bad), std::string::npos) << E.what();
    }
}
