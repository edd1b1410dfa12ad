// Where each song of the music line plays in the show, for the music list to show beside it: the plays of
// PlanMusic over the lengths the songs' captions list, with what is already known of a file (how long it
// decodes to, or that it does not) put in. Nothing is read or decoded here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "MusicPlan.h"
#include "Project.h"

// What is known of a music file beyond its caption: how long it decodes to (ms); 0 when it cannot be
// decoded, so that it is left out.
using TKnownLength = std::function<std::optional<int32_t>(const TSlideImageData& Music)>;

// The songs of the music line: Listed from each caption, Exact when Known tells it.
std::vector<TMusicSong> ListedSongs(const TEntryList& Music, const TKnownLength& Known = {});

// The play of each song, by its place in the music line; none for a song left out of the show.
std::vector<std::optional<TMusicPlay>> PlaysBySong(const std::vector<TMusicSong>& Songs,
                                                   std::optional<int32_t> Crossfade);
