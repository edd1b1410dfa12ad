/*
 * Loads a picture into an image character and writes it as a JPEG or lossless bitmap definition
 * tag. LoadDataFromFile runs the movie's OnLoadCustomImage hook and then dispatches on the
 * extension. JPEG files are checked and sized, or re-encoded to baseline in memory; BMP files and
 * the pluggable loader fill BMPReader, which MakeInfo then analyses. SetAsJPEG moves a picture
 * between a decoded bitmap and JPEG bytes with a separate alpha plane. WriteToStream picks the tag
 * from AsJPEG_, the alpha plane and HasAlpha_, and builds lossless data lazily when Data_ is
 * missing or empty.
 */
#include "FlashImage.h"

#include <cstring>
#include <filesystem>

#include "FlashMovie.h"
#include "JPEGCodec.h"
#include "LosslessData.h"
#include "SWFTags.h"
#include "VipsLoader.h"

namespace {

// The loader every movie starts with: PNG, GIF, TIFF, WebP and the other formats libvips reads.
void LoadWithVips(TFlashImage& Image, const std::string& FileName) {
    // The loader only fills the bitmap; MakeInfo then analyses it and throws when nothing was
    // decoded.
    LoadPictureWithVips(FileName, Image.BMPReader());
    Image.MakeInfo();
}

// A function-local static, initialised with the libvips loader on first call and replaced for
// every image by SetCustomImageLoader.
TCustomImageLoader& LoaderSlot() {
    static TCustomImageLoader Loader = LoadWithVips;
    return Loader;
}

// Deep copy: the pixel rows go as one block of RowStride × Height bytes from ScanLine(0), and all
// 256 palette entries are copied whatever the bit depth. An empty source frees the target's bitmap
// instead.
void CopyBitmap(const TBMPReader& From, TBMPReader& To) {
    if (From.Empty()) {
        To.FreeBitmap();
        return;
    }
    To.Create(From.Width(), From.Height(), From.BitCount());
    std::memcpy(To.ScanLine(0), From.ScanLine(0), From.RowStride() * static_cast<size_t>(From.Height()));
    std::copy(From.Palette(), From.Palette() + 256, To.Palette());
    To.SetTransparentIndex(From.TransparentIndex());
}

template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& P) {
    // A null pointer stays null; otherwise the pointee is copied into a new allocation, so the two
    // images never share a stream.
    return P ? std::make_unique<T>(*P) : nullptr;
}

// A file cut short loses its end-of-image marker; one that has it is taken as whole without decoding.
bool EndsWithEOI(const std::string& FileName) {
    TFileStream F(FileName, TFileStream::Mode::Read);
    // A file shorter than two bytes counts as lacking the marker and is therefore decoded in full.
    if (F.Size() < 2) return false;
    F.SetPosition(F.Size() - 2);
    uint8_t End[2] = {0, 0};
    return F.Read(End, 2) == 2 && End[0] == 0xFF && End[1] == 0xD9;
}

std::vector<uint8_t> FileContents(const std::string& FileName) {
    TMemoryStream S;
    S.LoadFromFile(FileName);
    return S.TakeBytes();
}

}  // namespace

// Takes effect for every later load; an empty function makes any extension other than JPEG and BMP
// throw in LoadDataFromFile.
void SetCustomImageLoader(TCustomImageLoader Loader) {
    LoaderSlot() = std::move(Loader);
}

const TCustomImageLoader& CustomImageLoader() {
    return LoaderSlot();
}

// ---- TFlashImage ------------------------------------------------------------------------------------------

TFlashImage::TFlashImage(TFlashMovie* Owner, const std::string& FileName) {
    // Owner is set before loading so the movie's OnLoadCustomImage hook and CheckImageAlpha apply;
    // a failing load throws out of the constructor.
    Owner_ = Owner;
    if (!FileName.empty()) LoadDataFromFile(FileName);
}

TFlashImage::TFlashImage(const TFlashImage& Other) : TFlashIDObject(Other) {
    CopyFrom(Other);
}

TFlashImage::~TFlashImage() = default;

// BMPReader_ is reset first so that, on Assign, an old bitmap does not survive when Other has
// none. The character identity is not copied here; Assign adds it through AssignCharacter.
void TFlashImage::CopyFrom(const TFlashImage& Other) {
    ConvertProgressive = Other.ConvertProgressive;
    AlphaData_ = CopyOf(Other.AlphaData_);
    AsJPEG_ = Other.AsJPEG_;
    BMPReader_.reset();
    if (Other.BMPReader_) CopyBitmap(*Other.BMPReader_, BMPReader());
    ColorCount_ = Other.ColorCount_;
    Data_ = CopyOf(Other.Data_);
    DataKind_ = Other.DataKind_;
    FileName_ = Other.FileName_;
    HasAlpha_ = Other.HasAlpha_;
    Height_ = Other.Height_;
    PaddedWidth_ = Other.PaddedWidth_;
    Width_ = Other.Width_;
    Format_ = Other.Format_;
}

