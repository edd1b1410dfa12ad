// The commands that time a project's show to its music line: "Fit Show to Music" and "Time Slides to the
// Beat", for the window and the command line alike. Each measures the music, works out the photos' times
// and sets them, or keeps the times and says why.
#pragma once

#include <string>
#include <vector>

#include "MusicPlan.h"
#include "Project.h"

struct TMusicTimingResult {
    bool Done = false;
    std::string Message;  // why the times were kept
    // Songs that cannot be decoded, each named with its reason; they are left out.
    std::vector<std::string> Skipped;
};

// Each song of a music line measured; one that cannot be decoded gets no length and is named in Skipped.
std::vector<TMusicSong> MeasureSongs(const TEntryList& Music, std::vector<std::string>* Skipped = nullptr);

// The music line as it plays in the show, with the songs that cannot be decoded left out and named in
// Skipped.
std::vector<TMusicPlay> PlanProjectMusic(const TProject& Project,
                                         std::vector<std::string>* Skipped = nullptr);

TMusicTimingResult FitShowToMusic(TProject& Project);
// Every: a photo each 2, 4 or 8 beats.
TMusicTimingResult TimeShowToBeats(TProject& Project, int Every);

// The beats of the whole music line in show time (ms), as TimeShowToBeats uses them.
std::vector<double> ShowBeats(const TProject& Project, std::vector<std::string>* Skipped = nullptr);
// The beats of the plays in show time (ms), rising: each play's song's beats (SongBeats[Play.Song], ms from
// the song's start, rising; none when the index is beyond it) from the play's start, until the middle of its
// crossfade into the next play.
std::vector<double> BeatsInShow(const std::vector<TMusicPlay>& Plays,
                                const std::vector<std::vector<double>>& SongBeats);
