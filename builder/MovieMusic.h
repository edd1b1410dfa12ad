// A music file as a movie's sound. MP3 and WAV files at a rate the movie can be told are kept as they are
// (their bytes are what older shows published); every other music file is decoded, mixed down to stereo at
// most and resampled to the nearest rate the movie carries at or above its own, so that it plays at its
// pitch and length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WaveReader.h"

// 5512, 11025, 22050 and 44100 Hz: the rates a movie's sound can be labelled with.
bool IsMovieSoundRate(uint32_t Rate);
// The movie's rate for a sound of Rate: the nearest one at or above it, 44100 for anything faster.
uint32_t MovieSoundRate(uint32_t Rate);

// The reader of a music file for the movie: the file's own, or its decoded samples. A file that gives no
// sound leaves the reader empty, and Problem (when given) tells why.
std::shared_ptr<const TWaveReader> ReadMovieMusic(const std::string& FileName,
                                                  std::string* Problem = nullptr);

// The file decoded at the movie's rate for it, in at most two channels. Raises ESWFError naming the file.
TDecodedPCM DecodeMovieMusic(const std::string& FileName);

// How long the music plays, in seconds; 0, with the reason in Problem, when it gives no sound.
double MusicSeconds(const std::string& FileName, std::string* Problem = nullptr);
// The same for the music list, where a window waits for it: the length the file's header gives where the
// file's last second confirms it, without decoding the rest (the count above where it does not). Equal to
// MusicSeconds on whole files, to a codec frame.
double ListedMusicSeconds(const std::string& FileName, std::string* Problem = nullptr);
