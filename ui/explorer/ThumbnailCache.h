// "images.pvt", the thumbnail cache of a browsed folder: no header, then records up to the end of the file,
// appended in the order the thumbnails were made. A record is the file name's length n (one byte, 1 to 255),
// the n bytes of the name as the file system holds it, the JPEG's length s (32-bit little-endian) and the s
// bytes of the 80 x 80 thumbnail as a JPEG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace thumbnails {
inline constexpr const char* CacheFileName = "images.pvt";
inline constexpr size_t MaxNameLength = 255;
}  // namespace thumbnails

struct TThumbnailRecord {
    std::string Name;  // the file system's bytes
    std::string Jpeg;
};

// Reads the records one after the other. A record that does not fit in what is left of the file is damage:
// nothing is allocated for it beyond the file's own size.
class TThumbnailCacheReader {
  public:
    explicit TThumbnailCacheReader(const std::string& Path);
    ~TThumbnailCacheReader();
    TThumbnailCacheReader(const TThumbnailCacheReader&) = delete;
    TThumbnailCacheReader& operator=(const TThumbnailCacheReader&) = delete;

    bool IsOpen() const { return File_ != nullptr; }
    // The next record into Record: true when one was read, false at the clean end of the file. A short or
    // impossible record raises ESWFError.
    bool Next(TThumbnailRecord& Record);

  private:
    std::FILE* File_ = nullptr;
    uint64_t Left_ = 0;
};

// Appends records to the cache; a folder where it cannot be created is worked without a cache.
class TThumbnailCacheWriter {
  public:
    // Opens Path for appending, creating it when missing; IsOpen() tells whether that worked.
    explicit TThumbnailCacheWriter(const std::string& Path);
    ~TThumbnailCacheWriter();
    TThumbnailCacheWriter(const TThumbnailCacheWriter&) = delete;
    TThumbnailCacheWriter& operator=(const TThumbnailCacheWriter&) = delete;

    bool IsOpen() const { return File_ != nullptr; }
    // Writes one record at the end; a name of no bytes or of more than 255 gets none. False when nothing
    // was written.
    bool Append(const std::string& Name, const std::string& Jpeg);
    // Closes the file and deletes it when it holds no record.
    void Close();

  private:
    std::string Path_;
    std::FILE* File_ = nullptr;
};
