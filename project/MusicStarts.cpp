/*
 * Turns the music line into songs for PlanMusic and lays the resulting plays back out by song.
 * ListedSongs reads each caption's length and takes whatever Known tells. PlaysBySong puts each
 * play at its song's place.
 */
#include "MusicStarts.h"

#include <algorithm>

std::vector<TMusicSong> ListedSongs(const TEntryList& Music, const TKnownLength& Known) {
    std::vector<TMusicSong> Songs;
    Songs.reserve(Music.size());
    for (const auto& Entry : Music) {
        TMusicSong Song;
        Song.Listed = ParseMusicLength(MusicLengthOfCaption(Entry->FileCaption));
        // An empty Known, or a nullopt from it, leaves the caption's length as it is.
        if (const std::optional<int32_t> Exact = Known ? Known(*Entry) : std::nullopt) {
            // music that does not decode is left out of the show, whatever its caption says
            if (*Exact <= 0) Song.Listed = 0;
            Song.Exact = std::max<int32_t>(0, *Exact);
        }
        Songs.push_back(Song);
    }
    return Songs;
}

std::vector<std::optional<TMusicPlay>> PlaysBySong(const std::vector<TMusicSong>& Songs,
                                                   std::optional<int32_t> Crossfade) {
    std::vector<std::optional<TMusicPlay>> BySong(Songs.size());
    for (const TMusicPlay& Play : PlanMusic(Songs, Crossfade)) BySong[Play.Song] = Play;
    return BySong;
}