void TFlashImage::Assign(const TBasedSWFObject& Source) {
    const auto& Other = dynamic_cast<const TFlashImage&>(Source);
    // Self-assignment must return early: CopyFrom resets BMPReader_ before copying from Other's
    // bitmap.
    if (&Other == this) return;
    CopyFrom(Other);
    AssignCharacter(Other);
}

std::unique_ptr<TBasedSWFObject> TFlashImage::Clone() const {
    return std::make_unique<TFlashImage>(*this);
}

TBMPReader& TFlashImage::BMPReader() {
    if (!BMPReader_) BMPReader_ = std::make_unique<TBMPReader>();
    return *BMPReader_;
}

std::string TFlashImage::Label() const {
    // For example, character 7 without a file name is labelled "image 7".
    return FileName_.empty() ? "image " + std::to_string(CharacterID()) : FileName_;
}

// The TBMPReader object itself is kept and only its bitmap freed; ConvertProgressive is left alone
// too.
void TFlashImage::ClearData() {
    AlphaData_.reset();
    AsJPEG_ = false;
    if (BMPReader_) BMPReader_->FreeBitmap();
    ColorCount_ = 0;
    Data_.reset();
    DataKind_ = TDataKind::None;
    HasAlpha_ = false;
    Width_ = Height_ = 0;
    PaddedWidth_ = 0;
    Format_ = 0;
}

// ---- Loading ----------------------------------------------------------------------------------------------

void TFlashImage::LoadDataFromFile(const std::string& FileName) {
    // The name is stored before the hook runs, so the hook, Label and LoadJPEGFile all see it.
    FileName_ = FileName;
    ClearData();
    if (Owner_ && Owner_->OnLoadCustomImage) {
        bool Continue = true;
        // Setting Continue to false hands the load to the hook and skips the extension dispatch
        // below.
        Owner_->OnLoadCustomImage(*this, FileName, Continue);
        if (!Continue) return;
    }
    // The comparison is on the upper-cased extension, so "photo.jpeg" matches "JPEG".
    const std::string Extension = UpperExtension(FileName);
    if (Extension == "JPG" || Extension == "JPEG") {
        LoadJPEGFile();
    } else if (Extension == "BMP") {
        BMPReader().LoadFromFile(FileName);
        MakeInfo();
    } else if (CustomImageLoader()) {
        CustomImageLoader()(*this, FileName);
    } else {
        throw ESWFError("Image format \"" + Extension + "\" not supported!");
    }
}

// A baseline JPEG is only sized here and copied from the file when the tag is written; any other frame
// (progressive above all) is re-encoded as baseline into memory, since old players show only baseline.
void TFlashImage::LoadJPEGFile() {
    AsJPEG_ = true;
    const TJPEGFrame Frame = ReadJPEGFrame(FileName_);
    Width_ = Frame.Width;
    Height_ = Frame.Height;
    // Sized needs a sequential frame with nonzero width and height. With conversion off, any frame
    // marker that is found is kept as it is, progressive frames included.
    const bool Sized = Frame.Sequential() && Width_ && Height_;
    if (Sized || (!ConvertProgressive && Frame.Marker)) {
        // A cut-off file is decoded once so that it fails now, naming the file, and not in the player.
        if (!EndsWithEOI(FileName_)) {
            const std::vector<uint8_t> Bytes = FileContents(FileName_);
            TBMPReader Check;
            DecodeJPEG(Bytes.data(), Bytes.size(), FileName_, Check);
        }
        DataKind_ = TDataKind::JPEGFile;
        return;
    }
    // Without a marker and with conversion off the load fails; with conversion on, every frame
    // that is not Sized is converted.
    if (!ConvertProgressive) throw ESWFError(FileName_ + ": no JPEG frame header found");
    std::vector<uint8_t> Baseline = ConvertToBaselineJPEG(FileContents(FileName_), FileName_);
    // The dimensions are read again from the converted bytes, because the original frame did not
    // give usable ones.
    const TJPEGFrame Converted = ReadJPEGFrame(Baseline.data(), Baseline.size());
    Width_ = Converted.Width;
    Height_ = Converted.Height;
    Data_ = std::make_unique<TMemoryStream>(std::move(Baseline));
    DataKind_ = TDataKind::JPEGMemory;
}

