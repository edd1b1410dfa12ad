// A song of a show that crossfades with its neighbours: its samples fade in and out where it overlaps them,
// so that the player, which plays every sound at one volume, crossfades them by playing them at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WaveReader.h"

struct TSoundEnvelope {
    int32_t FadeIn = 0;   // ms from the start
    int32_t FadeOut = 0;  // ms before Length
    int32_t Length = 0;   // ms it plays; the rest is cut
};

// Equal-power ramps: two songs crossfading keep the level of one.
double EnvelopeGain(const TSoundEnvelope& Envelope, double Ms);

// The music file decoded with the envelope applied. Raises ESWFError naming the file when it cannot be
// decoded.
std::shared_ptr<const TWaveReader> ReadEnvelopedMusic(const std::string& FileName,
                                                      const TSoundEnvelope& Envelope);
