// A show as a video file: the video's format checked, each frame drawn by the renderer at its show time (on
// worker threads, a few frames ahead) and handed to the encoder in turn with the mixed music of that stretch
// of time, the progress reported with the frame count, and the file put in place only when it is whole.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "VideoEncoder.h"

// The video's size and frame rate as asked; Notes gets what was changed (odd sides made even). Raises
// ESWFError with a message for the user when they cannot be used.
TVideoFormat CheckVideoFormat(int Width, int Height, int FramesPerSecond, std::vector<std::string>& Notes);

inline constexpr int MinVideoSide = 16, MaxVideoSide = 4096, MaxVideoFramesPerSecond = 120;
inline constexpr int64_t MaxVideoPixels = 4096 * 2304;

// Raised when the progress callback asks to stop; nothing is left behind.
struct EVideoCancelled : std::runtime_error {
    EVideoCancelled() : std::runtime_error("The video was not made: cancelled") {}
};

// Seconds of fading out at the end of the video's sound.
inline constexpr double MusicFadeSeconds = 2;

struct TVideoShow {
    const TShowTimeline& Timeline;
    TSlideArtwork& Artwork;
    QColor Background;
    std::vector<std::string> SoundFiles;  // by the number of each sound's export name
    // How long one round of the show lasts (ms); below 0, until the timeline's end.
    double Length = -1;
    // The threads that draw the frames; below 1, one for each processor.
    int Workers = 0;
    // ms of fading the sound out at the video's end; 0 leaves it as the plays have it.
    double MusicFade = MusicFadeSeconds * 1000;
};

// Done and total frames; false stops the export.
using TVideoProgress = std::function<bool(int64_t Frame, int64_t Frames)>;

struct TVideoResult {
    int64_t Frames = 0;
    double Seconds = 0;
    std::vector<std::string> Warnings;  // music left out, pictures that could not be read
};

// Frames, pictures and the encoder's buffers are megabytes each and come and go with the slides: from now on,
// freed, they go back to the system at once instead of staying with the process in the heaps of the threads
// that freed them, so that making a video holds what it draws at the time and no more; what was freed before
// goes back now. Called before a video's show is prepared (its photos' copies come and go too) and when its
// export begins.
void KeepMemoryFlat();

// Writes the video of Show into FileName. Raises ESWFError (or EVideoCancelled) with no file made.
TVideoResult ExportVideo(const TVideoShow& Show, const TVideoFormat& Format, const std::string& FileName,
                         const TVideoProgress& Progress = {});
