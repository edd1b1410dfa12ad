#include "VipsPictureTool.h"

#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "Metafile.h"
#include "MetafilePainter.h"
#include "Stream.h"

namespace {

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
    [[noreturn]] void Fail() const {
        std::string Why = vips_error_buffer();
        vips_error_clear();
        while (!Why.empty() && std::isspace(static_cast<unsigned char>(Why.back()))) Why.pop_back();
        throw ESWFError(FileName_ + ": " + (Why.empty() ? "the picture cannot be processed" : Why));
    }

  private:
    std::string FileName_;
    VipsImage* Image_ = nullptr;
};

void StartVips() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (vips_init("pictavo")) throw ESWFError("libvips cannot be started");
    });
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
void SaveWorkingCopy(TVipsImage& Image, const std::string& Target, int32_t Quality) {
    const std::string Temporary = Target + ".tmp.jpg";
    if (vips_jpegsave(Image.Get(), Temporary.c_str(), "Q", std::clamp(Quality, 1, 100), "interlace", TRUE,
                      "strip", TRUE, nullptr)) {
        std::remove(Temporary.c_str());
        Image.Fail();
    }
    std::error_code Error;
    std::filesystem::rename(Temporary, Target, Error);
    if (Error) {
        std::remove(Temporary.c_str());
        throw ESWFError("Cannot replace file \"" + Target + "\": " + Error.message());
    }
}

bool IsMetafile(const std::string& FileName) {
    std::string Ext = std::filesystem::path(FileName).extension().string();
    for (char& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Ext == ".EMF" || Ext == ".WMF";
}

// A drawing has no pixels of its own: it is drawn through the canvas's picture output at the size it takes
// in the frame (larger or smaller), turned by the user's rotation, centred on the background colour.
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
    Picture.fill(Background);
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
    SaveWorkingCopy(Image, Target, Quality);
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

    SaveWorkingCopy(Image, Target, Quality);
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
