/*
 * Tells music files by extension: the path's extension is upper-cased byte by byte and looked up
 * in a fixed list built on first use, so "song.Mp3" matches ".MP3" and a name without an extension
 * matches nothing.
 */
#include "MusicFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

const std::vector<std::string>& MusicExtensions() {
    static const std::vector<std::string> List = {".MP3",  ".WAV", ".FLAC", ".OGG", ".OGA",
                                                  ".OPUS", ".M4A", ".AAC",  ".WMA"};
    return List;
}

bool IsMusicFileName(const std::string& Name) {
    std::string Ext = std::filesystem::path(Name).extension().string();
    for (auto& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    const auto& List = MusicExtensions();
    return std::find(List.begin(), List.end(), Ext) != List.end();
}
