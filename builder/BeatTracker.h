// The beats of a music file, found with aubio: the beat tracker's beats, each moved onto the note that
// sounds there, when the music has a steady beat; else a pace of about two changes a second drawn from the
// music's onsets (speech, a slow piano piece); else none (silence).
#pragma once

#include <string>
#include <vector>

struct TBeats {
    std::vector<double> Times;  // ms from the music's start, ascending
    bool Steady = false;        // from the beat tracker; false when drawn from the onsets
};

// Raises ESWFError naming the file when it cannot be decoded.
TBeats FindBeats(const std::string& FileName);
