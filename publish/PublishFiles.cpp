/*
 * Reads and writes whole files for publishing. TStagedFiles gathers a run's outputs as temporary
 * files beside their targets and puts them in place together. A caller calls Stage and writes to
 * the name it returns, or marks a target with Remove, then calls Commit. Commit puts each staged
 * file over its target while the replaced file survives under a backup name. On failure, Rollback
 * restores those replaced files. Without a Commit, the destructor discards staged files and the
 * folders MakeFolder made.
 */
#include "PublishFiles.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Stream.h"

namespace fs = std::filesystem;

std::vector<uint8_t> ReadWholeFile(const std::string& FileName) {
    std::error_code Error;
    // Tested first so that a missing file and a folder each give a message of their own.
    if (!fs::is_regular_file(FileName, Error))
        throw ESWFError("Cannot open file \"" + FileName +
                        "\": " + (fs::exists(FileName, Error) ? "it is not a file" : "no such file"));
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw ESWFError("Cannot open file \"" + FileName + "\": " + std::strerror(errno));
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad()) throw ESWFError("Cannot read file \"" + FileName + "\"");
    return Bytes;
}

void WriteFileSafely(const std::string& FileName, const std::vector<std::string_view>& Parts) {
    // The writer's errors name FileName and the reason.
    TSafeFileWriter Writer(FileName);
    for (const std::string_view Part : Parts) Writer.Stream().Write(Part.data(), Part.size());
    Writer.Commit();
}

