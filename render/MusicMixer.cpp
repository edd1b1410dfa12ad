/*
 * Mixes the show's music into stereo blocks of interleaved floats, one block per call to Mix. The
 * placements are sorted by start, so Next_ only moves forward. Each call opens a decoder for every
 * placement that begins before the block's end, skipping into any that began earlier. It then
 * reads each play's part of the block into Buffer_, applies its fades and adds it into Out.
 * Finished plays are dropped, then the video's end fade and a clamp are applied. Position_ carries
 * over between calls, so blocks must be asked for in order.
 */
#include "MusicMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Stream.h"

TMusicMixer::TMusicMixer(std::vector<TPlacement> Placements, int SampleRate, int64_t Total,
                         int64_t FadeSamples)
    : Placements_(std::move(Placements)),
      Rate_(SampleRate),
      Total_(Total),
      Fade_(std::max<int64_t>(0, FadeSamples)) {
    // Mix stops at the first placement at or after a block's end, so the order by At is required;
    // stable, so placements that start together keep their given order.
    std::stable_sort(Placements_.begin(), Placements_.end(),
                     [](const TPlacement& A, const TPlacement& B) { return A.At < B.At; });
}

TMusicMixer::~TMusicMixer() = default;

void TMusicMixer::Mix(float* Out, int Frames) {
    // Two floats a frame (left, right), silent at first so each play adds into it.
    std::fill(Out, Out + 2 * static_cast<size_t>(Frames), 0.0f);
    const int64_t From = Position_, To = Position_ + Frames;
    // Plays that begin in this block start now; one that began before is joined where it stands.
    while (Next_ < Placements_.size() && Placements_[Next_].At < To) {
        const TPlacement& P = Placements_[Next_++];
        // A placement wholly before the block (At 0, Length 100, From 200) or an empty one is
        // passed over for good, since Next_ has moved past it.
        if (P.At + P.Length <= From || P.Length <= 0) continue;
        TPlaying Play{&P, nullptr, 0};
        try {
            Play.Decoder = std::make_unique<TMusicDecoder>(P.File, Rate_);
        } catch (const ESWFError&) {
            continue;  // checked before the export began; a file changed since then stays silent
        }
        // Joining late: a placement at 1000 met by a block from 1500 skips its first 500 samples,
        // so it plays where it stands.
        if (P.At < From) {
            Play.Done = From - P.At;
            Play.Decoder->Skip(Play.Done);
        }
        Playing_.push_back(std::move(Play));
    }
    Buffer_.resize(2 * static_cast<size_t>(Frames));
    for (TPlaying& Play : Playing_) {
        const TPlacement& P = *Play.Placement;
        // At 1000 with Length 300 and a block 1200..1712: Begin 1200 (Done 200), End 1300, so 100
        // frames are read.
        const int64_t Begin = std::max(From, P.At + Play.Done);
        const int64_t End = std::min(To, P.At + P.Length);
        if (End <= Begin) continue;
        const int Got = Play.Decoder->Read(Buffer_.data(), static_cast<int>(End - Begin));
        float* Into = Out + 2 * (Begin - From);
        if (P.FadeIn > 0 || P.FadeOut > 0) {
            // Equal-power ramps, so that two songs crossfading keep the level of one.
            for (int I = 0; I < Got; ++I) {
                const int64_t S = Begin + I;
                double Gain = 1;
                // Halfway through a fade-in the gain is sin(pi/4), about 0.707, and 0.707² +
                // 0.707² = 1 with the partner's fade-out; where both fades apply, the smaller gain
                // wins.
                if (P.FadeIn > 0 && S - P.At < P.FadeIn)
                    Gain = std::sin(M_PI / 2 * double(S - P.At) / double(P.FadeIn));
                if (P.FadeOut > 0 && P.At + P.Length - S < P.FadeOut)
                    Gain =
                        std::min(Gain, std::sin(M_PI / 2 * double(P.At + P.Length - S) / double(P.FadeOut)));
                Buffer_[2 * size_t(I)] *= static_cast<float>(Gain);
                Buffer_[2 * size_t(I) + 1] *= static_cast<float>(Gain);
            }
        }
        for (int I = 0; I < 2 * Got; ++I) Into[I] += Buffer_[static_cast<size_t>(I)];
        Play.Done += Got;
        // A short read ends the play, so it is dropped below.
        if (Got < End - Begin) Play.Done = P.Length;  // the file is over
    }
    std::erase_if(Playing_, [](const TPlaying& P) { return P.Done >= P.Placement->Length; });
    for (int64_t I = 0; I < Frames; ++I) {
        const int64_t S = From + I;
        // Linear end fade: with Total 1000 and Fade 100, sample 950 gets 0.5; samples past Total
        // get 0.
        const float Gain =
            Fade_ > 0 && S >= Total_ - Fade_
                ? static_cast<float>(std::max<int64_t>(0, Total_ - S)) / static_cast<float>(Fade_)
                : 1.0f;
        for (int C = 0; C < 2; ++C) {
            float& V = Out[2 * I + C];
            V = std::clamp(V * Gain, -1.0f, 1.0f);
        }
    }
    Position_ = To;
}
