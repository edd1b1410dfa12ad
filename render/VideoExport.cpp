/*
 * Turns a show into a video file. CheckVideoFormat tests the asked size and rate and rounds odd
 * sides down to even ones. ExportVideo first places every sound play in every round of the show,
 * then opens the mixer, the encoder and the frame workers in that order. For each frame it takes
 * the next drawn picture, hands it to the encoder and mixes the sound up to that frame's end.
 * Music that cannot be decoded and pictures that could not be read end up as warnings in the
 * result.
 */
#include "VideoExport.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "FrameWorkers.h"
#include "MusicMixer.h"
#include "Stream.h"

void KeepMemoryFlat() {
#ifdef __GLIBC__
    // The thresholds are set only on the first call, from whichever thread makes it; the trim
    // below runs on every call.
    static std::once_flag Once;
    std::call_once(Once, [] {
        // Fixed, so that the thresholds do not grow with the large blocks freed: a thread's heap would then
        // keep as much free memory as its largest picture, which trimming the heaps does not give back.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 20);
    });
    // On other C libraries the whole body is left out and the function does nothing.
    malloc_trim(0);
#endif
}

TVideoFormat CheckVideoFormat(int Width, int Height, int FramesPerSecond, std::vector<std::string>& Notes) {
    const std::string Asked = std::to_string(Width) + " x " + std::to_string(Height);
    if (Width < MinVideoSide || Height < MinVideoSide)
        throw ESWFError("The video size " + Asked + " is too small: each side needs at least " +
                        std::to_string(MinVideoSide) + " pixels.");
    // The pixel test is only reached when both sides are within 4096; it rules out, e.g., 4096 x
    // 4096, since 16777216 is above 9437184.
    if (Width > MaxVideoSide || Height > MaxVideoSide || int64_t{Width} * Height > MaxVideoPixels)
        throw ESWFError("The video size " + Asked + " is too large: each side may have at most " +
                        std::to_string(MaxVideoSide) + " pixels, and the whole picture at most " +
                        std::to_string(MaxVideoPixels) + " (4096 x 2304).");
    if (FramesPerSecond < 1 || FramesPerSecond > MaxVideoFramesPerSecond)
        throw ESWFError("The frame rate " + std::to_string(FramesPerSecond) +
                        " cannot be used: a video has from 1 to " + std::to_string(MaxVideoFramesPerSecond) +
                        " frames per second.");
    TVideoFormat Format;
    // Clearing the lowest bit rounds an odd side down, so 1281 becomes 1280 and even sides stay as
    // they are; the minimum of 16 keeps the result at 16 or more.
    Format.Width = Width & ~1;
    Format.Height = Height & ~1;
    Format.FramesPerSecond = FramesPerSecond;
    if (Format.Width != Width || Format.Height != Height)
        Notes.push_back("H.264 video needs even sizes: the video is made at " + std::to_string(Format.Width) +
                        " x " + std::to_string(Format.Height) + " instead of " + Asked + ".");
    return Format;
}

