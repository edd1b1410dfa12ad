/*
 * Implements the streams declared in Stream.h: a byte vector with a cursor, a read-only window
 * that throws instead of reading short, a stdio-backed file, and a writer that saves through a
 * temporary file. TStream's ReadBuffer and CopyFrom are built only on the virtual Read, Write,
 * Size and Position, so they work on any of these. TMemoryStream loads through TFileStream and
 * saves through TSafeFileWriter. Failures are reported as ESWFError.
 */
#include "Stream.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

void TStream::ReadBuffer(void* Buffer, size_t Count) {
    // Any short count is an error, including a TFileStream reaching end of file or a TMemoryStream
    // positioned past its end.
    if (Read(Buffer, Count) != Count) throw ESWFError("Unexpected end of data");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count < 0) Count = Source.Remaining();
    // The 64 KiB stack buffer splits large copies: 150000 bytes go as 65536, 65536 and 18928.
    uint8_t Chunk[65536];
    int64_t Done = 0;
    while (Done < Count) {
        size_t Want = static_cast<size_t>(std::min<int64_t>(Count - Done, sizeof(Chunk)));
        size_t Got = Source.Read(Chunk, Want);
        // A source that ends early stops the copy, and the returned count is then smaller than
        // Count.
        if (Got == 0) break;
        Write(Chunk, Got);
        Done += static_cast<int64_t>(Got);
    }
    return Done;
}

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
    // A position set beyond the end reads nothing instead of failing.
    if (Pos_ >= Bytes_.size()) return 0;
    size_t N = std::min(Count, Bytes_.size() - Pos_);
    std::memcpy(Buffer, Bytes_.data() + Pos_, N);
    Pos_ += N;
    return N;
}

void TMemoryStream::Write(const void* Buffer, size_t Count) {
    if (Count == 0) return;
    const auto* Src = static_cast<const uint8_t*>(Buffer);
    // Appending at the end grows the vector with a single insert.
    if (Pos_ == Bytes_.size()) {
        Bytes_.insert(Bytes_.end(), Src, Src + Count);
    } else {
        // A write starting past the end zero-fills the gap: with size 4 and position 6, writing 2
        // bytes gives size 8 with bytes 4 and 5 zero.
        if (Pos_ + Count > Bytes_.size()) Bytes_.resize(Pos_ + Count);
        std::memcpy(Bytes_.data() + Pos_, Src, Count);
    }
    Pos_ += Count;
}

void TMemoryStream::SetPosition(int64_t Pos) {
    // Positions past the end are allowed; only negative ones fail.
    if (Pos < 0) throw ESWFError("Stream position out of range");
    Pos_ = static_cast<size_t>(Pos);
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw ESWFError("Stream size out of range");
    Bytes_.resize(static_cast<size_t>(NewSize));
    // Shrinking pulls the cursor back to the new end.
    if (Pos_ > Bytes_.size()) Pos_ = Bytes_.size();
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    // The file is opened before Clear, so a file that cannot be opened leaves the old contents in
    // place.
    TFileStream File(FileName, TFileStream::Mode::Read);
    Clear();
    Bytes_.resize(static_cast<size_t>(File.Size()));
    // ReadBuffer throws if fewer bytes arrive than Size reported.
    File.ReadBuffer(Bytes_.data(), Bytes_.size());
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
    // The target is replaced only by Commit; if Write or Commit throws, the writer's destructor
    // removes the temporary file.
    TSafeFileWriter Writer(FileName);
    Writer.Stream().Write(Bytes_.data(), Bytes_.size());
    Writer.Commit();
}

size_t TBoundedReadStream::Read(void* Buffer, size_t Count) {
    // min(Pos_, Size_) keeps the subtraction from wrapping. A count beyond the bytes left throws
    // rather than returning fewer, so with Size_ 10 and Pos_ 8 a read of 3 fails.
    if (Count > Size_ - std::min(Pos_, Size_)) throw ESWFError("Unexpected end of tag data");
    if (Count == 0) return 0;
    std::memcpy(Buffer, Data_ + Pos_, Count);
    Pos_ += Count;
    return Count;
}

void TBoundedReadStream::Write(const void*, size_t) {
    throw ESWFError("Stream is read-only");
}

