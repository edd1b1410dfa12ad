// Finding files that moved: the files a project names, looked for by name in a folder the user picks.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct TFileSearchLimits {
    size_t MaxEntries = 200000;  // entries looked at in all, so a search of a whole disk ends
    int MaxDepth = 12;           // folder levels below the one picked
};

// The new places of Missing files (full paths, "/" or "\" separated, from any machine) found under Folder and
// its subfolders by file name: exact names first, else names that differ only in letter case. Where several
// files carry a name, the one whose folders match most of the missing path's last folders wins. Links to
// folders are not followed. Stop, when given, ends the search early.
std::map<std::string, std::string> FindFilesByName(const std::string& Folder,
                                                   const std::vector<std::string>& Missing,
                                                   const TFileSearchLimits& Limits = {},
                                                   const std::atomic<bool>* Stop = nullptr);