TVideoResult ExportVideo(const TVideoShow& Show, const TVideoFormat& Asked, const std::string& FileName,
                         const TVideoProgress& Progress) {
    KeepMemoryFlat();
    TVideoResult Result;
    TVideoFormat Format = Asked;
    // A show length of 0 or more is used as given; a negative one means the timeline's total.
    const TVideoClock Clock(Show.Length >= 0 ? Show.Length : Show.Timeline.Total(), Show.Timeline.Ending(),
                            Format.FramesPerSecond);
    const int Rate = Format.SampleRate;
    // Milliseconds to a sample index, rounded to the nearest: 1500 ms at 44100 Hz is sample 66150.
    const auto SampleAt = [&](double Ms) { return static_cast<int64_t>(std::llround(Ms * Rate / 1000)); };

    // Every play of every round, with music that cannot be decoded left out, once, with a word.
    std::vector<TMusicMixer::TPlacement> Placements;
    std::vector<std::string> Refused;
    // The round is measured in whole frames, so each round's sound starts exactly on a frame
    // boundary.
    const double Round = static_cast<double>(Clock.FramesPerRound()) * Clock.FrameDuration();
    for (const TSoundPlay& Play : Show.Timeline.SoundPlays()) {
        if (Play.Sound < 0 || static_cast<size_t>(Play.Sound) >= Show.SoundFiles.size()) continue;
        const std::string& File = Show.SoundFiles[static_cast<size_t>(Play.Sound)];
        // A file already refused is skipped without a second decode attempt or a second warning.
        if (std::find(Refused.begin(), Refused.end(), File) != Refused.end()) continue;
        try {
            // The decoder is made only to see whether opening it fails, and is dropped at once.
            TMusicDecoder Probe(File, Rate);
        } catch (const ESWFError& E) {
            Refused.push_back(File);
            Result.Warnings.push_back("The music below cannot be decoded; the video is made without it.\r\n" +
                                      std::string(E.what()));
            continue;
        }
        for (int32_t R = 0; R < Clock.Rounds(); ++R) {
            // A play runs until its duration is over or the round ends (the player stops every sound then).
            const double Start = R * Round + Play.Start;
            // The end is clipped to the round: with a 10000 ms round, a play at 8000 ms lasting
            // 5000 ms runs to 10000 in round 0, and from 18000 to 20000 in round 1.
            const double End = R * Round + std::min(Play.Start + Play.Duration, Round);
            if (End > Start)
                Placements.push_back({File, SampleAt(Start), SampleAt(End) - SampleAt(Start),
                                      SampleAt(Play.FadeIn), SampleAt(Play.FadeOut)});
        }
    }
    // With no placements the encoder gets no sound stream, and the loop below mixes nothing.
    Format.Sound = !Placements.empty();

    const double VideoMs = static_cast<double>(Clock.FrameCount()) * Clock.FrameDuration();
    const int64_t TotalSamples = SampleAt(VideoMs);
    TMusicMixer Mixer(std::move(Placements), Rate, TotalSamples, SampleAt(Show.MusicFade));
    TVideoEncoder Encoder(FileName, Format);
    // The frames are drawn ahead on worker threads while this one hands them to the encoder in turn.
    TFrameWorkers Frames(Show.Timeline, Show.Artwork, Format.Width, Format.Height, Show.Background, Clock,
                         Show.Workers, TFrameWorkers::TKind::Yuv);
    // Two floats for each stereo frame of one encoder block.
    std::vector<float> Block(2 * static_cast<size_t>(Encoder.SamplesPerBlock()));

    for (int64_t Frame = 0; Frame < Clock.FrameCount(); ++Frame) {
        // Throwing here leaves the encoder to be destroyed, which removes the partial file.
        if (Progress && !Progress(Frame, Clock.FrameCount())) throw EVideoCancelled();
        const TFrameWorkers::TFrame Drawn = Frames.Next();
        Encoder.AddFrame(*Drawn.Yuv, Drawn.Changed);
        // The sound keeps up with the pictures: everything up to the end of this frame.
        if (Format.Sound) {
            // At 30 fps and 44100 Hz, frame 0 ends at 33.33 ms, so sound up to sample 1470 is
            // mixed.
            const int64_t Until = std::min(TotalSamples, SampleAt((Frame + 1) * Clock.FrameDuration()));
            while (Mixer.Position() < Until) {
                const int Count =
                    static_cast<int>(std::min<int64_t>(Until - Mixer.Position(), Encoder.SamplesPerBlock()));
                Mixer.Mix(Block.data(), Count);
                Encoder.AddSamples(Block.data(), Count);
            }
        }
    }
    // Finish comes before the last progress report, so the full count is reported only once the
    // file is in place.
    Encoder.Finish();
    if (Progress) Progress(Clock.FrameCount(), Clock.FrameCount());
    // Only file-backed artwork reports unreadable pictures; any other kind adds no warnings.
    if (auto* Files = dynamic_cast<TFileArtwork*>(&Show.Artwork))
        for (const std::string& Problem : Files->Problems())
            Result.Warnings.push_back("A picture could not be read and is missing from the video: " +
                                      Problem);
    Result.Frames = Clock.FrameCount();
    Result.Seconds = VideoMs / 1000;
    return Result;
}
