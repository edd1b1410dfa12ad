#include "VipsPictureTool.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "Metafile.h"
#include "MetafilePainter.h"
#include "Stream.h"
#include "TextPlaces.h"

namespace {

std::string PictureProblem(const std::string& FileName, const std::string& VipsText);

// Owns one reference to a VipsImage; each step replaces the image by its result.
class TVipsImage {
  public:
    explicit TVipsImage(const std::string& FileName) : FileName_(FileName) {}
    TVipsImage(const TVipsImage&) = delete;
    TVipsImage& operator=(const TVipsImage&) = delete;
    ~TVipsImage() {
        if (Image_) g_object_unref(Image_);
    }
    VipsImage* Get() const { return Image_; }
    int Width() const { return vips_image_get_width(Image_); }
    int Height() const { return vips_image_get_height(Image_); }
    // Takes the result of a vips operation that returned Failed; Next is read only after the operation ran.
    void Take(int Failed, VipsImage*& Next) {
        if (Failed) Fail();
        if (Image_) g_object_unref(Image_);
        Image_ = Next;
        Next = nullptr;
    }
    // The picture cannot be read: its path and the reason, in words a user can act on.
    [[noreturn]] void Fail() const {
        const std::string Why = vips_error_buffer();
        vips_error_clear();
        throw ESWFError(FileName_ + ": " + PictureProblem(FileName_, Why));
    }

  private:
    std::string FileName_;
    VipsImage* Image_ = nullptr;
};

// libvips' own reasons name its loaders and decoders; a user is told what is wrong with the file.
std::string PictureProblem(const std::string& FileName, const std::string& VipsText) {
    std::error_code Error;
    if (std::filesystem::is_regular_file(FileName, Error) && std::filesystem::file_size(FileName, Error) == 0)
        return "the file is empty";
    // named a file, a source or the file's bytes, as the picture was opened
    if (VipsText.find("is not a known file format") != std::string::npos ||
        VipsText.find("is not in a known format") != std::string::npos)
        return "it is not a picture, or not of a kind that can be read";
    if (VipsText.find("image too large") != std::string::npos) return "the picture is too large";
    return "the picture is damaged or incomplete";
}

// libvips reports what it found wrong in a picture as warnings on the terminal ("VIPS-WARNING **: ...");
// what matters of it reaches the user as the error of the picture, so the raw lines are left out.
void DropVipsWarnings(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void StartVips() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (vips_init("pictavo")) throw ESWFError("libvips cannot be started");
        // Every picture is opened through a source of its own (LoadFresh), so libvips' cache of operations
        // never serves one again: it would only hold up to 100 MB of finished pictures.
        vips_cache_set_max(0);
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          DropVipsWarnings, nullptr);
    });
}

// A CMYK picture without a profile of its own is shown by image viewers and browsers with each ink taking
// its share of the light away, red = (1 - cyan) (1 - black), and so on; libvips would convert it through a
// press profile, which dulls every colour. Pictures with a profile keep libvips' conversion through it.
void PlainCMYKToSRGB(TVipsImage& Image, const std::string& FileName) {
    VipsImage* In = Image.Get();
    const VipsBandFormat Format = vips_image_get_format(In);
    const int Bands = vips_image_get_bands(In);
    if (vips_image_get_interpretation(In) != VIPS_INTERPRETATION_CMYK || Bands < 4 ||
        vips_image_get_typeof(In, VIPS_META_ICC_NAME) != 0 ||
        (Format != VIPS_FORMAT_UCHAR && Format != VIPS_FORMAT_USHORT))
        return;
    const double Full = Format == VIPS_FORMAT_USHORT ? 65535 : 255;
    TVipsImage Light(FileName), Black(FileName);
    VipsImage* Out = nullptr;
    Light.Take(vips_extract_band(In, &Out, 0, "n", 3, nullptr), Out);
    Light.Take(vips_linear1(Light.Get(), &Out, -1 / Full, 1, nullptr), Out);
    Black.Take(vips_extract_band(In, &Out, 3, nullptr), Out);
    Black.Take(vips_linear1(Black.Get(), &Out, -255 / Full, 255, nullptr), Out);
    Light.Take(vips_multiply(Light.Get(), Black.Get(), &Out, nullptr), Out);
    if (Bands > 4) {  // the alpha
        TVipsImage Alpha(FileName);
        Alpha.Take(vips_extract_band(In, &Out, 4, "n", Bands - 4, nullptr), Out);
        Alpha.Take(vips_linear1(Alpha.Get(), &Out, 255 / Full, 0, nullptr), Out);
        Light.Take(vips_bandjoin2(Light.Get(), Alpha.Get(), &Out, nullptr), Out);
    }
    Light.Take(vips_round(Light.Get(), &Out, VIPS_OPERATION_ROUND_RINT, nullptr), Out);
    Light.Take(vips_cast_uchar(Light.Get(), &Out, nullptr), Out);
    Image.Take(vips_copy(Light.Get(), &Out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), Out);
}

