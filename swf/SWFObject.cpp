/*
 * Encodes SWF tags with their headers and writes a whole movie file from a header and a prepared
 * body stream. A tag's body is produced first, either into a scratch memory stream or straight
 * after six reserved bytes in a memory target. Only then is the header chosen: short when the body
 * is under 63 bytes and the flags and code allow it, long otherwise. TBasedSWFStream holds the
 * frame rectangle, rate, count and version. SaveToStream writes the header, then the body, either
 * copied as it is or deflated through TZlibWriter, whose progress feeds OnProgress.
 */
#include "SWFObject.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void TSWFObject::WriteToStream(TBitsEngine& BE) {
    // Without a body, End and ShowFrame take the short header unless they were read with the long one.
    if ((TagID == 0 || TagID == 1) && !ForceLongHeader) {
        BE.WriteWord(static_cast<uint16_t>(TagID << 6));
        BodySize = 0;
        return;
    }
    WriteFramed(BE);
}

void TSWFObject::WriteFramed(TBitsEngine& BE) {
    // Writing in place needs an aligned bit engine on a memory stream positioned at its end,
    // because the header room and the body are appended at Size() and the header is patched at
    // that starting offset.
    if (auto* Memory = dynamic_cast<TMemoryStream*>(BE.Stream);
        Memory && BodyWritesInPlace() && BE.BitCount == 0 && Memory->Position() == Memory->Size()) {
        WriteFramedInPlace(*Memory);
        return;
    }
    // The body is measured before its header is written, so no length needs patching afterwards.
    TMemoryStream Body;
    TBitsEngine BodyEngine(Body);
    WriteTagBody(BodyEngine);
    BodyEngine.FlushLastByte(true);
    if (!TrailingBytes.empty()) Body.Write(TrailingBytes.data(), TrailingBytes.size());
    BodySize = static_cast<int32_t>(Body.Size());
    // A short header packs the length into the low six bits of the code word; TagID 4 with a
    // 5-byte body gives 4 << 6 | 5 = 0x105. The value 63 in those bits flags a following 32-bit
    // length, so that form is taken by bodies of 63 bytes or more, by forced tags, and by
    // AlwaysLongHeader codes not forced short.
    if (UsesLongHeader()) {
        BE.WriteWord(static_cast<uint16_t>((TagID << 6) | 63));
        BE.WriteDWord(static_cast<uint32_t>(BodySize));
    } else {
        BE.WriteWord(static_cast<uint16_t>((TagID << 6) | BodySize));
    }
    BE.Stream->Write(Body.Memory(), Body.Bytes().size());
}

void TSWFObject::WriteFramedInPlace(TMemoryStream& Target) {
    // Room for the long header goes first; a short header moves the (then small) body back over it.
    const int64_t Start = Target.Size();
    const uint8_t Room[6] = {};
    Target.Write(Room, sizeof Room);
    TBitsEngine BodyEngine(Target);
    WriteTagBody(BodyEngine);
    BodyEngine.FlushLastByte(true);
    if (!TrailingBytes.empty()) Target.Write(TrailingBytes.data(), TrailingBytes.size());
    const int64_t End = Target.Size();
    // The six reserved bytes are excluded, so BodySize counts the body and trailing bytes only.
    BodySize = static_cast<int32_t>(End - Start - 6);
    uint8_t* Header = Target.Memory() + Start;
    if (UsesLongHeader()) {
        const uint16_t Code = static_cast<uint16_t>((TagID << 6) | 63);
        const uint32_t Length = static_cast<uint32_t>(BodySize);
        const uint8_t Bytes[6] = {static_cast<uint8_t>(Code),         static_cast<uint8_t>(Code >> 8),
                                  static_cast<uint8_t>(Length),       static_cast<uint8_t>(Length >> 8),
                                  static_cast<uint8_t>(Length >> 16), static_cast<uint8_t>(Length >> 24)};
        std::memcpy(Header, Bytes, sizeof Bytes);
    } else {
        const uint16_t Code = static_cast<uint16_t>((TagID << 6) | BodySize);
        Header[0] = static_cast<uint8_t>(Code);
        Header[1] = static_cast<uint8_t>(Code >> 8);
        // Only here is the body known to be under 63 bytes, so shifting it four bytes back and
        // trimming four bytes off the end stays cheap.
        std::memmove(Header + 2, Header + 6, static_cast<size_t>(BodySize));
        Target.SetSize(End - 4);
    }
    // The position is left at the end, so the next tag can take the in-place path again.
    Target.SetPosition(Target.Size());
}

TMemoryStream& TSWFDataObject::Data() {
    // The stream is created on first use, so a record that was never read or filled has a null
    // Data_ and DataSize 0.
    if (!Data_) Data_ = std::make_shared<TMemoryStream>();
    return *Data_;
}

