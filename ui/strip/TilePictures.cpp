#include "TilePictures.h"

#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

Q_GLOBAL_STATIC(QThreadPool, TilePool)

// Reads the picture already reduced (JPEG files are decoded at a fraction of their size), then fits it.
QImage ReadFitted(const std::string& FileName, QSize Box) {
    QImageReader Reader(QString::fromStdString(FileName));
    Reader.setAutoTransform(false);
    const QSize Full = Reader.size();
    if (Full.isValid() && (Full.width() > 2 * Box.width() || Full.height() > 2 * Box.height()))
        Reader.setScaledSize(Full.scaled(Box * 2, Qt::KeepAspectRatio));
    QImage Image = Reader.read();
    if (Image.isNull()) return {};
    return Image.scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TTilePictures::TTilePictures(QObject* Parent) : QObject(Parent) {
    TilePool()->setMaxThreadCount(2);
}

QImage TTilePictures::Picture(const std::string& FileName, QSize Box) {
    if (FileName.empty()) return {};
    const QString Key = QString::fromStdString(FileName);
    TEntry& E = Entries_[Key];
    if (E.Request || E.Failed || (!E.Picture.isNull() && E.Box == Box)) return E.Picture;
    E.Box = Box;
    const quint64 Request = E.Request = ++LastRequest_;
    // Back on this thread (dropped when this object is gone), unless the file changed since it was asked for.
    QtConcurrent::run(TilePool(), ReadFitted, FileName, Box).then(this, [this, Key, Request](QImage Image) {
        auto It = Entries_.find(Key);
        if (It == Entries_.end() || It->Request != Request) return;
        It->Request = 0;
        It->Failed = Image.isNull();
        It->Picture = std::move(Image);
        emit Ready();
    });
    return E.Picture;
}

int TTilePictures::Pending() const {
    int Count = 0;
    for (const TEntry& E : Entries_) Count += E.Request != 0;
    return Count;
}

void TTilePictures::Forget(const std::string& FileName) {
    Entries_.remove(QString::fromStdString(FileName));
}

void TTilePictures::Clear() {
    Entries_.clear();
}
