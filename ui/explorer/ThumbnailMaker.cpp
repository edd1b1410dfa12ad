// libvips (through glib) comes before Qt, whose "signals" keyword would clash with it
#include <vips/vips.h>

#include "ThumbnailMaker.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "MetafilePainter.h"
#include "MusicFiles.h"
#include "PictureFiles.h"
#include "Settings.h"
#include "Stream.h"

namespace {

// Everything from the last dot on, passed through UpperCase so that IsMetafile can compare it with
// ".EMF" and ".WMF"; a name without a dot gives an empty string, which matches neither.
std::string Extension(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : UpperCase(Name.substr(Dot));
}

// std::call_once runs the start at most once per process, even when several threads call at the
// same time. When vips_init fails, the thrown exception leaves the flag unset, so the next call
// tries again.
void StartVips() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (vips_init("pictavo")) throw ESWFError("libvips cannot be started");
        // Its own warnings would go to the terminal; a picture that cannot be read is reported by us.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
            nullptr);
    });
}

// One reference to a VipsObject, released with the holder.
template <typename T>
struct TVipsRef {
    // Null until a vips call fills it. The holder then owns that one reference, and copying a
    // holder would release the same reference twice.
    T* Object = nullptr;
    ~TVipsRef() {
        if (Object) g_object_unref(Object);
    }
};

// libvips gathers the texts of failed calls in its error buffer. The buffer is read and then
// cleared, so the next failure starts empty. Trailing whitespace, such as a final newline, is
// trimmed, and Fallback is used when nothing was recorded. It always throws.
[[noreturn]] void Fail(const std::string& Path, const char* Fallback) {
    std::string Why = vips_error_buffer();
    vips_error_clear();
    while (!Why.empty() && std::isspace(static_cast<unsigned char>(Why.back()))) Why.pop_back();
    throw ESWFError(Path + ": " + (Why.empty() ? Fallback : Why));
}

}  // namespace

bool IsListedFile(const std::string& Name) {
    return IsMusicFile(Name) || IsPictureFileName(Name);
}

bool IsMusicFile(const std::string& Name) {
    return IsMusicFileName(Name);
}

bool IsMetafile(const std::string& Name) {
    const std::string E = Extension(Name);
    return E == ".EMF" || E == ".WMF";
}

// For a 400 x 300 picture: H = 300 * 68 / 400 = 51 and y = 6 + (68 - 51) / 2 = 14, which gives (6,
// 14, 68, 51). A square picture takes the second branch and fills the inner square. A side of zero
// or less gives the whole inner square.
QRect ThumbnailPictureRect(int PictureWidth, int PictureHeight) {
    using namespace thumbnails;
    if (PictureWidth <= 0 || PictureHeight <= 0) return {Margin, Margin, Inner, Inner};
    if (PictureWidth > PictureHeight) {
        // The 64-bit product cannot overflow for large sides. The floor of 1 keeps a very thin
        // picture at least one pixel high.
        const int H = std::max(1, static_cast<int>(int64_t(PictureHeight) * Inner / PictureWidth));
        return {Margin, Margin + (Inner - H) / 2, Inner, H};
    }
    const int W = std::max(1, static_cast<int>(int64_t(PictureWidth) * Inner / PictureHeight));
    return {Margin + (Inner - W) / 2, Margin, W, Inner};
}

QImage DrawThumbnail(const QImage& Picture) {
    using namespace thumbnails;
    QImage Thumbnail(Size, Size, QImage::Format_RGB32);
    Thumbnail.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter Painter(&Thumbnail);
    // a soft raised edge: light above and left, shadow below and right, no dark outer line
    Painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    // The white lines stop one pixel short, so the bottom and right corners belong to the grey
    // shadow lines drawn after them.
    Painter.drawLine(0, 0, Size - 2, 0);
    Painter.drawLine(0, 0, 0, Size - 2);
    Painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    Painter.drawLine(0, Size - 1, Size - 1, Size - 1);
    Painter.drawLine(Size - 1, 0, Size - 1, Size - 1);
    // A null picture leaves only the framed face. A real one covers the inner square alone, never
    // the 6-pixel margin with its edge.
    if (!Picture.isNull()) {
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(ThumbnailPictureRect(Picture.width(), Picture.height()), Picture);
    }
    return Thumbnail;
}

