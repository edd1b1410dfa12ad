// The show's music for a video: each play of a music file decoded with FFmpeg's libraries, placed at the time
// the player starts it, cut where the player stops it, mixed with the others and faded out at the video's
// end. Samples are made as the encoder asks for them, a block at a time, so memory stays the same however
// long the show is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MusicDecoder.h"

class TMusicMixer {
  public:
    struct TPlacement {
        std::string File;
        int64_t At = 0;      // the first sample in the video
        int64_t Length = 0;  // how many samples play at most
        // Samples of fading in from At and out to At + Length, for songs that crossfade.
        int64_t FadeIn = 0, FadeOut = 0;
    };
    // Total: the video's length in samples; the last FadeSamples fade out to silence.
    TMusicMixer(std::vector<TPlacement> Placements, int SampleRate, int64_t Total, int64_t FadeSamples);
    ~TMusicMixer();

    // The next Frames stereo frames of the mix, interleaved, from where the last call ended.
    void Mix(float* Out, int Frames);
    int64_t Position() const { return Position_; }

  private:
    struct TPlaying {
        const TPlacement* Placement;
        std::unique_ptr<TMusicDecoder> Decoder;
        int64_t Done = 0;  // samples of the placement played
    };
    std::vector<TPlacement> Placements_;  // in the order they start
    size_t Next_ = 0;
    std::vector<TPlaying> Playing_;
    std::vector<float> Buffer_;
    int Rate_;
    int64_t Total_, Fade_, Position_ = 0;
};
