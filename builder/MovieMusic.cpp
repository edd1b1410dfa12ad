/*
 * Chooses how a music file reaches the movie and how long it plays. ReadMovieMusic tries the
 * file's own TWaveReader first and decodes only when that reader cannot keep the sound and the
 * extension marks a music file; DecodeMovieMusic drives a TMusicDecoder at MovieSoundRate of the
 * source rate and turns its floats into 16-bit samples. MusicSeconds and ListedMusicSeconds share
 * MeasuredSeconds, which prefers the reader's Duration and otherwise counts decoded frames, or,
 * for the list, takes the header's length once ConfirmedSeconds has checked it. Decoder failures
 * arrive as ESWFError and become the Problem text.
 */
#include "MovieMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "MusicDecoder.h"
#include "MusicFiles.h"
#include "Stream.h"

namespace {

// Kept in ascending order: MovieSoundRate returns the first entry at or above a rate.
constexpr std::array<uint32_t, 4> MovieRates = {5512, 11025, 22050, 44100};
constexpr int BlockFrames = 8192;

// The reason of a decoder's error, which starts with the file's name.
std::string ReasonOf(const ESWFError& E, const std::string& FileName) {
    // With FileName "a.ogg" and the message "a.ogg: its sound cannot be converted", the result is
    // "its sound cannot be converted"; a message without that prefix is returned whole.
    const std::string Text = E.what(), Prefix = FileName + ": ";
    return Text.compare(0, Prefix.size(), Prefix) == 0 ? Text.substr(Prefix.size()) : Text;
}

// The file's own reader, when the movie can hold its sound as it is.
bool KeptAsItIs(const TWaveReader& Reader) {
    return !Reader.IsEmpty() && IsMovieSoundRate(Reader.Format.SamplesPerSec);
}

// Out is null, so the decoder only counts frames. Dividing by SourceRate is right because both
// callers start the decoder at the file's own rate: 441000 frames at 44100 Hz give 10 seconds.
double CountedSeconds(TMusicDecoder& Decoder, std::string* Problem) {
    int64_t Frames = 0;
    for (int Got; (Got = Decoder.Read(nullptr, BlockFrames)) > 0;) Frames += Got;
    if (Frames > 0) return double(Frames) / Decoder.SourceRate();
    if (Problem) *Problem = "no sound that can be decoded";
    return 0;
}

}  // namespace

TDecodedPCM DecodeMovieMusic(const std::string& FileName) {
    TMusicDecoder Decoder(FileName);
    TDecodedPCM PCM;
    // A 32000 Hz file is decoded at 44100, a 16000 Hz file at 22050.
    PCM.SampleRate = MovieSoundRate(static_cast<uint32_t>(Decoder.SourceRate()));
    PCM.Channels = static_cast<uint16_t>(std::min(Decoder.SourceChannels(), 2));
    Decoder.Start(static_cast<int>(PCM.SampleRate), PCM.Channels);
    std::vector<float> Block(size_t(BlockFrames) * PCM.Channels);
    // The loop stops once this many interleaved samples are held; the test follows each Read, so
    // the block read at that point is dropped.
    const size_t Most = size_t(std::numeric_limits<uint32_t>::max()) * PCM.Channels;
    for (int Got; (Got = Decoder.Read(Block.data(), BlockFrames)) > 0 && PCM.Samples.size() < Most;) {
        const size_t Count = size_t(Got) * PCM.Channels;
        // Each float is clamped to -1..1, scaled by 32767 and rounded: 0.5 becomes 16384 and -1.0
        // becomes -32767.
        for (size_t i = 0; i < Count; ++i)
            PCM.Samples.push_back(
                static_cast<int16_t>(std::lrint(std::clamp(Block[i], -1.0f, 1.0f) * 32767.0f)));
    }
    return PCM;
}

bool IsMovieSoundRate(uint32_t Rate) {
    return std::find(MovieRates.begin(), MovieRates.end(), Rate) != MovieRates.end();
}

// 8000 gives 11025, and 48000 falls through to 44100.
uint32_t MovieSoundRate(uint32_t Rate) {
    for (const uint32_t R : MovieRates)
        if (R >= Rate) return R;
    return MovieRates.back();
}

std::shared_ptr<const TWaveReader> ReadMovieMusic(const std::string& FileName, std::string* Problem) {
    if (Problem) Problem->clear();
    auto Own = std::make_shared<const TWaveReader>(FileName);
    // A non-music extension keeps the own reader even when it is empty, so no decoding is tried
    // for it.
    if (KeptAsItIs(*Own) || !IsMusicFileName(FileName)) {
        if (Problem && Own->IsEmpty()) *Problem = "no music file the movie can hold";
        return Own;
    }
    try {
        auto Decoded = std::make_shared<const TWaveReader>(FileName, DecodeMovieMusic(FileName));
        if (!Decoded->IsEmpty()) return Decoded;
        if (Problem) *Problem = "no sound that can be decoded";
    } catch (const ESWFError& E) {
        if (Problem) *Problem = ReasonOf(E, FileName);
    }
    // What the file's own reader made of it is still better than nothing.
    if (!Own->IsEmpty() && Problem) Problem->clear();
    // Reached with an empty reader only when decoding failed too, and then Problem keeps that
    // failure's reason.
    return Own;
}

namespace {

double MeasuredSeconds(const std::string& FileName, std::string* Problem, bool HeaderWillDo) {
    if (Problem) Problem->clear();
    {
        const TWaveReader Own(FileName);
        // Unlike ReadMovieMusic, any non-empty reader is accepted whatever its rate, because only
        // its Duration is used here.
        if (!Own.IsEmpty() || !IsMusicFileName(FileName)) {
            if (Problem && Own.IsEmpty()) *Problem = "no music file the movie can hold";
            return Own.Duration;
        }
    }
    try {
        // Counted at the file's own rate, mixed down to one channel: only the length is wanted.
        TMusicDecoder Decoder(FileName);
        Decoder.Start(Decoder.SourceRate(), 1);
        if (HeaderWillDo) {
            // ConfirmedSeconds leaves Decoder seeked near the end with its input marked over, so
            // counting needs the fresh decoder Again.
            if (const std::optional<double> Seconds = Decoder.ConfirmedSeconds()) return *Seconds;
            // a cut or odd file: counted from its start after all
            TMusicDecoder Again(FileName);
            Again.Start(Again.SourceRate(), 1);
            return CountedSeconds(Again, Problem);
        }
        return CountedSeconds(Decoder, Problem);
    } catch (const ESWFError& E) {
        if (Problem) *Problem = ReasonOf(E, FileName);
    }
    // Reached only after an exception, with Problem already set.
    return 0;
}

}  // namespace

double MusicSeconds(const std::string& FileName, std::string* Problem) {
    return MeasuredSeconds(FileName, Problem, false);
}

double ListedMusicSeconds(const std::string& FileName, std::string* Problem) {
    return MeasuredSeconds(FileName, Problem, true);
}