// Quarter turns counter-clockwise as the vips angle, which turns clockwise.
VipsAngle CounterClockwise(int32_t Degrees) {
    switch ((Degrees / 90 % 4 + 4) % 4) {
        case 1:
            return VIPS_ANGLE_D270;
        case 2:
            return VIPS_ANGLE_D180;
        case 3:
            return VIPS_ANGLE_D90;
        default:
            return VIPS_ANGLE_D0;
    }
}

// Opens a picture through a source of its own: loads by file name are cached by libvips, so a picture changed
// on disk since it was last read would come back as it was. A JPEG may be decoded already shrunk by
// LoadShrink (1, 2, 4 or 8), which saves most of the decoding of a large photo.
VipsImage* LoadFresh(const std::string& FileName, bool Strict, int LoadShrink = 1) {
    VipsSource* Source = vips_source_new_from_file(FileName.c_str());
    if (!Source) return nullptr;
    VipsImage* Image = nullptr;
    if (!vips_foreign_find_load_source(Source)) {
        // kinds read through ImageMagick (BMP, PSD, camera raw ...) have no loader from a source: they are
        // read from the file's bytes, which the picture keeps until it is closed
        g_object_unref(Source);
        vips_error_clear();
        gchar* Bytes = nullptr;
        gsize Length = 0;
        if (!g_file_get_contents(FileName.c_str(), &Bytes, &Length, nullptr)) return nullptr;
        Image = Strict ? vips_image_new_from_buffer(Bytes, Length, "", "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
                       : vips_image_new_from_buffer(Bytes, Length, "", nullptr);
        if (!Image) {
            g_free(Bytes);
            return nullptr;
        }
        g_signal_connect(Image, "close", G_CALLBACK(+[](VipsImage*, gpointer Data) { g_free(Data); }), Bytes);
        return Image;
    }
    if (LoadShrink > 1)
        vips_jpegload_source(Source, &Image, "shrink", LoadShrink, "fail_on",
                             Strict ? VIPS_FAIL_ON_ERROR : VIPS_FAIL_ON_NONE, nullptr);
    else
        Image = Strict ? vips_image_new_from_source(Source, "", "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
                       : vips_image_new_from_source(Source, "", nullptr);
    g_object_unref(Source);
    return Image;
}

// The size of the picture on the canvas and how far the loader may shrink it.
struct TFitted {
    int Width = 0, Height = 0;
    int LoadShrink = 1;
};

// Works the size out on the whole picture, turned upright and by the user's rotation, as the reduction
// always did: to the width, then to the height, never enlarged. libvips reads only the header for it: the
// steps are built and measured, never run. The loader may shrink a JPEG while the picture keeps at least
// twice the size it is reduced to, so the Lanczos3 reduction still does the last part of the work.
TFitted FitPicture(const std::string& Source, int32_t Width, int32_t Height, VipsAngle Turn) {
    TVipsImage Image(Source);
    VipsImage* Out = LoadFresh(Source, true);
    Image.Take(!Out, Out);
    const char* Loader = nullptr;
    const bool Jpeg =
        !vips_image_get_string(Image.Get(), VIPS_META_LOADER, &Loader) && vips_isprefix("jpegload", Loader);
    Image.Take(vips_autorot(Image.Get(), &Out, nullptr), Out);
    if (Turn != VIPS_ANGLE_D0) Image.Take(vips_rot(Image.Get(), &Out, Turn, nullptr), Out);
    const int FullWidth = Image.Width();
    if (Width < Image.Width())
        Image.Take(vips_resize(Image.Get(), &Out, double(Width) / Image.Width(), "kernel",
                               VIPS_KERNEL_LANCZOS3, nullptr),
                   Out);
    if (Height < Image.Height())
        Image.Take(vips_resize(Image.Get(), &Out, double(Height) / Image.Height(), "kernel",
                               VIPS_KERNEL_LANCZOS3, nullptr),
                   Out);
    TFitted Fitted{std::min(Width, Image.Width()), std::min(Height, Image.Height())};
    if (Jpeg && Fitted.Width > 0) {
        const double Factor = double(FullWidth) / Fitted.Width;
        while (Fitted.LoadShrink < 8 && Factor >= 4.0 * Fitted.LoadShrink) Fitted.LoadShrink *= 2;
    }
    return Fitted;
}

// Written beside the target and renamed, so a failure keeps the copy that was there.
// Encoded in memory, the recipe put in as the JPEG's comment, then written beside the target and renamed, so
// a failure keeps the copy that was there.
void SaveWorkingCopy(TVipsImage& Image, const std::string& Target, int32_t Quality,
                     const std::string& Recipe) {
    void* Encoded = nullptr;
    size_t Length = 0;
    if (vips_jpegsave_buffer(Image.Get(), &Encoded, &Length, "Q", std::clamp(Quality, 1, 100), "interlace",
                             TRUE, "strip", TRUE, nullptr))
        Image.Fail();
    const std::unique_ptr<void, void (*)(void*)> EncodedOwner(Encoded, g_free);
    const auto* Bytes = static_cast<const uint8_t*>(Encoded);
    TSafeFileWriter Writer(Target);
    Writer.Stream().Write(Bytes, 2);  // SOI
    if (Recipe.size() + 2 <= 0xFFFF) {
        const uint8_t Marker[4] = {0xFF, 0xFE, static_cast<uint8_t>((Recipe.size() + 2) >> 8),
                                   static_cast<uint8_t>((Recipe.size() + 2) & 0xFF)};
        Writer.Stream().Write(Marker, 4);
        Writer.Stream().Write(Recipe.data(), Recipe.size());
    }
    Writer.Stream().Write(Bytes + 2, Length - 2);
    Writer.Commit();
}

bool IsMetafile(const std::string& FileName) {
    std::string Ext = std::filesystem::path(FileName).extension().string();
    for (char& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Ext == ".EMF" || Ext == ".WMF";
}

// A drawing has no pixels of its own: it is drawn through the canvas's picture output on white paper at the
// size it takes in the frame (larger or smaller), turned by the user's rotation, centred on the background
// colour.
void MetafileWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle, uint32_t BackgroundColor) {
    TMetafile Drawing;
    Drawing.LoadFromFile(Source);
    const int Turns = (Angle / 90 % 4 + 4) % 4;
    const bool Sideways = Turns % 2 == 1;
    const QSize Fitted =
        FittedSize(Drawing.Width(), Drawing.Height(), Sideways ? Height : Width, Sideways ? Width : Height);
    const QColor Background(BackgroundColor & 0xFF, BackgroundColor >> 8 & 0xFF,
                            BackgroundColor >> 16 & 0xFF);
    QImage Picture(Fitted, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(Qt::white);  // the drawing's paper; the background shows around it
    PaintMetafile(Drawing, Picture, QRectF(0, 0, Fitted.width(), Fitted.height()));
    // Counter-clockwise quarter turns.
    if (Turns) Picture = Picture.transformed(QTransform().rotate(-90.0 * Turns));
    QImage Canvas(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB888);
    Canvas.fill(Background);
    {
        QPainter Painter(&Canvas);
        const int X = static_cast<int>(std::nearbyint((Canvas.width() - Picture.width()) / 2.0));
        const int Y = static_cast<int>(std::nearbyint((Canvas.height() - Picture.height()) / 2.0));
        Painter.drawImage(X, Y, Picture);
    }
    TVipsImage Image(Source);
    VipsImage* Out =
        vips_image_new_from_memory_copy(Canvas.constBits(), static_cast<size_t>(Canvas.sizeInBytes()),
                                        Canvas.width(), Canvas.height(), 3, VIPS_FORMAT_UCHAR);
    if (Out && static_cast<qsizetype>(Canvas.width()) * 3 != Canvas.bytesPerLine()) {
        // Rows of a QImage are padded to four bytes: copied row by row instead.
        g_object_unref(Out);
        std::vector<uint8_t> Rows(static_cast<size_t>(Canvas.width()) * 3 * Canvas.height());
        for (int Row = 0; Row < Canvas.height(); ++Row)
            std::copy_n(Canvas.constScanLine(Row), Canvas.width() * 3,
                        Rows.data() + size_t(Row) * Canvas.width() * 3);
        Out = vips_image_new_from_memory_copy(Rows.data(), Rows.size(), Canvas.width(), Canvas.height(), 3,
                                              VIPS_FORMAT_UCHAR);
    }
    Image.Take(!Out, Out);
    SaveWorkingCopy(Image, Target, Quality,
                    WorkingCopyRecipe(Source, Width, Height, Quality, Angle, BackgroundColor));
}

}  // namespace

void TVipsPictureTool::MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                                       int32_t Height, int32_t Quality, int32_t Angle,
                                       uint32_t BackgroundColor) {
    StartVips();
    if (IsMetafile(Source))
        return MetafileWorkingCopy(Source, Target, Width, Height, Quality, Angle, BackgroundColor);
    const VipsAngle Turn = CounterClockwise(Angle);
    const TFitted Fitted = FitPicture(Source, Width, Height, Turn);

    TVipsImage Image(Source);
    VipsImage* Out = LoadFresh(Source, true, Fitted.LoadShrink);
    Image.Take(!Out, Out);
    Image.Take(vips_autorot(Image.Get(), &Out, nullptr), Out);
    PlainCMYKToSRGB(Image, Source);
    Image.Take(vips_colourspace(Image.Get(), &Out, VIPS_INTERPRETATION_sRGB, nullptr), Out);

    // what is transparent shows the background colour
    const double Background[3] = {double(BackgroundColor & 0xFF), double(BackgroundColor >> 8 & 0xFF),
                                  double(BackgroundColor >> 16 & 0xFF)};
    const std::unique_ptr<VipsArrayDouble, void (*)(VipsArrayDouble*)> Owner(
        vips_array_double_new(Background, 3), [](VipsArrayDouble* A) { vips_area_unref(VIPS_AREA(A)); });
    VipsArrayDouble* Fill = Owner.get();
    if (vips_image_hasalpha(Image.Get()))
        Image.Take(vips_flatten(Image.Get(), &Out, "background", Fill, nullptr), Out);
    Image.Take(vips_cast_uchar(Image.Get(), &Out, nullptr), Out);
    if (vips_image_get_bands(Image.Get()) > 3)
        Image.Take(vips_extract_band(Image.Get(), &Out, 0, "n", 3, nullptr), Out);

    if (Turn != VIPS_ANGLE_D0) Image.Take(vips_rot(Image.Get(), &Out, Turn, nullptr), Out);

    // Lanczos3 down to the size worked out on the whole picture, whatever the loader already shrank
    if (Image.Width() != Fitted.Width || Image.Height() != Fitted.Height) {
        Image.Take(
            vips_resize(Image.Get(), &Out, double(Fitted.Width) / Image.Width(), "vscale",
                        double(Fitted.Height) / Image.Height(), "kernel", VIPS_KERNEL_LANCZOS3, nullptr),
            Out);
        // a rounding inside the reduction may leave a pixel more or less: the edge row or column fills it
        if (Image.Width() > Fitted.Width || Image.Height() > Fitted.Height)
            Image.Take(vips_crop(Image.Get(), &Out, 0, 0, std::min(Fitted.Width, Image.Width()),
                                 std::min(Fitted.Height, Image.Height()), nullptr),
                       Out);
        if (Image.Width() < Fitted.Width || Image.Height() < Fitted.Height)
            Image.Take(vips_embed(Image.Get(), &Out, 0, 0, Fitted.Width, Fitted.Height, "extend",
                                  VIPS_EXTEND_COPY, nullptr),
                       Out);
    }

    // centred, halves going to the even neighbour
    const int X = static_cast<int>(std::nearbyint((Width - Image.Width()) / 2.0));
    const int Y = static_cast<int>(std::nearbyint((Height - Image.Height()) / 2.0));
    Image.Take(vips_embed(Image.Get(), &Out, X, Y, Width, Height, "extend", VIPS_EXTEND_BACKGROUND,
                          "background", Fill, nullptr),
               Out);

    SaveWorkingCopy(Image, Target, Quality,
                    WorkingCopyRecipe(Source, Width, Height, Quality, Angle, BackgroundColor));
}

std::string WorkingCopyRecipe(const std::string& Source, int32_t Width, int32_t Height, int32_t Quality,
                              int32_t Angle, uint32_t BackgroundColor) {
    std::error_code Error;
    const auto Size = std::filesystem::file_size(Source, Error);
    const auto Changed = std::filesystem::last_write_time(Source, Error).time_since_epoch().count();
    // Drawings have been drawn on their paper since copies of the second kind: earlier ones are made again.
    return std::string(IsMetafile(Source) ? "Pictavo working copy 2\n" : "Pictavo working copy 1\n") +
           Source + "\n" + std::to_string(Error ? 0 : Size) + " " + std::to_string(Error ? 0 : Changed) +
           "\n" + std::to_string(Width) + "x" + std::to_string(Height) + " q" + std::to_string(Quality) +
           " a" + std::to_string((Angle % 360 + 360) % 360) + " b" + std::to_string(BackgroundColor);
}

TJpegHead ReadJpegHead(const std::string& FileName) {
    TJpegHead Head;
    std::FILE* File = std::fopen(FileName.c_str(), "rb");
    if (!File) return Head;
    uint8_t Marker[4];
    // SOI, then the segments up to the frame header; a working copy has its comment first
    if (std::fread(Marker, 1, 2, File) == 2 && Marker[0] == 0xFF && Marker[1] == 0xD8) {
        while (std::fread(Marker, 1, 4, File) == 4 && Marker[0] == 0xFF && Marker[1] != 0xDA) {
            const size_t Length = size_t(Marker[2]) << 8 | Marker[3];
            if (Length < 2) break;
            if (Marker[1] == 0xFE && Head.Comment.empty()) {
                Head.Comment.resize(Length - 2);
                if (std::fread(Head.Comment.data(), 1, Head.Comment.size(), File) != Head.Comment.size())
                    break;
                continue;
            }
            if ((Marker[1] & 0xF0) == 0xC0 && Marker[1] != 0xC4 && Marker[1] != 0xC8 && Marker[1] != 0xCC) {
                uint8_t Frame[5];
                if (Length >= 7 && std::fread(Frame, 1, 5, File) == 5) {
                    Head.Height = Frame[1] << 8 | Frame[2];
                    Head.Width = Frame[3] << 8 | Frame[4];
                }
                break;
            }
            if (std::fseek(File, static_cast<long>(Length - 2), SEEK_CUR) != 0) break;
        }
    }
    std::fclose(File);
    return Head;
}

std::string JpegComment(const std::string& FileName) {
    return ReadJpegHead(FileName).Comment;
}

bool TVipsPictureTool::ReuseWorkingCopy(const std::string& Existing, const std::string& Source,
                                        const std::string& Target, int32_t Width, int32_t Height,
                                        int32_t Quality, int32_t Angle, uint32_t BackgroundColor) {
    if (Existing.empty() ||
        JpegComment(Existing) != WorkingCopyRecipe(Source, Width, Height, Quality, Angle, BackgroundColor))
        return false;
    std::error_code Error;
    if (std::filesystem::equivalent(Existing, Target, Error)) return true;
    // copied, not linked: a copy is later made again in place under its own name
    const std::string Temporary = Target + ".tmp.jpg";
    std::filesystem::copy_file(Existing, Temporary, std::filesystem::copy_options::overwrite_existing, Error);
    if (!Error) std::filesystem::rename(Temporary, Target, Error);
    if (Error) std::remove(Temporary.c_str());
    return !Error;
}

namespace {

// The size in a BMP file's header (the transition glyphs are BMPs); 0 x 0 when it is no BMP.
TPictureSize BmpSize(const std::string& FileName) {
    std::FILE* File = std::fopen(FileName.c_str(), "rb");
    if (!File) return {};
    uint8_t Head[26];
    const bool Read = std::fread(Head, 1, sizeof Head, File) == sizeof Head;
    std::fclose(File);
    if (!Read || Head[0] != 'B' || Head[1] != 'M') return {};
    const auto Int32 = [&](int At) {
        return static_cast<int32_t>(uint32_t(Head[At]) | uint32_t(Head[At + 1]) << 8 |
                                    uint32_t(Head[At + 2]) << 16 | uint32_t(Head[At + 3]) << 24);
    };
    const int32_t HeaderSize = Int32(14);
    if (HeaderSize == 12) return {Head[18] | Head[19] << 8, Head[20] | Head[21] << 8};  // OS/2 header
    const int32_t Width = Int32(18), Height = Int32(22);
    if (HeaderSize < 40 || Width <= 0 || Height == 0 || Height == INT32_MIN) return {};
    return {Width, Height < 0 ? -Height : Height};
}

}  // namespace

TPictureRect TVipsPictureTool::PictureArea(const std::string& Source, int32_t Width, int32_t Height,
                                           int32_t Angle) {
    StartVips();
    TPictureSize Size;
    try {
        if (IsMetafile(Source)) {
            TMetafile Drawing;
            Drawing.LoadFromFile(Source);
            const bool Sideways = (Angle / 90) % 2 != 0;
            const QSize Fitted = FittedSize(Drawing.Width(), Drawing.Height(), Sideways ? Height : Width,
                                            Sideways ? Width : Height);
            Size = Sideways ? TPictureSize{Fitted.height(), Fitted.width()}
                            : TPictureSize{Fitted.width(), Fitted.height()};
        } else {
            const TFitted Fitted = FitPicture(Source, Width, Height, CounterClockwise(Angle));
            Size = {Fitted.Width, Fitted.Height};
        }
    } catch (const ESWFError&) {
        return {0, 0, Width, Height};
    }
    // placed as the copy places it; the size is already the fitted one
    return CentredFit(Size, Width, Height, false);
}

TPictureSize TVipsPictureTool::PictureSize(const std::string& FileName) {
    if (IsMetafile(FileName)) {
        TMetafile Drawing;
        try {
            Drawing.LoadFromFile(FileName);
        } catch (const ESWFError&) {
            return {};
        }
        return {Drawing.Width(), Drawing.Height()};
    }
    // JPEG files (working copies) and BMP files (glyphs) tell their size in their headers: no decoder needed
    if (const TJpegHead Head = ReadJpegHead(FileName); Head.Width > 0 && Head.Height > 0)
        return {Head.Width, Head.Height};
    if (const TPictureSize Bmp = BmpSize(FileName); Bmp.Width > 0) return Bmp;
    StartVips();
    VipsImage* Image = LoadFresh(FileName, false);
    if (!Image) {
        vips_error_clear();
        return {};
    }
    const TPictureSize Size{vips_image_get_width(Image), vips_image_get_height(Image)};
    g_object_unref(Image);
    return Size;
}

std::string TVipsPictureTool::PictureDamage(const std::string& FileName) {
    if (!IsMetafile(FileName)) return {};
    TMetafile Drawing;
    try {
        Drawing.LoadFromFile(FileName);
    } catch (const ESWFError&) {
        return {};
    }
    return Drawing.Damage();
}

namespace {

// The side of the small copy the point is looked for on: enough for faces and horizons, quick to measure.
constexpr int InterestSide = 256;
// The part of the photo around the point that must not be flat, as a fraction of each side.
constexpr double InterestWindow = 0.4;
// The deviation of grey levels (0..255) below which a part of a photo is flat.
constexpr double FlatDeviation = 4.0;

// The photo reduced to fit InterestSide, upright, shrunk as it is loaded where the format allows.
VipsImage* SmallCopy(const std::string& File) {
    VipsImage* Small = nullptr;
    VipsSource* Source = vips_source_new_from_file(File.c_str());
    if (Source && vips_foreign_find_load_source(Source)) {
        vips_thumbnail_source(Source, &Small, InterestSide, "height", InterestSide, "size", VIPS_SIZE_DOWN,
                              nullptr);
        g_object_unref(Source);
        return Small;
    }
    if (Source) g_object_unref(Source);
    vips_error_clear();
    // kinds without a loader from a source: the whole picture, then reduced
    VipsImage* Whole = LoadFresh(File, false);
    if (!Whole) return nullptr;
    vips_thumbnail_image(Whole, &Small, InterestSide, "height", InterestSide, "size", VIPS_SIZE_DOWN,
                         nullptr);
    g_object_unref(Whole);
    return Small;
}

}  // namespace

TPictureInterest TVipsPictureTool::PointOfInterest(const std::string& File) {
    if (IsMetafile(File)) return {};
    StartVips();
    TVipsImage Image(File);
    VipsImage* Out = SmallCopy(File);
    if (!Out) {
        vips_error_clear();
        return {};
    }
    try {
        Image.Take(false, Out);
        PlainCMYKToSRGB(Image, File);
        Image.Take(vips_colourspace(Image.Get(), &Out, VIPS_INTERPRETATION_sRGB, nullptr), Out);
        if (vips_image_hasalpha(Image.Get())) Image.Take(vips_flatten(Image.Get(), &Out, nullptr), Out);
        Image.Take(vips_cast_uchar(Image.Get(), &Out, nullptr), Out);
        // the small copy is read in one pass; the measures below go over it several times
        Out = vips_image_copy_memory(Image.Get());
        Image.Take(!Out, Out);
        const int Width = Image.Width(), Height = Image.Height();
        int X = Width / 2, Y = Height / 2;
        TVipsImage Crop(File);
        Crop.Take(
            vips_smartcrop(Image.Get(), &Out, std::max(Width / 2, 1), std::max(Height / 2, 1), "interesting",
                           VIPS_INTERESTING_ATTENTION, "attention_x", &X, "attention_y", &Y, nullptr),
            Out);
        // a point where nothing is to be seen around it aims at an empty wall: none
        const int WindowWidth = std::max(1, static_cast<int>(Width * InterestWindow));
        const int WindowHeight = std::max(1, static_cast<int>(Height * InterestWindow));
        const int Left = std::clamp(X - WindowWidth / 2, 0, Width - WindowWidth);
        const int Top = std::clamp(Y - WindowHeight / 2, 0, Height - WindowHeight);
        TVipsImage Around(File);
        Around.Take(vips_extract_area(Image.Get(), &Out, Left, Top, WindowWidth, WindowHeight, nullptr), Out);
        Around.Take(vips_colourspace(Around.Get(), &Out, VIPS_INTERPRETATION_B_W, nullptr), Out);
        double Deviation = 0;
        if (vips_deviate(Around.Get(), &Deviation, nullptr)) Around.Fail();
        if (Deviation < FlatDeviation) return {};
        return {true, (X + 0.5) / Width, (Y + 0.5) / Height};
    } catch (const ESWFError&) {
        return {};
    }
}
