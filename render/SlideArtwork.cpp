// libvips first: its GLib headers use names Qt's headers define as words of their own.
#include <vips/vips.h>

#include "SlideArtwork.h"

#include <QImageReader>
#include <algorithm>
#include <future>
#include <memory>

#include "Metafile.h"
#include "MetafilePainter.h"
#include "Stream.h"

namespace {

bool IsDrawing(const std::string& File) {
    const size_t Dot = File.rfind('.');
    if (Dot == std::string::npos) return false;
    std::string Ext = File.substr(Dot + 1);
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return std::tolower(C); });
    return Ext == "emf" || Ext == "wmf";
}

[[noreturn]] void FailVips(const std::string& File) {
    std::string Why = vips_error_buffer();
    vips_error_clear();
    while (!Why.empty() && std::isspace(static_cast<unsigned char>(Why.back()))) Why.pop_back();
    throw ESWFError(File + ": " + (Why.empty() ? "the picture cannot be decoded" : Why));
}

// The photo decoded straight to Size, stretched: JPEG is shrunk as it loads, other kinds are reduced as
// their rows arrive, so the whole photo is never held at its own size. The photo is read as stored, its
// orientation tag left alone, as Qt reads it.
QImage DecodeAtSize(const std::string& File, QSize Size) {
    static std::once_flag Started;
    std::call_once(Started, [] {
        if (vips_init("pictavo")) throw ESWFError("libvips cannot be started");
        // Each photo is decoded from a source of its own: libvips' cache of operations would never serve one
        // again and only hold finished pictures.
        vips_cache_set_max(0);
    });
    struct TRefs {
        VipsSource* Source = nullptr;
        VipsImage* Image = nullptr;
        ~TRefs() {
            if (Image) g_object_unref(Image);
            if (Source) g_object_unref(Source);
        }
        void Take(VipsImage* Next) {
            g_object_unref(Image);
            Image = Next;
        }
    } R;
    // A source of its own: libvips would otherwise keep a load by file name and miss a changed file.
    R.Source = vips_source_new_from_file(File.c_str());
    if (!R.Source) FailVips(File);
    if (vips_thumbnail_source(R.Source, &R.Image, Size.width(), "height", Size.height(), "size",
                              VIPS_SIZE_FORCE, "no_rotate", TRUE,
                              // the loader's option: a cut or damaged file is refused, not drawn in part
                              "option_string", "fail_on=error", nullptr))
        FailVips(File);
    VipsImage* Out = nullptr;
    if (vips_colourspace(R.Image, &Out, VIPS_INTERPRETATION_sRGB, nullptr)) FailVips(File);
    R.Take(Out);
    if (vips_cast_uchar(R.Image, &Out, nullptr)) FailVips(File);
    R.Take(Out);
    const int Bands = std::min(vips_image_get_bands(R.Image), 4);
    if (Bands < 3) throw ESWFError(File + ": the picture has no colour channels");
    if (vips_image_get_bands(R.Image) > Bands) {
        if (vips_extract_band(R.Image, &Out, 0, "n", Bands, nullptr)) FailVips(File);
        R.Take(Out);
    }
    const int W = vips_image_get_width(R.Image), H = vips_image_get_height(R.Image);
    size_t Length = 0;
    std::unique_ptr<uchar, decltype(&g_free)> Pixels(
        static_cast<uchar*>(vips_image_write_to_memory(R.Image, &Length)), &g_free);
    if (!Pixels) FailVips(File);
    const size_t Row = size_t(W) * Bands;
    if (Length != Row * H) throw ESWFError(File + ": the picture cannot be decoded");
    QImage Image(W, H, Bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (Image.isNull()) throw ESWFError(File + ": out of memory");
    for (int Y = 0; Y < H; ++Y) std::copy_n(Pixels.get() + Row * Y, Row, Image.scanLine(Y));
    return Image;
}

}  // namespace

struct TFileArtwork::TEntry {
    std::string Key;
    std::shared_future<QImage> Picture;
    size_t Bytes = 0;  // known once decoded
};

TFileArtwork::TFileArtwork(std::vector<std::vector<TPicture>> Slides, size_t KeptPictures, size_t KeptBytes)
    : Slides_(std::move(Slides)), Kept_(std::max<size_t>(1, KeptPictures)), KeptBytes_(KeptBytes) {}

QSize TFileArtwork::PictureSize(const TPicture& Picture) {
    if (IsDrawing(Picture.File) || !Picture.DrawingSize.isEmpty()) return Picture.DrawingSize;
    {
        const std::lock_guard Lock(Mutex_);
        const auto It = Sizes_.find(Picture.File);
        if (It != Sizes_.end()) return It->second;
    }
    QImageReader Reader(QString::fromStdString(Picture.File));
    QSize Size = Reader.size();
    if (!Size.isValid()) Size = Load(Picture).size();
    const std::lock_guard Lock(Mutex_);
    Sizes_.emplace(Picture.File, Size);
    return Size;
}