void TFlashImage::LoadDataFromStream(TStream& Stream) {
    ClearData();
    // The file name, or else a generic label, is handed on for error messages.
    BMPReader().LoadFromStream(Stream, FileName_.empty() ? "bitmap stream" : FileName_);
    MakeInfo();
}

void TFlashImage::LoadDataFromBitmap(const TBMPReader& Bitmap) {
    // With the image's own bitmap as input, ClearData would free the very pixels to be copied, so
    // it is only analysed again.
    if (&Bitmap == BMPReader_.get()) {
        MakeInfo();
        return;
    }
    ClearData();
    CopyBitmap(Bitmap, BMPReader());
    MakeInfo();
}

void TFlashImage::MakeInfo() {
    if (!BMPReader_ || BMPReader_->Empty()) throw ESWFError(Label() + ": the image holds no bitmap");
    const TLosslessInfo Info = AnalyseLosslessBitmap(*BMPReader_);
    Width_ = Info.Width;
    Height_ = Info.Height;
    Format_ = Info.Format;
    PaddedWidth_ = Info.PaddedWidth;
    ColorCount_ = Info.ColorCount;
    HasAlpha_ = Info.HasAlpha;
    // Any JPEG state and any stale lossless data are dropped; Data_ is rebuilt by MakeLosslessData
    // when the image is written.
    AsJPEG_ = false;
    AlphaData_.reset();
    Data_.reset();
    DataKind_ = TDataKind::Lossless;
}

// ---- Conversions and alpha --------------------------------------------------------------------------------

void TFlashImage::SetAsJPEG(bool Value) {
    // Nothing happens when the image is already in the requested state.
    if (Value == AsJPEG_) return;
    if (Value) {
        if (!BMPReader_ || BMPReader_->Empty()) throw ESWFError(Label() + ": no bitmap to store as JPEG");
        // Format_ 0 means not analysed yet; analysing first lets PaletteAlpha see the palette's
        // transparency.
        if (Format_ == 0) MakeInfo();
        // Taken before HasAlpha_ is cleared below, so that palette transparency can be rebuilt as
        // an alpha plane.
        const bool PaletteAlpha = Format_ == 3 && HasAlpha_;
        Data_ = std::make_unique<TMemoryStream>(EncodeJPEG(*BMPReader_, 100));
        DataKind_ = TDataKind::JPEGMemory;
        AsJPEG_ = true;
        HasAlpha_ = false;
        // The bitmap stays in BMPReader_: a 32-bit one gives its own alpha bytes, which always
        // match the size, and a colour-mapped one gives its palette alpha.
        if (BMPReader_->BitCount() == 32)
            SetAlphaFromBMP(*BMPReader_);
        else if (PaletteAlpha)
            SetAlphaFromPalette();
        return;
    }
    // The file-backed kinds read the file again, in-memory JPEG comes from Data_, and anything
    // else passes an empty buffer to DecodeJPEG.
    const std::vector<uint8_t> JPEG = DataKind_ == TDataKind::JPEGFile || DataKind_ == TDataKind::JPEGStream
                                          ? FileContents(FileName_)
                                          : (Data_ ? Data_->Bytes() : std::vector<uint8_t>{});
    TBMPReader& Bitmap = BMPReader();
    DecodeJPEG(JPEG.data(), JPEG.size(), Label(), Bitmap);
    const size_t Pixels = static_cast<size_t>(Bitmap.Width()) * Bitmap.Height();
    // The plane is kept only at one byte per decoded pixel; a 100 × 50 picture needs exactly 5000
    // bytes.
    const bool KeepAlpha = AlphaData_ && AlphaData_->Bytes().size() == Pixels;
    if (KeepAlpha) {
        // The alpha plane survives as the alpha bytes of a 32-bit bitmap.
        TBMPReader Colour;
        // The decoded colours are set aside because Create replaces the bitmap with a 32-bit one.
        // Each pixel's three colour bytes are copied, and its alpha byte goes fourth.
        CopyBitmap(Bitmap, Colour);
        Bitmap.Create(Colour.Width(), Colour.Height(), 32);
        const uint8_t* A = AlphaData_->Memory();
        for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
            const uint8_t* From = Colour.ImageRow(Y);
            uint8_t* To = Bitmap.ImageRow(Y);
            for (int32_t X = 0; X < Bitmap.Width(); ++X, From += 3, To += 4, ++A) {
                std::memcpy(To, From, 3);
                To[3] = *A;
            }
        }
    }
    Width_ = static_cast<uint16_t>(Bitmap.Width());
    Height_ = static_cast<uint16_t>(Bitmap.Height());
    AlphaData_.reset();
    // Data_ is empty and Format_ is 0, so WriteToStream runs MakeInfo and MakeLosslessData for the
    // new bitmap.
    Data_ = std::make_unique<TMemoryStream>();
    DataKind_ = TDataKind::EmptyMemory;
    AsJPEG_ = false;
    HasAlpha_ = KeepAlpha;
    Format_ = 0;
}

