#include "PhotoFolder.h"

#include <QByteArray>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include "PublishFiles.h"
#include "SlideShowEngine.h"

namespace {

// A relative address of the folder, whatever characters the movie's name holds ("#", "?", "%", blanks,
// quotes, letters of any script): it goes into the script's markup and to the player as it is.
std::string Address(const std::string& Folder) {
    return QUrl::toPercentEncoding(QString::fromStdString(Folder), "/").toStdString();
}

// The size of a JPEG picture, or an empty size when the file is no JPEG the player can load.
QSize JPEGSize(const std::string& Picture) {
    QImageReader Reader(QString::fromStdString(Picture));
    if (Reader.format() != QByteArray("jpeg")) return {};
    return Reader.size();
}

}  // namespace

std::string PhotoFolderName(const std::string& FlashFileName) {
    const size_t Dot = FlashFileName.rfind('.');
    return (Dot == std::string::npos ? FlashFileName : FlashFileName.substr(0, Dot)) + "_photos/";
}

TPhotoFolder::TPhotoFolder(const std::string& OutputFolder, const std::string& FlashFileName,
                           TStagedFiles& Outputs)
    : Folder_(OutputFolder + PhotoFolderName(FlashFileName)),
      Address_(Address(PhotoFolderName(FlashFileName))),
      Outputs_(Outputs) {}

TSSObject* TPhotoFolder::AddSlide(TSlideShowEngine& Engine, const std::string& Picture) {
    const QSize Size = JPEGSize(Picture);
    if (!Size.isValid() || Size.isEmpty()) return Engine.AddSlide(Picture, false);
    if (!Made_) {
        Outputs_.MakeFolder(Folder_.substr(0, Folder_.size() - 1));
        Made_ = true;
    }
    // Numbered by the slide, so the files sort in the order the show reaches them.
    const std::string Name = std::to_string(Engine.Slides.size()) + ".jpg";
    CopyFileSafely(Picture, Outputs_.Stage(Folder_ + Name));
    Written_.insert(Name);
    return Engine.AddPhotoSlide(Address_ + Name, Size.width(), Size.height());
}

void TPhotoFolder::RemoveLeftovers() {
    const QDir Folder(QString::fromStdString(Folder_));
    if (!Folder.exists()) return;
    // Only the names this folder's photos take: anything else a user put there stays.
    static const QRegularExpression Numbered("^[0-9]+\\.jpg$");
    for (const QString& Name : Folder.entryList(QDir::Files)) {
        const std::string File = Name.toStdString();
        if (Numbered.match(Name).hasMatch() && !Written_.count(File)) Outputs_.Remove(Folder_ + File);
    }
}

TSSObject* TPhotoFolder::AddClickArea(TSlideShowEngine& Engine, const std::string& FirstPhoto) {
    const QSize Size = JPEGSize(FirstPhoto);
    if (!Size.isValid() || Size.isEmpty()) return Engine.AddSlide(FirstPhoto, false);
    return Engine.AddPhotoSlide("", Size.width(), Size.height());
}