void TSWFDataObject::AssignFrom(const TBasedSWFObject& Source) {
    Assign(Source);
    // Assign shares the source's stream; replacing it with a copy of its bytes gives this record
    // data of its own, while a null Data_ stays null.
    if (Data_) Data_ = std::make_shared<TMemoryStream>(Data_->Bytes());
}

void TSWFDataObject::WriteData(TBitsEngine& BE) {
    // A set OnDataWrite replaces the stored data entirely; with neither set, nothing is written.
    if (OnDataWrite) {
        OnDataWrite(BE);
    } else if (Data_ && Data_->Size() > 0) {
        BE.WriteBytes(Data_->Memory(), Data_->Bytes().size());
    }
}

void TSWFDataObject::ReadRestAsData(TBitsEngine& BE) {
    int64_t N = BE.Stream->Remaining();
    std::vector<uint8_t> Bytes(static_cast<size_t>(N));
    if (N) BE.ReadBytes(Bytes.data(), Bytes.size());
    // A new stream is always installed, empty when no bytes remain, which also detaches this
    // record from any stream it shared.
    Data_ = std::make_shared<TMemoryStream>(std::move(Bytes));
}

void TSWFByteCodeTag::WriteToStream(TBitsEngine& BE) {
    // The header carries the code the bytes were read under, not RawTagID, and TagID is put back
    // afterwards, also when writing throws. Going straight to WriteFramed skips the End and
    // ShowFrame shortcut, so the stored body is always emitted.
    TagID = OriginalTagID;
    try {
        WriteFramed(BE);
    } catch (...) {
        TagID = RawTagID;
        throw;
    }
    TagID = RawTagID;
}

TBasedSWFStream::TBasedSWFStream() = default;

TBasedSWFStream::TBasedSWFStream(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, float FrameRate,
                                 bool PixelUnits) {
    // UnitFactor_ is set first, since the frame rectangle is scaled by it; with pixel units a
    // Right of 550 is stored as 11000.
    SetPixelUnits(PixelUnits);
    FrameSize = {Left * UnitFactor_, Top * UnitFactor_, Right * UnitFactor_, Bottom * UnitFactor_};
    FrameRate_ = SingleToWord(FrameRate);
}

TBasedSWFStream::~TBasedSWFStream() = default;

TStream& TBasedSWFStream::BodyStream() {
    // Until SetBodyStream supplies a stream, the body is an owned memory stream created on first
    // use.
    if (!Body_) {
        OwnedBody_ = std::make_unique<TMemoryStream>();
        Body_ = OwnedBody_.get();
    }
    return *Body_;
}

void TBasedSWFStream::SetBodyStream(TStream* S) {
    // An earlier reference from BodyStream to the owned stream dies here; a null S makes the next
    // BodyStream call create a fresh owned stream.
    OwnedBody_.reset();
    Body_ = S;
}

void TBasedSWFStream::SetFrameRate(float Rate) {
    FrameRate_ = SingleToWord(Rate);
    HeaderChanged();
}

void TBasedSWFStream::SetWidth(int32_t W) {
    FrameSize.Right = FrameSize.Left + W * UnitFactor_;
    HeaderChanged();
}

void TBasedSWFStream::SetHeight(int32_t H) {
    FrameSize.Bottom = FrameSize.Top + H * UnitFactor_;
    HeaderChanged();
}

void TBasedSWFStream::SetPixelUnits(bool B) {
    PixelUnits_ = B;
    // Only the factor changes. FrameSize keeps its stored values, so Width and Height are
    // afterwards divided by the new factor.
    UnitFactor_ = B ? 20 : 1;
}

void TBasedSWFStream::SetVersion(uint8_t V) {
    Version_ = (Compressed_ && V < 6) ? 6 : V;
    HeaderChanged();
}

void TBasedSWFStream::SetCompressed(bool B) {
    Compressed_ = B;
    if (B && Version_ < 6) Version_ = 6;
    HeaderChanged();
}

int TBasedSWFStream::HeaderSize() const {
    recRect R = SWFRectOf(FrameSize, false);
    // The header is the eight bytes of part 1, the bit-packed rectangle, and the rate and count
    // words. The rectangle is a 5-bit width field and four fields of NBits, rounded up to whole
    // bytes: with NBits 15, 12 + (5 + 60 + 7) / 8 = 21.
    int NBits = GetSignedBitsCount(static_cast<int32_t>(MaxAbs(R.XMin, R.XMax, R.YMin, R.YMax)), 1);
    return 12 + (5 + 4 * NBits + 7) / 8;
}