QImage LoadThumbnailPicture(const std::string& Path) {
    // drawings have no pixels: they are drawn at the size they take in the thumbnail
    if (IsMetafile(Path)) {
        QImage Drawing = DrawMetafile(Path, thumbnails::Inner, thumbnails::Inner);
        if (Drawing.isNull()) throw ESWFError(Path + ": the drawing is empty");
        return Drawing;
    }
    // libvips must be started before any of its calls below.
    StartVips();
    TVipsRef<VipsSource> Source{vips_source_new_from_file(Path.c_str())};
    if (!Source.Object) Fail(Path, "the file cannot be opened");
    // kinds read through ImageMagick (BMP, PSD, camera raw ...) have no loader from a source: they are read
    // from the file's bytes, which outlive every picture made of them here
    const bool FromSource = vips_foreign_find_load_source(Source.Object) != nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> FileBytes(nullptr, &g_free);
    gsize Length = 0;
    if (!FromSource) {
        // Any text the failed loader lookup left in libvips's error buffer is cleared, so a later
        // Fail does not report it.
        vips_error_clear();
        gchar* Read = nullptr;
        if (!g_file_get_contents(Path.c_str(), &Read, &Length, nullptr))
            Fail(Path, "the file cannot be opened");
        FileBytes.reset(Read);
    }
    // the header alone gives the upright size, which places the picture in the thumbnail
    int Width = 0, Height = 0;
    {
        TVipsRef<VipsImage> Header{FromSource
                                       ? vips_image_new_from_source(Source.Object, "", nullptr)
                                       : vips_image_new_from_buffer(FileBytes.get(), Length, "", nullptr)};
        if (!Header.Object) Fail(Path, "the picture cannot be read");
        Width = vips_image_get_width(Header.Object);
        Height = vips_image_get_height(Header.Object);
        // Orientation stays 1 when the tag is absent or cannot be read; vips_image_get_int returns
        // 0 on success. EXIF orientations 5 to 8 turn the picture by a quarter, so width and
        // height trade places.
        int Orientation = 1;
        if (vips_image_get_typeof(Header.Object, VIPS_META_ORIENTATION) &&
            !vips_image_get_int(Header.Object, VIPS_META_ORIENTATION, &Orientation) && Orientation >= 5 &&
            Orientation <= 8)
            std::swap(Width, Height);
    }
    if (Width <= 0 || Height <= 0) throw ESWFError(Path + ": the picture has no pixels");
    // The product is taken in 64 bits. For example, 20000 x 12000 = 240,000,000 is over the limit
    // and refused.
    if (int64_t(Width) * Height > thumbnails::MaxPixels)
        throw ESWFError(Path + ": the picture is too large (" + std::to_string(Width) + " x " +
                        std::to_string(Height) + ")");
    const QRect Place = ThumbnailPictureRect(Width, Height);

    // VIPS_SIZE_FORCE makes the result exactly Place's width and height, which were worked out
    // from the upright size. A decoding error fails the load rather than being passed over.
    TVipsRef<VipsSource> Again{vips_source_new_from_file(Path.c_str())};
    TVipsRef<VipsImage> Image;
    if (!Again.Object ||
        (FromSource
             ? vips_thumbnail_source(Again.Object, &Image.Object, Place.width(), "height", Place.height(),
                                     "size", VIPS_SIZE_FORCE, "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
             : vips_thumbnail_buffer(FileBytes.get(), Length, &Image.Object, Place.width(), "height",
                                     Place.height(), "size", VIPS_SIZE_FORCE, "fail_on", VIPS_FAIL_ON_ERROR,
                                     nullptr)))
        Fail(Path, "the picture cannot be read");
    // Next is read only after the operation that fills it has run.
    const auto Step = [&](int Failed, VipsImage*& Next) {
        if (Failed) Fail(Path, "the picture cannot be converted");
        g_object_unref(Image.Object);
        Image.Object = Next;
        Next = nullptr;
    };
    VipsImage* Out = nullptr;
    // Grey, CMYK and other spaces become three sRGB bands, plus alpha if present, before
    // flattening and band extraction.
    Step(vips_colourspace(Image.Object, &Out, VIPS_INTERPRETATION_sRGB, nullptr), Out);
    if (vips_image_hasalpha(Image.Object)) {
        // transparent parts show the thumbnail's face colour
        const double Face[3] = {0xF0, 0xF0, 0xF0};
        VipsArrayDouble* Background = vips_array_double_new(Face, 3);
        const int Failed = vips_flatten(Image.Object, &Out, "background", Background, nullptr);
        // The array is released before Step, which may throw.
        vips_area_unref(VIPS_AREA(Background));
        Step(Failed, Out);
    }
    // 16-bit or floating pixels become the 0 to 255 bytes that Format_RGB888 reads.
    Step(vips_cast_uchar(Image.Object, &Out, nullptr), Out);
    if (vips_image_get_bands(Image.Object) > 3)
        Step(vips_extract_band(Image.Object, &Out, 0, "n", 3, nullptr), Out);

    // For a 68 x 51 result, Bytes must be 68 * 51 * 3 = 10404. Any other count leaves Picture
    // null, and the function throws below.
    size_t Bytes = 0;
    void* Pixels = vips_image_write_to_memory(Image.Object, &Bytes);
    if (!Pixels) Fail(Path, "the picture cannot be decoded");
    const int W = vips_image_get_width(Image.Object), H = vips_image_get_height(Image.Object);
    QImage Picture;
    if (Bytes == size_t(W) * H * 3)
        Picture = QImage(static_cast<const uchar*>(Pixels), W, H, W * 3, QImage::Format_RGB888).copy();
    g_free(Pixels);
    if (Picture.isNull()) throw ESWFError(Path + ": the picture cannot be decoded");
    return Picture;
}

std::string EncodeThumbnail(const QImage& Thumbnail) {
    QByteArray Data;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::WriteOnly);
    // An empty string means the JPEG could not be written.
    if (!Thumbnail.save(&Buffer, "JPEG")) return {};
    return Data.toStdString();
}

QImage DecodeThumbnail(const std::string& Jpeg) {
    QImage Image;
    // A null image comes back when the bytes are not a readable JPEG.
    if (!Image.loadFromData(reinterpret_cast<const uchar*>(Jpeg.data()), static_cast<int>(Jpeg.size()),
                            "JPEG"))
        return {};
    return Image;
}
