/*
 * Walks the picked folder once and gathers every regular file whose lower-cased name matches a
 * missing file's name, then picks one candidate for each missing path by score. The walk ends at
 * MaxEntries entries, when Stop is set, or at the first iterator error. It goes neither past
 * MaxDepth nor into linked folders.
 */
#include "FileFinder.h"

#include <filesystem>
#include <unordered_map>

#include "Settings.h"

namespace {

// The folder names of a path, last first, whatever its separators.
std::vector<std::string> FoldersOf(const std::string& Path) {
    // The last part is never pushed, so the file name is left out: "C:\Shows\Trip\a.jpg" gives
    // Trip, Shows, C:.
    std::vector<std::string> Folders;
    std::string Part;
    for (const char C : Path) {
        if (C == '/' || C == '\\') {
            if (!Part.empty()) Folders.push_back(Part);
            Part.clear();
        } else {
            Part += C;
        }
    }
    return {Folders.rbegin(), Folders.rend()};
}

// How many of the last folders two paths share, from the file upwards, in any letter case.
size_t SharedFolders(const std::string& Wanted, const std::string& Found) {
    const std::vector<std::string> A = FoldersOf(Wanted), B = FoldersOf(Found);
    size_t n = 0;
    while (n < A.size() && n < B.size() && LowerCase(A[n]) == LowerCase(B[n])) ++n;
    // "/old/Trip/a.jpg" against "/home/x/trip/a.jpg" shares one folder.
    return n;
}

}  // namespace

std::map<std::string, std::string> FindFilesByName(const std::string& Folder,
                                                   const std::vector<std::string>& Missing,
                                                   const TFileSearchLimits& Limits,
                                                   const std::atomic<bool>* Stop) {
    // every file of a wanted name (compared in lower case) met on the way
    std::unordered_map<std::string, std::vector<std::string>> Candidates;
    for (const std::string& M : Missing)
        Candidates.emplace(LowerCase(FileNameOf(M)), std::vector<std::string>());
    namespace fs = std::filesystem;
    std::error_code Error;
    fs::recursive_directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Error), End;
    size_t Seen = 0;
    for (; !Error && It != End; It.increment(Error)) {
        // Directories count toward MaxEntries too.
        if (++Seen > Limits.MaxEntries || (Stop && *Stop)) break;
        std::error_code Ignored;
        if (It->is_directory(Ignored)) {
            // Entries directly in Folder have depth 0, so with MaxDepth 12 the folders at depth 12
            // are listed but not entered.
            if (It.depth() >= Limits.MaxDepth || It->is_symlink(Ignored)) It.disable_recursion_pending();
            continue;
        }
        const auto C = Candidates.find(LowerCase(It->path().filename().string()));
        if (C != Candidates.end() && It->is_regular_file(Ignored)) C->second.push_back(It->path().string());
    }
    std::map<std::string, std::string> Found;
    for (const std::string& M : Missing) {
        const std::string Name = FileNameOf(M);
        // Every name was entered above, so this lookup never adds one.
        const std::vector<std::string>& Files = Candidates[LowerCase(Name)];
        const std::string* Best = nullptr;
        std::pair<bool, size_t> BestScore{false, 0};
        for (const std::string& F : Files) {
            const std::pair<bool, size_t> Score{FileNameOf(F) == Name, SharedFolders(M, F)};
            // Pairs compare an exact name match first, then the shared folders. An equal score
            // goes to the smaller path, so the result does not depend on walk order.
            if (!Best || Score > BestScore || (Score == BestScore && F < *Best)) Best = &F, BestScore = Score;
        }
        if (Best) Found[M] = *Best;
    }
    return Found;
}
