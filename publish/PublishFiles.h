// File helpers of publishing: every output is written beside its target and renamed into place, so a
// failure never leaves a partial file, and errors name the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The whole file; raises ESWFError naming the file when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& FileName);
// Writes the parts one after another into a temporary file beside FileName, then renames it over FileName.
void WriteFileSafely(const std::string& FileName, const std::vector<std::string_view>& Parts);
inline void WriteFileSafely(const std::string& FileName, std::string_view Bytes) {
    WriteFileSafely(FileName, std::vector<std::string_view>{Bytes});
}
void CopyFileSafely(const std::string& Source, const std::string& Target);
// Raises ESWFError when Folder is not a folder or a file cannot be created in it.
void CheckWritableFolder(const std::string& Folder);

// The outputs of one run, put in place all together or not at all. Each output is written to a file of its
// own beside its target; Commit renames them into place once every one is complete, and when one cannot be
// placed it puts back what the others replaced. Until then, and after a failure, the targets are untouched;
// the temporary files and the folders made for them go when the set is destroyed uncommitted.
class TStagedFiles {
  public:
    TStagedFiles() = default;
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;
    ~TStagedFiles();

    // A fresh path beside Target, with Target's extension, for the caller to write what becomes Target.
    // Staging a target again drops what was staged for it before. Raises ESWFError when Target is a folder.
    std::string Stage(const std::string& Target);
    // Target is removed by Commit, and whatever was staged for it dropped.
    void Remove(const std::string& Target);
    // Creates Folder when it is missing; an uncommitted set removes it again.
    void MakeFolder(const std::string& Folder);
    // Puts every staged file in place and removes what Remove named. Raises ESWFError, with everything as it
    // was before, when that fails; a staged file that is missing counts as a failure.
    void Commit();
    // The message with every staged file's path replaced by its target's, which is the name a user knows.
    std::string NamedByTargets(std::string Message) const;

  private:
    struct TEntry {
        std::string Target;
        std::string Staged;  // empty: Target is to be removed
        std::string Backup;  // the replaced file while the commit runs
        bool Placed = false;
    };
    // Forgets what was staged for Target.
    void Drop(const std::string& Target);
    void Rollback();
    void Discard();

    std::vector<TEntry> Entries_;
    std::vector<std::string> MadeFolders_;
    bool Committed_ = false;
};
