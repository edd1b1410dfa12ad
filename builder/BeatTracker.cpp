#include "BeatTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "MusicDecoder.h"

namespace {

constexpr int Rate = 44100, Window = 1024, Hop = 256;
// A note this close to a beat is where the beat sounds.
constexpr double SnapMs = 50;
// Without a steady beat: one mark about every half second, on a note when one is near.
constexpr double OnsetPaceMs = 500;

struct TAubio {
    aubio_tempo_t* Tempo = new_aubio_tempo("default", Window, Hop, Rate);
    aubio_onset_t* Onset = new_aubio_onset("default", Window, Hop, Rate);
    fvec_t* In = new_fvec(Hop);
    fvec_t* Out = new_fvec(1);
    fvec_t* OnsetOut = new_fvec(1);
    ~TAubio() {
        if (Tempo) del_aubio_tempo(Tempo);
        if (Onset) del_aubio_onset(Onset);
        if (In) del_fvec(In);
        if (Out) del_fvec(Out);
        if (OnsetOut) del_fvec(OnsetOut);
    }
};

double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
    return Values[Values.size() / 2];
}

// Beats a steady pace apart: the gaps keep within a tenth of their median.
bool IsSteady(const std::vector<double>& Beats) {
    if (Beats.size() < 4) return false;
    std::vector<double> Gaps;
    for (size_t I = 1; I < Beats.size(); ++I) Gaps.push_back(Beats[I] - Beats[I - 1]);
    const double Typical = Median(Gaps);
    if (Typical <= 0) return false;
    std::vector<double> Off;
    for (const double G : Gaps) Off.push_back(std::abs(G - Typical));
    return Median(Off) < Typical / 10;
}

double Nearest(const std::vector<double>& Sorted, double T) {
    const auto It = std::lower_bound(Sorted.begin(), Sorted.end(), T);
    double Best = It != Sorted.end() ? *It : INFINITY;
    if (It != Sorted.begin() && T - *(It - 1) < std::abs(Best - T)) Best = *(It - 1);
    return Best;
}

// How hard the music is struck about T (ms): the largest rise of its energy from one hop to the next within
// a few hops of T. Energy holds the mean square of each hop.
double Strike(const std::vector<double>& Energy, double T) {
    constexpr double HopMs = 1000.0 * Hop / Rate;
    const auto At = static_cast<long>(std::lround(T / HopMs));
    double Most = 0;
    for (long H = std::max(1L, At - 4); H <= At + 4 && H < static_cast<long>(Energy.size()); ++H)
        Most = std::max(Most, Energy[size_t(H)] - Energy[size_t(H) - 1]);
    return Most;
}

// The tracker now and then holds on to the off-beats for a while (a hi-hat between the drums) and comes
// back later: the beats then jump by half a beat. Each run of beats a whole number of beats apart whose
// places half a beat on are struck clearly harder moves there, so that all lie on the one grid of the beat.
std::vector<double> OnTheBeat(std::vector<double> Beats, const std::vector<double>& Energy) {
    if (Beats.size() < 2) return Beats;
    std::vector<double> Gaps;
    for (size_t I = 1; I < Beats.size(); ++I) Gaps.push_back(Beats[I] - Beats[I - 1]);
    const double Period = Median(Gaps);
    size_t First = 0;
    for (size_t I = 1; I <= Beats.size(); ++I) {
        const bool Jump = I < Beats.size() && [&] {
            const double Turns = Gaps[I - 1] / Period - std::floor(Gaps[I - 1] / Period);
            return Turns > 0.3 && Turns < 0.7;
        }();
        if (I < Beats.size() && !Jump) continue;
        double On = 0, Off = 0;
        for (size_t K = First; K < I; ++K) {
            On += Strike(Energy, Beats[K]);
            Off += Strike(Energy, Beats[K] + Period / 2);
        }
        if (Off > 1.5 * On)
            for (size_t K = First; K < I; ++K) Beats[K] += Period / 2;
        First = I;
    }
    return Beats;
}

// The tracker's beats on one grid: those it gave before it had locked on (no gap to a neighbour a whole
// number of beats long) dropped, the beats it missed put back, and the grid drawn back to the start.
std::vector<double> Regular(const std::vector<double>& Beats) {
    std::vector<double> Gaps;
    for (size_t I = 1; I < Beats.size(); ++I) Gaps.push_back(Beats[I] - Beats[I - 1]);
    const double Period = Median(Gaps);
    const auto Whole = [&](double Gap) {
        const double K = std::round(Gap / Period);
        return K >= 1 && std::abs(Gap - K * Period) <= Period * 0.12;
    };
    std::vector<double> Kept;
    for (size_t I = 0; I < Beats.size(); ++I)
        if ((I > 0 && Whole(Gaps[I - 1])) || (I < Gaps.size() && Whole(Gaps[I]))) Kept.push_back(Beats[I]);
    if (Kept.empty()) return Beats;
    std::vector<double> Grid;
    for (double T = Kept.front() - Period; T >= 0; T -= Period) Grid.insert(Grid.begin(), T);
    for (size_t I = 0; I < Kept.size(); ++I) {
        if (I > 0) {
            const double Gap = Kept[I] - Kept[I - 1];
            const auto Missing = static_cast<int>(std::round(Gap / Period)) - 1;
            if (Whole(Gap))
                for (int K = 1; K <= Missing; ++K) Grid.push_back(Kept[I - 1] + Gap * K / (Missing + 1));
        }
        Grid.push_back(Kept[I]);
    }
    return Grid;
}

}  // namespace

TBeats FindBeats(const std::string& FileName) {
    TMusicDecoder Decoder(FileName, Rate);
    TAubio A;
    std::vector<float> Stereo(2 * Hop);
    std::vector<double> Beats, Onsets, Energy;
    for (int Got; (Got = Decoder.Read(Stereo.data(), Hop)) > 0;) {
        double Sum = 0;
        for (int I = 0; I < Hop; ++I) {
            A.In->data[I] = I < Got ? 0.5f * (Stereo[2 * I] + Stereo[2 * I + 1]) : 0.0f;
            Sum += double(A.In->data[I]) * A.In->data[I];
        }
        Energy.push_back(Sum / Hop);
        aubio_tempo_do(A.Tempo, A.In, A.Out);
        if (A.Out->data[0] != 0) Beats.push_back(aubio_tempo_get_last_ms(A.Tempo));
        aubio_onset_do(A.Onset, A.In, A.OnsetOut);
        if (A.OnsetOut->data[0] != 0) Onsets.push_back(aubio_onset_get_last_ms(A.Onset));
        if (Got < Hop) break;
    }
    TBeats Result;
    if (IsSteady(Beats)) {
        Result.Steady = true;
        for (const double B : Regular(OnTheBeat(Beats, Energy))) {
            const double Note = Nearest(Onsets, B);
            Result.Times.push_back(std::abs(Note - B) <= SnapMs ? Note : B);
        }
    } else if (Onsets.size() >= 2) {
        for (double T = Onsets.front(); T <= Onsets.back() + OnsetPaceMs / 2; T += OnsetPaceMs) {
            const double Note = Nearest(Onsets, T);
            if (std::abs(Note - T) <= OnsetPaceMs / 2) T = Note;
            Result.Times.push_back(T);
        }
    }
    std::sort(Result.Times.begin(), Result.Times.end());
    Result.Times.erase(std::unique(Result.Times.begin(), Result.Times.end()), Result.Times.end());
    return Result;
}
