#include "ShowFitting.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ValueRanges.h"

namespace {

// The empty transition lasts no time, whatever its tile holds.
bool IsCut(const TSlideImageData& Transition) {
    return LowerCase(Transition.FileName).find("no transition.bmp") != std::string::npos;
}

// Every photo within the range the property editor allows, else the problem.
TTimingResult Checked(std::vector<int32_t> PhotoMs, const char* TooShort, const char* TooLong) {
    for (const int32_t Ms : PhotoMs) {
        if (Ms < valueranges::Duration.Min * 1000) return {{}, TooShort};
        if (Ms > valueranges::Duration.Max * 1000) return {{}, TooLong};
    }
    return {std::move(PhotoMs), ""};
}

}  // namespace

TShowTiming TShowTiming::Of(const TEntryList& Strip) {
    TShowTiming Show;
    for (size_t I = 0; I < Strip.size(); ++I) {
        const TSlideImageData& E = *Strip[I];
        if (!E.IsPhoto()) continue;
        int32_t Transition = 0;
        if (!Show.PhotoMs.empty() && I > 0 && Strip[I - 1]->IsTransition() && !IsCut(*Strip[I - 1]))
            Transition = std::max(0, Strip[I - 1]->Milliseconds());
        Show.PhotoMs.push_back(E.Milliseconds());
        Show.TransitionMs.push_back(Transition);
    }
    return Show;
}

int64_t TShowTiming::Length() const {
    return std::accumulate(PhotoMs.begin(), PhotoMs.end(), int64_t{0}) +
           std::accumulate(TransitionMs.begin(), TransitionMs.end(), int64_t{0});
}

std::vector<int64_t> PhotoStarts(const TShowTiming& Show) {
    std::vector<int64_t> Starts;
    int64_t T = 0;
    for (size_t K = 0; K < Show.PhotoMs.size(); ++K) {
        Starts.push_back(T);
        T += Show.TransitionMs[K] + Show.PhotoMs[K];
    }
    Starts.push_back(T);
    return Starts;
}

TTimingResult FitToLength(const TShowTiming& Show, int64_t Length) {
    const int64_t Photos = std::accumulate(Show.PhotoMs.begin(), Show.PhotoMs.end(), int64_t{0});
    const int64_t Available = Length - (Show.Length() - Photos);
    if (Show.PhotoMs.empty() || Photos <= 0 || Available <= 0) return {{}, fittext::MusicTooShort};
    // Each photo ends where its share of the time so far ends, rounded: the rounding never adds up.
    std::vector<int32_t> Fitted;
    int64_t Before = 0, Placed = 0;
    for (const int32_t Ms : Show.PhotoMs) {
        Before += Ms;
        const auto End =
            static_cast<int64_t>(std::llround(double(Before) * double(Available) / double(Photos)));
        Fitted.push_back(static_cast<int32_t>(std::clamp<int64_t>(End - Placed, 0, INT32_MAX)));
        Placed = End;
    }
    return Checked(std::move(Fitted), fittext::MusicTooShort, fittext::MusicTooLong);
}

TTimingResult TimeToBeats(const TShowTiming& Show, const std::vector<double>& Beats, int Every) {
    if (Beats.empty() || Every < 1) return {{}, fittext::NoBeat};
    const size_t Count = Show.PhotoMs.size();
    // Beat I, past the last one found at the pace of the last few.
    const size_t Known = Beats.size();
    const size_t Paced = std::min<size_t>(8, Known - 1);
    const double Pace = Paced > 0 ? (Beats[Known - 1] - Beats[Known - 1 - Paced]) / double(Paced) : 500.0;
    const auto Beat = [&](size_t I) {
        return I < Known ? Beats[I] : Beats[Known - 1] + Pace * double(I - (Known - 1));
    };
    // Photo k is whole from beat Every x k (the first from the start) until the next one's transition.
    std::vector<int64_t> Whole;
    for (size_t K = 0; K <= Count; ++K) Whole.push_back(K == 0 ? 0 : std::llround(Beat(size_t(Every) * K)));
    // A photo a beat's jitter short of the shortest time gets that time; the next one starts from where the
    // show then stands, so nothing adds up.
    constexpr int64_t Jitter = 50;
    const int64_t Shortest = valueranges::Duration.Min * 1000;
    std::vector<int32_t> Timed;
    int64_t Now = 0;
    for (size_t K = 0; K < Count; ++K) {
        const int64_t Next = K + 1 < Count ? Whole[K + 1] - Show.TransitionMs[K + 1] : Whole[K + 1];
        int64_t Ms = Next - Now;
        if (Ms < Shortest && Ms >= Shortest - Jitter) Ms = Shortest;
        Timed.push_back(static_cast<int32_t>(std::clamp<int64_t>(Ms, INT32_MIN, INT32_MAX)));
        Now += Ms + (K + 1 < Count ? Show.TransitionMs[K + 1] : 0);
    }
    return Checked(std::move(Timed), fittext::BeatsTooFast, fittext::BeatsTooSlow);
}