void CopyFileSafely(const std::string& Source, const std::string& Target) {
    const std::vector<uint8_t> Bytes = ReadWholeFile(Source);
    // The whole source is held in memory and written as one part by the safe writer.
    WriteFileSafely(Target, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

void CheckWritableFolder(const std::string& Folder) {
    std::error_code Error;
    if (!fs::is_directory(Folder, Error))
        throw ESWFError("The output folder \"" + Folder + "\" does not exist or is not a folder");
    // Permissions alone do not tell (read-only file systems, privileged users): a file is made and removed.
    const std::string Probe = (fs::path(Folder) / (".pictavo-probe-" + std::to_string(getpid()))).string();
    std::ofstream File(Probe, std::ios::binary);
    // errno is saved at once, before close and remove can change it.
    const int Reason = errno;
    const bool Made = static_cast<bool>(File);
    File.close();
    fs::remove(Probe, Error);
    if (!Made)
        throw ESWFError("The output folder \"" + Folder + "\" cannot be written: " + std::strerror(Reason));
}

namespace {

// Names beside a target that no other run and no other file of this run takes: the process and a count.
std::string UniqueSuffix() {
    static std::atomic<unsigned> Count{0};
    // The atomic count gives each call its own number even across threads; with the process id,
    // runs at once and calls in one run get different names.
    return std::to_string(getpid()) + "-" + std::to_string(Count++);
}

}  // namespace

TStagedFiles::~TStagedFiles() {
    if (!Committed_) Discard();
}

std::string TStagedFiles::Stage(const std::string& Target) {
    std::error_code Error;
    if (fs::is_directory(Target, Error))
        throw ESWFError("Cannot write \"" + Target + "\": a folder of that name is in the way");
    // Staging a target again replaces the earlier entry and removes its temporary file, so each
    // target has at most one entry.
    Drop(Target);
    const fs::path Path(Target);
    // "out/show.swf" is staged as "out/show.tmp<pid>-<count>.swf", in the same folder, so the
    // final rename stays within one file system.
    const std::string Staged =
        (Path.parent_path() / (Path.stem().string() + ".tmp" + UniqueSuffix() + Path.extension().string()))
            .string();
    Entries_.push_back({Target, Staged, "", false});
    return Staged;
}

void TStagedFiles::Remove(const std::string& Target) {
    Drop(Target);
    // An entry without a staged name means the target is deleted at commit.
    Entries_.push_back({Target, "", "", false});
}

void TStagedFiles::Drop(const std::string& Target) {
    for (auto It = Entries_.begin(); It != Entries_.end(); ++It) {
        if (It->Target != Target) continue;
        std::error_code Ignored;
        if (!It->Staged.empty()) fs::remove(It->Staged, Ignored);
        Entries_.erase(It);
        return;
    }
}

void TStagedFiles::MakeFolder(const std::string& Folder) {
    std::vector<fs::path> Missing;
    std::error_code Error;
    // Walks up from Folder to its nearest existing ancestor, collecting each missing level; the P
    // == parent test stops at a root.
    for (fs::path P = fs::path(Folder).lexically_normal(); !P.empty() && !fs::exists(P, Error);
         P = P.parent_path()) {
        Missing.push_back(P);
        if (P == P.parent_path()) break;
    }
    for (auto It = Missing.rbegin(); It != Missing.rend(); ++It) {
        // Made from the top down; a level that turns out to be a folder already is accepted and
        // recorded like the rest.
        if (!fs::create_directory(*It, Error) && !fs::is_directory(*It))
            throw ESWFError("Cannot create the folder \"" + It->string() + "\": " + Error.message());
        MadeFolders_.push_back(It->string());
    }
    // Catches a Folder that already existed as a file, since the loop then makes nothing.
    if (!fs::is_directory(Folder, Error))
        throw ESWFError("Cannot create the folder \"" + Folder + "\": a file of that name is in the way");
}

void TStagedFiles::Commit() {
    // Puts back what was replaced, then raises; the message is made first, as the rollback forgets the
    // entries.
    const auto Fail = [this](const std::string& Message) {
        Rollback();
        throw ESWFError(Message);
    };
    // Entries are placed in the order they were staged; a failure part way rolls back those placed
    // before it.
    for (TEntry& E : Entries_) {
        std::error_code Error;
        // A staged name with no regular file behind it means the caller never finished writing it.
        if (!E.Staged.empty() && !fs::is_regular_file(E.Staged, Error))
            Fail("Cannot write \"" + E.Target + "\": it was not written completely");
        // symlink_status, so a link at the target is itself replaced, not what it points to.
        const fs::file_status Old = fs::symlink_status(E.Target, Error);
        if (fs::is_directory(Old))
            Fail("Cannot replace file \"" + E.Target + "\": a folder of that name is in the way");
        if (fs::exists(Old)) {
            // A second name keeps the replaced file until every output is in place; where the file system
            // has no such names, the file is moved aside instead.
            E.Backup = E.Target + ".old" + UniqueSuffix();
            Error.clear();
            // Error is only set by rename, which runs only when link fails.
            if (link(E.Target.c_str(), E.Backup.c_str()) != 0) fs::rename(E.Target, E.Backup, Error);
            if (Error) {
                E.Backup.clear();
                Fail("Cannot replace file \"" + E.Target + "\": " + Error.message());
            }
        }
        if (E.Staged.empty()) {
            // For a removal the target is deleted; its backup still holds it for a rollback.
            fs::remove(E.Target, Error);
        } else {
            fs::rename(E.Staged, E.Target, Error);
        }
        if (Error) Fail("Cannot replace file \"" + E.Target + "\": " + Error.message());
        // Tells Rollback the target now holds the new file, or is gone.
        E.Placed = true;
    }
    // Set before the backups go: from here on the outputs stand, and a backup that cannot be
    // removed is left behind.
    Committed_ = true;
    for (TEntry& E : Entries_) {
        std::error_code Ignored;
        if (!E.Backup.empty()) fs::remove(E.Backup, Ignored);
    }
}

void TStagedFiles::Rollback() {
    // Undone in the reverse of placing order.
    for (auto It = Entries_.rbegin(); It != Entries_.rend(); ++It) {
        TEntry& E = *It;
        std::error_code Ignored;
        if (!E.Backup.empty()) {
            // Still in place under its own name when it was given a second one: the second goes.
            if (!E.Placed && fs::exists(fs::symlink_status(E.Target, Ignored)))
                fs::remove(E.Backup, Ignored);
            else
                fs::rename(E.Backup, E.Target, Ignored);
        } else if (E.Placed && !E.Staged.empty()) {
            // A new file that replaced nothing is removed, leaving no target, as before.
            fs::remove(E.Target, Ignored);
        }
        E.Backup.clear();
        E.Placed = false;
    }
    Discard();
    Entries_.clear();
}

void TStagedFiles::Discard() {
    std::error_code Ignored;
    for (const TEntry& E : Entries_)
        if (!E.Staged.empty() && !E.Placed) fs::remove(E.Staged, Ignored);
    // Deepest first; fs::remove deletes only empty folders, so one holding other files stays.
    for (auto It = MadeFolders_.rbegin(); It != MadeFolders_.rend(); ++It) fs::remove(*It, Ignored);
    MadeFolders_.clear();
}

std::string TStagedFiles::NamedByTargets(std::string Message) const {
    for (const TEntry& E : Entries_) {
        if (E.Staged.empty()) continue;
        // Each staged name in the message becomes its target, and the search resumes after the
        // inserted name.
        for (size_t At = Message.find(E.Staged); At != std::string::npos;
             At = Message.find(E.Staged, At + E.Target.size()))
            Message.replace(At, E.Staged.size(), E.Target);
    }
    return Message;
}
