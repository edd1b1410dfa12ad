/*
 * Plans the project's music by decoding each song. From that plan it either stretches the slides'
 * times to end with the music or sets them to its beats. Songs that fail go into a list of
 * messages that each result carries back.
 */
#include "MusicTiming.h"

#include <cmath>

#include "BeatTracker.h"
#include "MovieMusic.h"
#include "ShowFitting.h"
#include "Stream.h"

namespace {

std::string Named(const std::string& File, const std::string& Reason) {
    return "The music below cannot be decoded and is left out: " + Reason + "\r\n" + File;
}

// Slide times are set only when the timing is done; otherwise the timing's problem is returned and
// the slides are not touched.
TMusicTimingResult Apply(TProject& Project, const TTimingResult& Timing, std::vector<std::string> Skipped) {
    if (!Timing.Done()) return {false, Timing.Problem, std::move(Skipped)};
    Project.SetPhotoTimes(Timing.PhotoMs);
    return {true, "", std::move(Skipped)};
}

}  // namespace

std::vector<TMusicPlay> PlanProjectMusic(const TProject& Project, std::vector<std::string>* Skipped) {
    return PlanMusic(MeasureSongs(Project.MusicList(), Skipped), ReadMusicCrossfade(Project.OptionsSource()));
}

std::vector<TMusicSong> MeasureSongs(const TEntryList& Line, std::vector<std::string>* Skipped) {
    std::vector<TMusicSong> Songs;
    for (const auto& Music : Line) {
        TMusicSong Song;
        std::string Problem;
        const double Seconds = MusicSeconds(Music->OriginalFile, &Problem);
        // A song that does not decode keeps Listed at 0 and gets no play. A decoded song whose
        // caption gives no length is also left out, without a message.
        if (Seconds > 0) {
            Song.Listed = ParseMusicLength(MusicLengthOfCaption(Music->FileCaption));
            Song.Exact = static_cast<int32_t>(std::lround(std::min(Seconds * 1000, 2e9)));
        } else if (Skipped) {
            Skipped->push_back(Named(Music->OriginalFile, Problem));
        }
        Songs.push_back(Song);
    }
    return Songs;
}

TMusicTimingResult FitShowToMusic(TProject& Project) {
    std::vector<std::string> Skipped;
    const std::vector<TMusicPlay> Plays = PlanProjectMusic(Project, &Skipped);
    if (Plays.empty()) return {false, fittext::NoMusic, std::move(Skipped)};
    return Apply(Project, FitToLength(TShowTiming::Of(Project.SlideList()), MusicEnd(Plays)),
                 std::move(Skipped));
}

std::vector<double> BeatsInShow(const std::vector<TMusicPlay>& Plays,
                                const std::vector<std::vector<double>>& SongBeats) {
    std::vector<double> Beats;
    for (size_t I = 0; I < Plays.size(); ++I) {
        const TMusicPlay& P = Plays[I];
        if (P.Song >= SongBeats.size()) continue;
        // Each song's beats until the middle of its crossfade into the next one.
        const double Until = I + 1 < Plays.size() ? double(Plays[I + 1].Start) + Plays[I + 1].FadeIn / 2.0
                                                  : double(P.Start + P.Length);
        // From keeps the list rising: each beat must come at least 1 ms after the last one kept.
        const double From = Beats.empty() ? 0 : Beats.back() + 1;
        for (const double T : SongBeats[P.Song]) {
            const double At = double(P.Start) + T;
            // T <= P.Length drops beats past the point where the play is cut.
            if (At >= From && At < Until && T <= P.Length) Beats.push_back(At);
        }
    }
    return Beats;
}

std::vector<double> ShowBeats(const TProject& Project, std::vector<std::string>* Skipped) {
    const std::vector<TMusicPlay> Plays = PlanProjectMusic(Project, Skipped);
    std::vector<std::vector<double>> SongBeats(Project.MusicList().size());
    for (const TMusicPlay& P : Plays) {
        // Only songs with a play are searched; a song whose beats cannot be found adds its message
        // and contributes no beats.
        try {
            SongBeats[P.Song] = FindBeats(Project.MusicList()[P.Song]->OriginalFile).Times;
        } catch (const ESWFError& E) {
            if (Skipped) Skipped->push_back(E.what());
        }
    }
    return BeatsInShow(Plays, SongBeats);
}

TMusicTimingResult TimeShowToBeats(TProject& Project, int Every) {
    std::vector<std::string> Skipped;
    // The music is planned once without messages to check that there is any, then planned again
    // inside ShowBeats.
    if (PlanProjectMusic(Project).empty()) return {false, fittext::NoMusic, {}};
    const std::vector<double> Beats = ShowBeats(Project, &Skipped);
    return Apply(Project, TimeToBeats(TShowTiming::Of(Project.SlideList()), Beats, Every),
                 std::move(Skipped));
}