QSize TFileArtwork::Size(int32_t Slide) {
    QSize Bounds(0, 0);
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return Bounds;
    for (const TPicture& P : Slides_[Slide]) Bounds = Bounds.expandedTo(PictureSize(P));
    return Bounds;
}

QImage TFileArtwork::Load(const TPicture& Picture) {
    const std::string Key = Picture.File + '\n' + std::to_string(Picture.DrawingSize.width()) + 'x' +
                            std::to_string(Picture.DrawingSize.height());
    std::unique_lock Lock(Mutex_);
    for (auto It = Recent_.begin(); It != Recent_.end(); ++It)
        if ((*It)->Key == Key) {
            Recent_.splice(Recent_.begin(), Recent_, It);
            const std::shared_future<QImage> Ready = Recent_.front()->Picture;
            Lock.unlock();
            return Ready.get();  // waits while another thread decodes it
        }
    // Decoded outside the lock: other pictures are served meanwhile, and this one waits for its decoder.
    std::promise<QImage> Promise;
    const auto Entry = std::make_shared<TEntry>(TEntry{Key, Promise.get_future().share()});
    Recent_.push_front(Entry);
    ++Decodes_;
    Lock.unlock();
    QImage Image;
    try {
        Image = Decode(Picture);
    } catch (...) {
        Promise.set_exception(std::current_exception());
        Lock.lock();
        Recent_.remove(Entry);
        throw;
    }
    Promise.set_value(Image);
    Lock.lock();
    Entry->Bytes = static_cast<size_t>(std::max<qsizetype>(1, Image.sizeInBytes()));
    Trim();
    return Image;
}

void TFileArtwork::Trim() {
    size_t Bytes = 0;
    for (const auto& E : Recent_) Bytes += E->Bytes;
    // The picture just asked for stays, whatever its size.
    while (Recent_.size() > 1 && (Recent_.size() > Kept_ || Bytes > KeptBytes_)) {
        Bytes -= Recent_.back()->Bytes;
        Recent_.pop_back();
    }
}

QImage TFileArtwork::Decode(const TPicture& Picture) {
    QImage Image;
    if (IsDrawing(Picture.File)) {
        try {
            TMetafile Drawing;
            Drawing.LoadFromFile(Picture.File);
            Image = QImage(Picture.DrawingSize, QImage::Format_RGB32);
            Image.fill(Qt::white);  // the paper the movie lays under the drawing
            PaintMetafile(Drawing, Image, QRectF(QPointF(0, 0), QSizeF(Picture.DrawingSize)));
        } catch (const ESWFError& E) {
            Report(E.what());
            Image = QImage();
        }
    } else {
        QImageReader Reader(QString::fromStdString(Picture.File));
        Reader.setAutoTransform(false);
        // A photo drawn over a size keeps at most twice its pixels each way, the detail a moving photo's
        // deepest zoom shows; a larger one is reduced to that as it is decoded.
        const QSize Drawn = Picture.DrawingSize, Most = 2 * Picture.DrawingSize, Own = Reader.size();
        if (!Drawn.isEmpty() &&
            (!Own.isValid() || Own.width() > Most.width() || Own.height() > Most.height())) {
            try {
                Image = DecodeAtSize(Picture.File, Most);
            } catch (const ESWFError& E) {
                Report(E.what());
            }
        } else if (!Reader.read(&Image)) {
            Report(Picture.File + ": " + Reader.errorString().toStdString());
        }
    }
    if (!Image.isNull())
        Image = Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // Drawn stretched over its size: the painter takes the picture's pixels per point of the slide.
    if (!Image.isNull() && !IsDrawing(Picture.File) && !Picture.DrawingSize.isEmpty())
        Image.setDevicePixelRatio(static_cast<double>(Image.width()) / Picture.DrawingSize.width());
    return Image;
}

void TFileArtwork::Report(const std::string& Problem) {
    const std::lock_guard Lock(Mutex_);
    if (std::find(Problems_.begin(), Problems_.end(), Problem) == Problems_.end())
        Problems_.push_back(Problem);
}

TFileArtwork::TCacheState TFileArtwork::CacheState() const {
    const std::lock_guard Lock(Mutex_);
    TCacheState State;
    for (const auto& E : Recent_)
        if (E->Bytes) {
            ++State.Pictures;
            State.Bytes += E->Bytes;
        }
    State.Decodes = Decodes_;
    return State;
}

std::vector<QImage> TFileArtwork::Pictures(int32_t Slide) {
    std::vector<QImage> Out;
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return Out;
    for (const TPicture& P : Slides_[Slide]) {
        QImage Image = Load(P);
        if (!Image.isNull()) Out.push_back(std::move(Image));
    }
    return Out;
}
