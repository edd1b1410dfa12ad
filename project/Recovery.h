// Recovery files: the open project as it stands, kept beside the settings a few seconds after each change, so
// that a crash or a power cut costs no work. A normal close or a save removes it; the next start offers what
// a program that ended otherwise left behind.
#pragma once

#include <string>
#include <vector>

#include "IniFile.h"

struct TRecoveryFile {
    std::string Path;
    std::string ProjectFile;  // the project it belongs to; empty for one never saved
    std::string Saved;        // when it was written, "YYYY-MM-DD HH:MM:SS" local time
};

class TRecoveryFolder {
  public:
    static constexpr const char* Extension = ".recovery";
    static constexpr const char* Section = "Recovery";

    // Folder: the settings file's folder.
    explicit TRecoveryFolder(std::string Folder);
    const std::string& Folder() const { return Folder_; }

    // Named after the project: "show.pvs.recovery"; "untitled.pvs.recovery" for a project never saved.
    std::string PathFor(const std::string& ProjectFile) const;
    // A project's content with the [Recovery] section naming the project, the writing process and the time.
    static TIniFile Content(TIniFile Project, const std::string& ProjectFile);
    // Writes Content to Path through a file beside it, making the folder first.
    void Write(const std::string& Path, const TIniFile& Content) const;
    // The recovery files no running program is keeping, newest first. Those of another living Pictavo
    // process are its own business.
    std::vector<TRecoveryFile> LeftBehind() const;
    static void Remove(const std::string& Path);

  private:
    std::string Folder_;
};
