#include "SlideArtwork.h"

#include <QImageReader>
#include <algorithm>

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

}  // namespace

TFileArtwork::TFileArtwork(std::vector<std::vector<TPicture>> Slides, size_t KeptPictures)
    : Slides_(std::move(Slides)), Kept_(std::max<size_t>(1, KeptPictures)) {}

QSize TFileArtwork::PictureSize(const TPicture& Picture) {
    if (IsDrawing(Picture.File) || !Picture.DrawingSize.isEmpty()) return Picture.DrawingSize;
    for (const auto& [File, Size] : Sizes_)
        if (File == Picture.File) return Size;
    QImageReader Reader(QString::fromStdString(Picture.File));
    QSize Size = Reader.size();
    if (!Size.isValid()) Size = Load(Picture).size();
    Sizes_.emplace_back(Picture.File, Size);
    return Size;
}

QSize TFileArtwork::Size(int32_t Slide) {
    QSize Bounds(0, 0);
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return Bounds;
    for (const TPicture& P : Slides_[Slide]) Bounds = Bounds.expandedTo(PictureSize(P));
    return Bounds;
}

QImage TFileArtwork::Load(const TPicture& Picture) {
    for (auto It = Recent_.begin(); It != Recent_.end(); ++It)
        if (It->first == Picture.File) {
            Recent_.splice(Recent_.begin(), Recent_, It);
            return Recent_.front().second;
        }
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
        if (!Reader.read(&Image)) Report(Picture.File + ": " + Reader.errorString().toStdString());
    }
    if (!Image.isNull())
        Image = Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    if (!Image.isNull() && !IsDrawing(Picture.File) && !Picture.DrawingSize.isEmpty())
        Image.setDevicePixelRatio(static_cast<double>(Image.width()) / Picture.DrawingSize.width());
    Recent_.emplace_front(Picture.File, Image);
    if (Recent_.size() > Kept_) Recent_.pop_back();
    return Image;
}

void TFileArtwork::Report(const std::string& Problem) {
    if (std::find(Problems_.begin(), Problems_.end(), Problem) == Problems_.end())
        Problems_.push_back(Problem);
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
