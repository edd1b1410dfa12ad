// One music file decoded with FFmpeg's libraries, from its start, as 32-bit float samples at a chosen rate
// and channel count (mixed down or up, resampled). Both the movie's sounds and the video's music read files
// so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TMusicDecoder {
  public:
    // Opens the file and finds its sound; Start must follow before reading. Raises ESWFError naming the file
    // when it cannot be opened or holds no sound.
    explicit TMusicDecoder(const std::string& FileName);
    // Opened and started at SampleRate in stereo.
    TMusicDecoder(const std::string& FileName, int SampleRate);
    ~TMusicDecoder();
    TMusicDecoder(const TMusicDecoder&) = delete;
    TMusicDecoder& operator=(const TMusicDecoder&) = delete;

    // What the file holds.
    int SourceRate() const;
    int SourceChannels() const;
    // Converts to SampleRate and Channels from here on; raises ESWFError naming the file when its sound
    // cannot be converted or its first sound cannot be decoded.
    void Start(int SampleRate, int Channels);
    int Channels() const;

    // Up to Frames frames into Out (interleaved); fewer at the end, 0 once the file is over. Out may be null
    // to pass over them.
    int Read(float* Out, int Frames);
    // Passes over Frames frames; false when the file ends first.
    bool Skip(int64_t Frames);

    // How long the sound lasts, in seconds, as the file's header says and its last second confirms (decoded
    // after a seek near the end); nothing when the file declares no length, cannot seek, or its end is not
    // where the header says (a cut file). A few decoded frames instead of the whole file. The decoder reads
    // nothing more afterwards.
    std::optional<double> ConfirmedSeconds();

  private:
    bool Refill();
    struct TState;
    std::unique_ptr<TState> S_;
};
