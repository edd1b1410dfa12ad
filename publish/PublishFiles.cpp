#include "PublishFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Stream.h"

namespace fs = std::filesystem;

std::vector<uint8_t> ReadWholeFile(const std::string& FileName) {
    std::error_code Error;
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
    try {
        TSafeFileWriter Writer(FileName);
        for (const std::string_view Part : Parts) Writer.Stream().Write(Part.data(), Part.size());
        Writer.Commit();
    } catch (const ESWFError& E) {
        throw ESWFError("Cannot write \"" + FileName + "\": " + E.what());
    }
}

void CopyFileSafely(const std::string& Source, const std::string& Target) {
    const std::vector<uint8_t> Bytes = ReadWholeFile(Source);
    WriteFileSafely(Target, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

void CheckWritableFolder(const std::string& Folder) {
    std::error_code Error;
    if (!fs::is_directory(Folder, Error))
        throw ESWFError("The output folder \"" + Folder + "\" does not exist or is not a folder");
    // Permissions alone do not tell (read-only file systems, privileged users): a file is made and removed.
    const std::string Probe = (fs::path(Folder) / (".pictavo-probe-" + std::to_string(getpid()))).string();
    std::ofstream File(Probe, std::ios::binary);
    const int Reason = errno;
    const bool Made = static_cast<bool>(File);
    File.close();
    fs::remove(Probe, Error);
    if (!Made)
        throw ESWFError("The output folder \"" + Folder + "\" cannot be written: " + std::strerror(Reason));
}
