// A video file written through FFmpeg's libraries: H.264 (yuv420p) in MP4 with its index at the front, so
// that a page can play it while it downloads, and AAC sound; frames and samples are handed in as they are
// made and go to the file at once. The file named is written only when Finish succeeds: everything is
// written beside it first, and an encoder destroyed before that removes what it wrote.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "YuvPicture.h"

struct TVideoFormat {
    int Width = 1280, Height = 720;  // even
    int FramesPerSecond = 30;
    int SampleRate = 44100;
    bool Sound = true;
};

class TVideoEncoder {
  public:
    // Raises ESWFError naming the file when it cannot be created or the codecs cannot be opened.
    TVideoEncoder(const std::string& FileName, const TVideoFormat& Format);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // The next frame, of the video's size; Changed false when it is the frame handed in before, which is
    // then not converted again.
    void AddFrame(const QImage& Frame, bool Changed = true);
    // The next frame converted already, of the video's size.
    void AddFrame(const TYuvPicture& Frame, bool Changed = true);
    // Stereo samples, interleaved, following those handed in before.
    void AddSamples(const float* Interleaved, int Frames);
    // How many stereo frames of sound the encoder takes at a time.
    int SamplesPerBlock() const;
    int64_t FramesWritten() const;
    // Ends both streams, writes the index and puts the file in place. Raises ESWFError on failure.
    void Finish();

  private:
    struct TState;
    std::unique_ptr<TState> S_;
};
