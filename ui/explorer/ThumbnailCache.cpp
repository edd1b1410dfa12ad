/*
 * Reads and appends the records of the thumbnail cache with C stdio. The reader counts down Left_,
 * the bytes not yet read, from the file's size and checks each length against it before
 * allocating, so a damaged length raises ESWFError instead of a large allocation. The writer
 * builds each record in memory and writes it with one call.
 */
#include "ThumbnailCache.h"

#include <cstdio>
#include <filesystem>

#include "Stream.h"

TThumbnailCacheReader::TThumbnailCacheReader(const std::string& Path) {
    File_ = std::fopen(Path.c_str(), "rb");
    if (!File_) return;
    std::error_code Error;
    const auto Size = std::filesystem::file_size(Path, Error);
    // When the size cannot be found, Left_ stays 0 and the first record counts as damage.
    Left_ = Error ? 0 : Size;
}

TThumbnailCacheReader::~TThumbnailCacheReader() {
    if (File_) std::fclose(File_);
}

bool TThumbnailCacheReader::Next(TThumbnailRecord& Record) {
    if (!File_) return false;
    const int First = std::fgetc(File_);
    if (First == EOF) {
        if (std::ferror(File_)) throw ESWFError("The thumbnail cache cannot be read");
        return false;
    }
    const auto NameLength = static_cast<size_t>(First);
    uint8_t Size[4];
    // A name of 8 bytes needs at least 13 bytes left: its length byte, the name and the JPEG's
    // 4-byte length.
    if (NameLength == 0 || Left_ < 1 + NameLength + 4) throw ESWFError("The thumbnail cache is damaged");
    Record.Name.resize(NameLength);
    if (std::fread(Record.Name.data(), 1, NameLength, File_) != NameLength ||
        std::fread(Size, 1, 4, File_) != 4)
        throw ESWFError("The thumbnail cache is cut short");
    Left_ -= 1 + NameLength + 4;
    const uint64_t JpegLength =
        uint64_t(Size[0]) | uint64_t(Size[1]) << 8 | uint64_t(Size[2]) << 16 | uint64_t(Size[3]) << 24;
    if (JpegLength > Left_) throw ESWFError("The thumbnail cache is damaged");
    Record.Jpeg.resize(JpegLength);
    if (std::fread(Record.Jpeg.data(), 1, JpegLength, File_) != JpegLength)
        throw ESWFError("The thumbnail cache is cut short");
    Left_ -= JpegLength;
    return true;
}

TThumbnailCacheWriter::TThumbnailCacheWriter(const std::string& Path) : Path_(Path) {
    File_ = std::fopen(Path.c_str(), "ab");
    // The seek makes ftell in Close report the whole file's size, earlier records included.
    if (File_) std::fseek(File_, 0, SEEK_END);
}

TThumbnailCacheWriter::~TThumbnailCacheWriter() {
    Close();
}

bool TThumbnailCacheWriter::Append(const std::string& Name, const std::string& Jpeg) {
    if (!File_ || Name.empty() || Name.size() > thumbnails::MaxNameLength || Jpeg.size() > UINT32_MAX)
        return false;
    const auto Length = static_cast<uint32_t>(Jpeg.size());
    std::string Record;
    Record.reserve(1 + Name.size() + 4 + Jpeg.size());
    Record += static_cast<char>(Name.size());
    Record += Name;
    for (int Shift = 0; Shift < 32; Shift += 8) Record += static_cast<char>(Length >> Shift & 0xFF);
    Record += Jpeg;
    // One write per record, flushed, so a program that stops half-way leaves whole records behind.
    const bool Written = std::fwrite(Record.data(), 1, Record.size(), File_) == Record.size();
    return std::fflush(File_) == 0 && Written;
}

void TThumbnailCacheWriter::Close() {
    if (!File_) return;
    const long End = std::ftell(File_);
    std::fclose(File_);
    File_ = nullptr;
    // End is 0 only when the file holds no record from this or an earlier run.
    if (End == 0) std::remove(Path_.c_str());
}
