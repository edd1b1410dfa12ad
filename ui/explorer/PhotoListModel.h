// The photo list's items: the pictures and music of the explorer's folder with their thumbnails, in the order
// they arrived. Dragged items carry their full paths.
#pragma once

#include <QAbstractListModel>
#include <QPixmap>
#include <QVector>
#include <string>
#include <vector>

#include "ThumbnailLoader.h"

namespace mime {
// Items of the photo list: the full paths, as the file system's bytes.
inline constexpr const char* PhotoList = "application/x-pictavo-photo-list";
}  // namespace mime

class TPhotoListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { PathRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    // Empties the list for the folder (ending with "/").
    void Reset(const std::string& Folder);
    void Append(const QVector<TThumbnail>& Batch);
    const std::string& Folder() const { return Folder_; }
    // The item's name and full path, as bytes.
    const std::string& Name(int Row) const { return Items_.at(Row).Name; }
    std::string Path(int Row) const { return Folder_ + Items_.at(Row).Name; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  private:
    struct TItem {
        std::string Name;
        QString Caption;
        QPixmap Thumbnail;
    };
    std::string Folder_;
    std::vector<TItem> Items_;
};

// Encoding of path lists in drags: the photo list's own format, and the URLs other programs understand.
QByteArray EncodePaths(const std::vector<std::string>& Paths);
std::vector<std::string> DecodePaths(const QByteArray& Data);
// A file URL of a path given as bytes, exact for any name, valid UTF-8 or not.
QUrl FileUrl(const std::string& Path);
// The local path bytes of a file URL; empty when the URL is not a local file.
std::string LocalPath(const QUrl& Url);
// A name or path as the user sees it (invalid bytes shown as replacement characters).
QString Displayed(const std::string& Bytes);