void TBoundedReadStream::SetPosition(int64_t Pos) {
    if (Pos < 0 || static_cast<uint64_t>(Pos) > Size_) throw ESWFError("Stream position out of range");
    Pos_ = static_cast<size_t>(Pos);
}

void TBoundedReadStream::SetSize(int64_t) {
    throw ESWFError("Stream is read-only");
}

namespace {
std::string SystemError(const std::string& What, const std::string& FileName) {
    // errno must still hold the failing call's error, so callers build this message right after
    // that call.
    return What + " \"" + FileName + "\": " + std::strerror(errno);
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, Mode OpenMode, std::string ShownName)
    : FileName_(FileName), ShownName_(ShownName.empty() ? FileName : std::move(ShownName)) {
    // Create makes or truncates the file and also allows reading back; ReadWrite needs an existing
    // file.
    const char* M = OpenMode == Mode::Read ? "rb" : OpenMode == Mode::Create ? "w+b" : "r+b";
    File_ = std::fopen(FileName.c_str(), M);
    if (!File_)
        throw ESWFError(
            SystemError(OpenMode == Mode::Create ? "Cannot create file" : "Cannot open file", ShownName_));
}

TFileStream::~TFileStream() {
    if (File_) std::fclose(File_);
}

size_t TFileStream::Read(void* Buffer, size_t Count) {
    size_t N = std::fread(Buffer, 1, Count, File_);
    // A short count with no error flag means end of file and is returned as is.
    if (N < Count && std::ferror(File_)) throw ESWFError(SystemError("Cannot read file", ShownName_));
    return N;
}

void TFileStream::Write(const void* Buffer, size_t Count) {
    if (Count && std::fwrite(Buffer, 1, Count, File_) != Count)
        throw ESWFError(SystemError("Cannot write file", ShownName_));
}

int64_t TFileStream::Position() const {
    return ftello(File_);
}

void TFileStream::SetPosition(int64_t Pos) {
    if (fseeko(File_, Pos, SEEK_SET) != 0) throw ESWFError(SystemError("Cannot seek in file", ShownName_));
}

int64_t TFileStream::Size() const {
    // Size moves the stdio cursor to the end and back, so the position is unchanged afterwards.
    off_t Here = ftello(File_);
    fseeko(File_, 0, SEEK_END);
    off_t End = ftello(File_);
    fseeko(File_, Here, SEEK_SET);
    return End;
}

void TFileStream::SetSize(int64_t NewSize) {
    // Buffered writes are flushed first so they land before the truncate, not after it.
    std::fflush(File_);
    if (ftruncate(fileno(File_), NewSize) != 0)
        throw ESWFError(SystemError("Cannot resize file", ShownName_));
    if (Position() > NewSize) SetPosition(NewSize);
}

void TFileStream::Close() {
    if (!File_) return;
    // fsync pushes the data to disk before a rename can expose it. fclose runs even after a failed
    // flush or fsync, and File_ is cleared before throwing so the destructor does not close it
    // again.
    bool Failed = std::fflush(File_) != 0 || fsync(fileno(File_)) != 0;
    Failed = std::fclose(File_) != 0 || Failed;
    File_ = nullptr;
    if (Failed) throw ESWFError(SystemError("Cannot write file", ShownName_));
}

TSafeFileWriter::TSafeFileWriter(const std::string& FileName)
    : FileName_(FileName), TempName_(FileName + ".tmp" + std::to_string(getpid())) {
    Stream_ = std::make_unique<TFileStream>(TempName_, TFileStream::Mode::Create, FileName_);
}

TSafeFileWriter::~TSafeFileWriter() {
    if (Committed_) return;
    // The stream is closed before its file is removed; removal errors are ignored because a
    // destructor must not throw.
    Stream_.reset();
    std::error_code Ignored;
    std::filesystem::remove(TempName_, Ignored);
}

void TSafeFileWriter::Commit() {
    // Close flushes, syncs and closes before the rename, so only complete data replaces the
    // target. If Close or rename throws, Committed_ stays false and the destructor deletes the
    // temporary file.
    Stream_->Close();
    std::error_code Error;
    std::filesystem::rename(TempName_, FileName_, Error);
    if (Error) throw ESWFError("Cannot replace file \"" + FileName_ + "\": " + Error.message());
    Committed_ = true;
}
