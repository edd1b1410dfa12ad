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
