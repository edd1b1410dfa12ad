/*
 * Names, writes, lists and removes recovery files in one folder. Content stamps a copy of the
 * project's ini with the project path, this process id and the local time. Write saves that copy
 * under the name PathFor gives. LeftBehind reads each matching file back and drops those whose
 * recorded process is another live instance of the same executable, so each running program keeps
 * its own files.
 */
#include "Recovery.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>

#include "Settings.h"

namespace {

namespace fs = std::filesystem;

// The /proc link names the process's executable; any error, such as a process that has already
// ended, gives an empty string.
std::string ExecutableOf(pid_t Pid) {
    std::error_code Error;
    const fs::path P = fs::read_symlink("/proc/" + std::to_string(Pid) + "/exe", Error);
    return Error ? std::string() : P.string();
}

// Whether another process of this program is running as Pid: the file is then still in use.
bool HeldByAnotherProcess(int32_t Pid) {
    // Pid 0 (no key) and the current process never count, so a file this process wrote itself is
    // still listed.
    if (Pid <= 0 || Pid == getpid()) return false;
    // Signal 0 only probes. Success or EPERM (the process exists but belongs to another user)
    // means it is alive; any other error, such as ESRCH, means it is gone.
    if (kill(Pid, 0) != 0 && errno != EPERM) return false;
    const std::string Theirs = ExecutableOf(Pid);
    // Comparing executables keeps a reused pid, now held by an unrelated program, from hiding the
    // file.
    return !Theirs.empty() && Theirs == ExecutableOf(getpid());
}

std::string Now() {
    const std::time_t T = std::time(nullptr);
    std::tm Local{};
    localtime_r(&T, &Local);
    char Text[32];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", &Local);
    return Text;
}

}  // namespace

TRecoveryFolder::TRecoveryFolder(std::string Folder) : Folder_(WithTrailingSlash(std::move(Folder))) {}

std::string TRecoveryFolder::PathFor(const std::string& ProjectFile) const {
    return Folder_ + (ProjectFile.empty() ? std::string("untitled.pvs") : FileNameOf(ProjectFile)) +
           Extension;
}

TIniFile TRecoveryFolder::Content(TIniFile Project, const std::string& ProjectFile) {
    Project.EraseSection(Section);
    Project.WriteString(Section, "ProjectFile", ProjectFile);
    Project.WriteInteger(Section, "Pid", static_cast<int32_t>(getpid()));
    Project.WriteString(Section, "Saved", Now());
    return Project;
}

void TRecoveryFolder::Write(const std::string& Path, const TIniFile& Content) const {
    std::error_code Error;
    fs::create_directories(Folder_, Error);
    Content.SaveToFile(Path);
}

std::vector<TRecoveryFile> TRecoveryFolder::LeftBehind() const {
    std::vector<std::pair<fs::file_time_type, TRecoveryFile>> Found;
    std::error_code Error;
    for (fs::directory_iterator It(Folder_, Error), End; !Error && It != End; It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        std::error_code Ignored;
        // The size check skips a file named just ".recovery".
        if (Name.size() <= std::string(Extension).size() || !Name.ends_with(Extension) ||
            !It->is_regular_file(Ignored))
            continue;
        try {
            const TIniFile Ini(It->path().string());
            if (!Ini.SectionExists(Section) || HeldByAnotherProcess(Ini.ReadInteger(Section, "Pid", 0)))
                continue;
            Found.push_back({It->last_write_time(Ignored),
                             {It->path().string(), Ini.ReadString(Section, "ProjectFile", ""),
                              Ini.ReadString(Section, "Saved", "")}});
        } catch (const std::exception&) {
            // a file that cannot be read is nothing to offer
        }
    }
    // Sorted by last modification time, newest first; the time is paired with each entry only for
    // this sort.
    std::sort(Found.begin(), Found.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    std::vector<TRecoveryFile> Files;
    for (auto& F : Found) Files.push_back(std::move(F.second));
    return Files;
}

void TRecoveryFolder::Remove(const std::string& Path) {
    std::error_code Ignored;
    fs::remove(Path, Ignored);
}
