/*
 * Resolves a photo or music path stored in a project file to a place on this machine. Absolute and
 * Windows-style paths pass through unchanged. A relative path is tried in the project file's
 * folder, then there with backslashes turned into slashes, then from the current folder. If none
 * of these is a file, the path's place in the project folder is returned.
 */
#include "ProjectPaths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The error_code overload keeps a missing or unreadable path from throwing; any error reads as no
// file.
bool IsFile(const fs::path& Path) {
    std::error_code Error;
    return fs::is_regular_file(Path, Error);
}

}  // namespace

bool IsWindowsPath(const std::string& Path) {
    const bool Drive = Path.size() >= 2 && Path[1] == ':' &&
                       ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    return Drive || (!Path.empty() && Path[0] == '\\');
}

std::string PathInProjectFolder(const std::string& Path, const std::string& ProjectFile) {
    if (Path.empty() || Path[0] == '/' || IsWindowsPath(Path)) return Path;
    const fs::path Folder = fs::path(ProjectFile).parent_path();
    if (Folder.empty()) return Path;
    const fs::path InFolder = (Folder / Path).lexically_normal();
    if (IsFile(InFolder)) return InFolder.string();
    // Example: Path "img\a.jpg" with ProjectFile "/home/u/show.pvs" is first tried as
    // "/home/u/img\a.jpg", where the backslash is an ordinary name character, and then as
    // "/home/u/img/a.jpg".
    if (Path.find('\\') != std::string::npos) {
        std::string Slashed = Path;
        std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
        const fs::path Written = (Folder / Slashed).lexically_normal();
        if (IsFile(Written)) return Written.string();
    }
    return IsFile(Path) ? Path : InFolder.string();
}