void TBasedSWFStream::WriteHeader(TStream& Stream, int Part) {
    if (Part == 0 || Part == 1) {
        // FileLength_ goes out little-endian after the three signature bytes and the version.
        uint8_t Head[8] = {static_cast<uint8_t>(Signature_[0]),     static_cast<uint8_t>(Signature_[1]),
                           static_cast<uint8_t>(Signature_[2]),     Version_,
                           static_cast<uint8_t>(FileLength_),       static_cast<uint8_t>(FileLength_ >> 8),
                           static_cast<uint8_t>(FileLength_ >> 16), static_cast<uint8_t>(FileLength_ >> 24)};
        Stream.Write(Head, 8);
    }
    if (Part == 0 || Part == 2) {
        TBitsEngine BE(Stream);
        BE.WriteRect(FrameSize);
        BE.WriteWord(FrameRate_);
        BE.WriteWord(FrameCount);
    }
}

namespace {
// Deflates everything written to it into Target as one zlib stream, reporting progress per 64 KB of output.
class TZlibWriter {
  public:
    TZlibWriter(TStream& Target, std::function<void(uint64_t Consumed)> OnBlock)
        : Target_(Target), OnBlock_(std::move(OnBlock)) {
        if (deflateInit(&Z_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw ESWFError("zlib: cannot start compression");
        Out_.resize(1 << 16);
    }
    ~TZlibWriter() { deflateEnd(&Z_); }
    void Write(const uint8_t* Data, size_t Count) { Pump(Data, Count, Z_NO_FLUSH); }
    void Finish() { Pump(nullptr, 0, Z_FINISH); }

  private:
    void Pump(const uint8_t* Data, size_t Count, int Flush) {
        Z_.next_in = const_cast<Bytef*>(Data);
        Z_.avail_in = static_cast<uInt>(Count);
        // Each pass offers a fresh 64 KB output buffer and writes whatever deflate produced. A
        // completely filled buffer may leave output pending, so the loop ends only once all input
        // is taken with room to spare or, when finishing, once deflate reports the stream's end.
        for (;;) {
            Z_.next_out = Out_.data();
            Z_.avail_out = static_cast<uInt>(Out_.size());
            int R = deflate(&Z_, Flush);
            if (R == Z_STREAM_ERROR) throw ESWFError("zlib: compression failed");
            size_t Produced = Out_.size() - Z_.avail_out;
            if (Produced) Target_.Write(Out_.data(), Produced);
            // Progress is reported only after a full buffer, with the total of input bytes taken
            // so far.
            if (Produced == Out_.size() && OnBlock_) OnBlock_(Z_.total_in);
            if (Flush == Z_FINISH ? R == Z_STREAM_END : (Z_.avail_in == 0 && Z_.avail_out != 0)) break;
        }
    }
    TStream& Target_;
    std::function<void(uint64_t)> OnBlock_;
    z_stream Z_{};
    std::vector<uint8_t> Out_;
};
}  // namespace

void TBasedSWFStream::SaveToStream(TStream& Stream) {
    TStream& Body = BodyStream();
    // FileLength_ counts the uncompressed header and body, even when the file is compressed.
    FileLength_ = static_cast<uint32_t>(HeaderSize() + Body.Size());
    // The body is rewound so the plain copy and the chunked reads below start at its first byte.
    Body.SetPosition(0);
    if (!Compressed_) {
        Signature_ = {'F', 'W', 'S'};
        WriteHeader(Stream, 0);
        Stream.CopyFrom(Body);
        return;
    }
    Signature_ = {'C', 'W', 'S'};
    // The version is raised without HeaderChanged; the first eight bytes stay uncompressed.
    if (Version_ < 6) Version_ = 6;
    WriteHeader(Stream, 1);
    const int64_t BodySize = Body.Size();
    TZlibWriter Z(Stream, [this, BodySize](uint64_t Consumed) {
        if (!OnProgress) return;
        // A floor of 1 keeps the division defined for small bodies; the result is clamped to
        // 0..100 and reported as stage 2.
        double Denominator = std::max<double>(1.0, static_cast<double>(BodySize - 22));
        int Percent = static_cast<int>(std::lround(100.0 * static_cast<double>(Consumed) / Denominator));
        OnProgress(*this, std::clamp(Percent, 0, 100), 2);
    });
    TMemoryStream HeaderRest;
    // The rest of the header is deflated together with the body as one zlib stream.
    WriteHeader(HeaderRest, 2);
    Z.Write(HeaderRest.Memory(), HeaderRest.Bytes().size());
    if (auto* Mem = dynamic_cast<TMemoryStream*>(&Body)) {
        // A memory body is compressed in place, without an intermediate copy.
        Z.Write(Mem->Memory(), Mem->Bytes().size());
    } else {
        std::vector<uint8_t> Chunk(1 << 16);
        for (;;) {
            size_t Got = Body.Read(Chunk.data(), Chunk.size());
            if (Got == 0) break;
            Z.Write(Chunk.data(), Got);
        }
    }
    // Finish flushes deflate's pending output and the stream trailer.
    Z.Finish();
}

void TBasedSWFStream::SaveToFile(const std::string& FileName) {
    // Commit is reached only when SaveToStream returns normally.
    TSafeFileWriter Writer(FileName);
    SaveToStream(Writer.Stream());
    Writer.Commit();
}