void TFlashImage::SetAlphaIndex(int Index, uint8_t Alpha) {
    // The call is silently ignored for JPEG images, formats other than colour-mapped, a missing
    // bitmap, or an index outside the colour count; 16 colours accept 0 to 15.
    if (AsJPEG_ || Format_ != 3 || !BMPReader_ || Index < 0 || static_cast<uint32_t>(Index) >= ColorCount_)
        return;
    TRGBQuad& Entry = BMPReader_->Palette()[Index];
    Entry.rgbReserved = Alpha;
    if (Alpha == 0) Entry.rgbRed = Entry.rgbGreen = Entry.rgbBlue = 0;
    HasAlpha_ = true;
    // Data_ is dropped so the lossless data is made again from the changed palette.
    Data_.reset();  // made again from the changed palette
}

void TFlashImage::SetAlphaFromBMP(const TBMPReader& Mask) {
    const int Bits = Mask.BitCount();
    // Empty masks, and masks of more than 8 bits other than 32, are ignored.
    if (Mask.Empty() || (Bits > 8 && Bits != 32)) return;
    if (Mask.Width() != Width_ || Mask.Height() != Height_)
        throw ESWFError(Label() + ": the alpha mask of " + std::to_string(Mask.Width()) + " x " +
                        std::to_string(Mask.Height()) + " pixels does not fit the picture of " +
                        std::to_string(Width_) + " x " + std::to_string(Height_));
    // A JPEG image keeps the mask as a separate plane for DefineBitsJPEG3. A 32-bit lossless image
    // (format 1) takes it into the fourth byte of every pixel, one plane byte per pixel, row by
    // row.
    if (AsJPEG_) {
        AlphaData_ = std::make_unique<TMemoryStream>(AlphaPlane(Mask));
        HasAlpha_ = true;
    } else if (Format_ == 1) {
        const std::vector<uint8_t> Alpha = AlphaPlane(Mask);
        const uint8_t* A = Alpha.data();
        for (int32_t Y = 0; Y < BMPReader_->Height(); ++Y) {
            uint8_t* P = BMPReader_->ImageRow(Y);
            for (int32_t X = 0; X < BMPReader_->Width(); ++X) P[4 * X + 3] = *A++;
        }
        HasAlpha_ = true;
        Data_.reset();
    }
    // Other lossless formats have no alpha channel to fill (DefineBitsLossless2 takes formats 3 and 5 only).
}

void TFlashImage::SetAlphaFromPalette() {
    // Needs a non-null BMPReader_; SetAsJPEG calls this only after checking for a bitmap.
    const TBMPReader& B = *BMPReader_;
    std::vector<uint8_t> Alpha;
    Alpha.reserve(static_cast<size_t>(B.Width()) * B.Height());
    for (int32_t Y = 0; Y < B.Height(); ++Y) {
        const uint8_t* Row = B.ImageRow(Y);
        for (int32_t X = 0; X < B.Width(); ++X)
            Alpha.push_back(B.Palette()[B.PixelIndex(Row, X)].rgbReserved);
    }
    AlphaData_ = std::make_unique<TMemoryStream>(std::move(Alpha));
    HasAlpha_ = true;
}

void TFlashImage::MakeLosslessData() {
    // JPEG images have no lossless data to make.
    if (AsJPEG_) throw ESWFError(Label() + ": the picture is held as JPEG data");
    if (Format_ == 0) MakeInfo();
    if (!BMPReader_ || BMPReader_->Empty()) throw ESWFError(Label() + ": the image holds no bitmap");
    TLosslessInfo Info;
    Info.Format = Format_;
    Info.Width = Width_;
    Info.Height = Height_;
    Info.PaddedWidth = PaddedWidth_;
    Info.ColorCount = ColorCount_;
    Info.HasAlpha = HasAlpha_;
    // BMP files mostly leave the alpha bytes of 32-bit pixels 0: a movie looks at them only when told to.
    const bool CheckAlpha = !Owner_ || Owner_->CheckImageAlpha;
    Data_ = std::make_unique<TMemoryStream>(::MakeLosslessData(*BMPReader_, Info, CheckAlpha));
    DataKind_ = TDataKind::Lossless;
}

