// An image character: a picture file turned into DefineBitsJPEG2, DefineBitsJPEG3, DefineBitsLossless or
// DefineBitsLossless2.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BMPReader.h"
#include "FlashObject.h"
#include "Stream.h"

class TFlashImage;

// Loads pictures whose extension is neither JPEG nor BMP into Image (through LoadDataFromStream or its
// BMPReader). Installed once at start; the libvips loader installs itself.
using TCustomImageLoader = std::function<void(TFlashImage& Image, const std::string& FileName)>;
void SetCustomImageLoader(TCustomImageLoader Loader);
const TCustomImageLoader& CustomImageLoader();

class TFlashImage : public TFlashIDObject {
  public:
    // What the data stream holds.
    enum class TDataKind : uint8_t {
        None = 0,
        EmptyMemory = 1,  // an empty memory stream, created on demand
        Lossless = 2,     // lossless data made (or to be made) from BMPReader
        JPEGFile = 3,     // a JPEG file referenced by name, read when written
        JPEGMemory = 4,   // JPEG bytes in memory
        JPEGStream = 5,   // a JPEG file opened as the data stream (written like JPEGFile)
    };

    // A progressive JPEG is re-encoded as baseline JPEG when loaded.
    bool ConvertProgressive = true;

    explicit TFlashImage(TFlashMovie* Owner = nullptr, const std::string& FileName = "");
    TFlashImage(const TFlashImage& Other);
    ~TFlashImage() override;
    void Assign(const TBasedSWFObject& Source) override;
    std::unique_ptr<TBasedSWFObject> Clone() const override;

    void LoadDataFromFile(const std::string& FileName);
    // A BMP file image from Stream's position.
    void LoadDataFromStream(TStream& Stream);
    // Takes a decoded bitmap (what the custom loaders produce).
    void LoadDataFromBitmap(const TBMPReader& Bitmap);
    // Reads size, format, padded width, colour count and transparency from BMPReader.
    void MakeInfo();
    void SetAsJPEG(bool Value);
    void MakeLosslessData();
    // Colour-mapped images only: the palette entry's alpha (0 also makes it black).
    void SetAlphaIndex(int Index, uint8_t Alpha);
    void SetAlphaFromBMP(const TBMPReader& Mask);

    const std::string& FileName() const { return FileName_; }
    uint16_t Width() const { return Width_; }
    uint16_t Height() const { return Height_; }
    bool AsJPEG() const { return AsJPEG_; }
    bool HasAlpha() const { return HasAlpha_; }
    TDataKind DataKind() const { return DataKind_; }
    // 0 not analysed, 3 colour-mapped, 4 15-bit, 5 24-bit, 1 32-bit with alpha.
    uint8_t LosslessFormat() const { return Format_; }
    uint32_t ColorCount() const { return ColorCount_; }
    uint32_t PaddedWidth() const { return PaddedWidth_; }
    // Created on demand.
    TBMPReader& BMPReader();
    bool HasBitmap() const { return BMPReader_ && !BMPReader_->Empty(); }

    // About the bytes WriteToStream will write, for sizing the movie body in advance.
    uint64_t WrittenSizeHint() const;

    int MinVersion() const override { return HasAlpha_ ? 3 : 2; }
    void WriteToStream(TBitsEngine& BE) override;

  private:
    // Forgets the picture (a new load starts from nothing); the file name stays.
    void ClearData();
    void LoadJPEGFile();
    // FF D9 FF D8, then the JPEG: the file itself, read now, or the bytes in memory.
    void WriteJPEGData(TBitsEngine& BE);
    // The alpha plane of a colour-mapped bitmap whose palette carries alpha.
    void SetAlphaFromPalette();
    void CopyFrom(const TFlashImage& Other);
    // The file name, or the character when the image has none, for messages.
    std::string Label() const;

    std::unique_ptr<TMemoryStream> AlphaData_;
    bool AsJPEG_ = false;
    std::unique_ptr<TBMPReader> BMPReader_;
    uint32_t ColorCount_ = 0;
    // JPEG bytes (data kind 4) or the compressed lossless data (data kind 2, empty until made).
    std::unique_ptr<TMemoryStream> Data_;
    TDataKind DataKind_ = TDataKind::None;
    std::string FileName_;
    bool HasAlpha_ = false;
    uint16_t Height_ = 0;
    uint32_t PaddedWidth_ = 0;
    uint16_t Width_ = 0;
    uint8_t Format_ = 0;
};
