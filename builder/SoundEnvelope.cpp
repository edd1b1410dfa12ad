/*
 * Decodes a music file, keeps only its first Length ms and scales each sample frame by the
 * envelope's gain, returning the result as a 16-bit PCM TWaveReader; EnvelopeGain gives that gain
 * for one moment in ms.
 */
#include "SoundEnvelope.h"

#include <algorithm>
#include <cmath>

#include "MovieMusic.h"
#include "Stream.h"

double EnvelopeGain(const TSoundEnvelope& E, double Ms) {
    double Gain = 1;
    // Sine ramp: halfway through a 2000 ms fade-in (Ms 1000) the gain is sin(π/4), about 0.707.
    if (E.FadeIn > 0 && Ms < E.FadeIn) Gain = std::sin(M_PI / 2 * std::max(0.0, Ms) / E.FadeIn);
    // Where fade-in and fade-out overlap, the lower gain wins.
    if (E.FadeOut > 0 && E.Length - Ms < E.FadeOut)
        Gain = std::min(Gain, std::sin(M_PI / 2 * std::max(0.0, E.Length - Ms) / E.FadeOut));
    return Gain;
}

std::shared_ptr<const TWaveReader> ReadEnvelopedMusic(const std::string& FileName,
                                                      const TSoundEnvelope& Envelope) {
    TDecodedPCM PCM = DecodeMovieMusic(FileName);
    if (PCM.Channels == 0 || PCM.SampleRate == 0 || PCM.Samples.empty())
        throw ESWFError(FileName + ": no sound that can be decoded");
    const size_t Frames = PCM.Samples.size() / PCM.Channels;
    // For example, Length 2500 ms at 44100 Hz keeps 110250 frames, and a negative Length keeps
    // none.
    const auto Kept =
        std::min(Frames, static_cast<size_t>(double(std::max(0, Envelope.Length)) * PCM.SampleRate / 1000));
    PCM.Samples.resize(Kept * PCM.Channels);
    for (size_t F = 0; F < Kept; ++F) {
        const double Gain = EnvelopeGain(Envelope, double(F) * 1000 / PCM.SampleRate);
        if (Gain >= 1) continue;
        for (size_t C = 0; C < PCM.Channels; ++C) {
            int16_t& S = PCM.Samples[F * PCM.Channels + C];
            S = static_cast<int16_t>(std::lrint(S * Gain));
        }
    }
    return std::make_shared<const TWaveReader>(FileName, PCM);
}