// ---- Writing ----------------------------------------------------------------------------------------------

uint64_t TFlashImage::WrittenSizeHint() const {
    // The alpha plane is counted uncompressed. The file-backed kinds are measured on disk, and a
    // file that cannot be measured adds nothing.
    uint64_t Size = 16 + (AlphaData_ ? AlphaData_->Bytes().size() : 0);
    if (DataKind_ == TDataKind::JPEGFile || DataKind_ == TDataKind::JPEGStream) {
        std::error_code Error;
        const auto FileSize = std::filesystem::file_size(FileName_, Error);
        if (!Error) Size += FileSize;
    } else if (Data_) {
        Size += static_cast<uint64_t>(Data_->Size());
    }
    return Size;
}

void TFlashImage::WriteJPEGData(TBitsEngine& BE) {
    static const uint8_t Prefix[4] = {0xFF, 0xD9, 0xFF, 0xD8};
    BE.WriteBytes(Prefix, sizeof Prefix);
    if (DataKind_ == TDataKind::JPEGFile || DataKind_ == TDataKind::JPEGStream) {
        TFileStream File(FileName_, TFileStream::Mode::Read);
        // The file is copied in 64 KiB chunks until Read returns 0, so it must still exist when
        // the movie is written.
        std::vector<uint8_t> Buffer(size_t{1} << 16);
        while (const size_t N = File.Read(Buffer.data(), Buffer.size())) BE.WriteBytes(Buffer.data(), N);
    } else {
        BE.WriteBytes(Data_->Memory(), Data_->Bytes().size());
    }
}

void TFlashImage::WriteToStream(TBitsEngine& BE) {
    if (AsJPEG_) {
        // The file-backed kinds need no bytes in memory; the other kinds fail here without them.
        const bool InFile = DataKind_ == TDataKind::JPEGFile || DataKind_ == TDataKind::JPEGStream;
        if (!InFile && (!Data_ || !Data_->Size()))
            throw ESWFError(Label() + ": the image holds no JPEG data");
        auto WriteJPEG = [this](TBitsEngine& E) { WriteJPEGData(E); };
        // A non-empty alpha plane selects DefineBitsJPEG3, and the plane is zlib-compressed only
        // at write time.
        if (AlphaData_ && AlphaData_->Size()) {
            TSWFDefineBitsJPEG3 Tag;
            Tag.CharacterID = CharacterID();
            Tag.OnDataWrite = WriteJPEG;
            Tag.OnAlphaWrite = [this](TBitsEngine& E) {
                const std::vector<uint8_t> Z = ZlibCompress(AlphaData_->Memory(), AlphaData_->Bytes().size());
                E.WriteBytes(Z.data(), Z.size());
            };
            Tag.WriteToStream(BE);
        } else {
            TSWFDefineBitsJPEG2 Tag;
            Tag.CharacterID = CharacterID();
            Tag.OnDataWrite = WriteJPEG;
            Tag.WriteToStream(BE);
        }
        return;
    }
    if (Format_ == 0) MakeInfo();
    // Lossless data is made here when it was never built or was dropped, for example by
    // SetAlphaIndex or SetAsJPEG(false).
    if (!Data_ || !Data_->Size()) MakeLosslessData();
    std::unique_ptr<TSWFDefineBitsLossless> Tag =
        HasAlpha_ ? std::make_unique<TSWFDefineBitsLossless2>() : std::make_unique<TSWFDefineBitsLossless>();
    Tag->CharacterID = CharacterID();
    // The internal format 1 (32-bit with alpha) is written as tag format 5, the same as 24-bit.
    Tag->BitmapFormat = Format_ == 1 ? 5 : Format_;
    Tag->BitmapWidth = Width_;
    Tag->BitmapHeight = Height_;
    // The table size is stored as the colour count minus one, so 256 colours give 255.
    if (Format_ == 3) Tag->BitmapColorTableSize = static_cast<uint8_t>(ColorCount_ - 1);
    Tag->OnDataWrite = [this](TBitsEngine& E) { E.WriteBytes(Data_->Memory(), Data_->Bytes().size()); };
    Tag->WriteToStream(BE);
}

// ---- The movie's image factory ----------------------------------------------------------------------------

TFlashImage* TFlashMovie::AddImage(const std::string& FileName) {
    // The picture is loaded before the image becomes a character, so a failing load leaves no trace.
    TFlashImage* Image = RegisterCharacter(std::make_unique<TFlashImage>(this, FileName));
    // The image joins the movie's image list only after it has been registered as a character.
    Images().Add(Image);
    return Image;
}
