/*
 * Holds the photo list's rows for one folder and turns them into drag data. Reset empties the rows
 * and sets the folder, then each Append adds a batch at the end, making the caption and pixmap
 * once per item. data answers the display, tooltip, decoration and path roles, and mimeData packs
 * the dragged rows in row order, both in the list's own path format and as file URLs. Names and
 * paths stay as the file system's bytes; only captions are decoded as UTF-8.
 */
#include "PhotoListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

// QDataStream writes the count as 4 bytes, then each path as a 4-byte length and its bytes, so
// {"/a/b.jpg"} takes 4 + 4 + 8 = 16 bytes.
QByteArray EncodePaths(const std::vector<std::string>& Paths) {
    QByteArray Data;
    QDataStream Out(&Data, QIODevice::WriteOnly);
    Out << static_cast<quint32>(Paths.size());
    for (const std::string& P : Paths) Out << QByteArray::fromStdString(P);
    return Data;
}

std::vector<std::string> DecodePaths(const QByteArray& Data) {
    QDataStream In(Data);
    quint32 Count = 0;
    In >> Count;
    std::vector<std::string> Paths;
    // every path takes at least its 4-byte length, which bounds a hostile count
    Paths.reserve(std::min<quint32>(Count, static_cast<quint32>(Data.size() / 4)));
    // Reading stops at the first failed read, so cut-short data gives the paths whole so far and
    // no empty ones.
    for (quint32 i = 0; i < Count && In.status() == QDataStream::Ok; ++i) {
        QByteArray P;
        In >> P;
        if (In.status() == QDataStream::Ok) Paths.push_back(P.toStdString());
    }
    return Paths;
}

QUrl FileUrl(const std::string& Path) {
    // Every byte but "/" is percent-encoded, so a space becomes %20 and a non-UTF-8 byte 0xE9
    // becomes %E9, both kept exactly.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(Path).toPercentEncoding("/"));
}

std::string LocalPath(const QUrl& Url) {
    if (!Url.isLocalFile()) return {};
    // The path is taken still encoded and decoded here as bytes, so it comes back byte for byte as
    // FileUrl encoded it.
    return QByteArray::fromPercentEncoding(Url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                                         QUrl::RemoveQuery | QUrl::RemoveFragment))
        .toStdString();
}

QString Displayed(const std::string& Bytes) {
    return QString::fromUtf8(Bytes.data(), qsizetype(Bytes.size()));
}

void TPhotoListModel::Reset(const std::string& Folder) {
    beginResetModel();
    Folder_ = Folder;
    Items_.clear();
    endResetModel();
}

void TPhotoListModel::Append(const QVector<TThumbnail>& Batch) {
    if (Batch.isEmpty()) return;
    const int First = static_cast<int>(Items_.size());
    // The last row is inclusive: a batch of 3 on a list of 5 rows inserts rows 5 to 7.
    beginInsertRows({}, First, First + static_cast<int>(Batch.size()) - 1);
    for (const TThumbnail& T : Batch)
        Items_.push_back({T.Name, Displayed(T.Name), QPixmap::fromImage(T.Picture)});
    endInsertRows();
}

int TPhotoListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(Items_.size());
}

QVariant TPhotoListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount()) return {};
    const TItem& Item = Items_[Index.row()];
    switch (Role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return Item.Caption;
        case Qt::DecorationRole:
            return Item.Thumbnail;
        case PathRole:
            // Returned as bytes rather than a QString, so a path that is not valid UTF-8 survives.
            return QByteArray::fromStdString(Folder_ + Item.Name);
        default:
            return {};
    }
}

Qt::ItemFlags TPhotoListModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TPhotoListModel::mimeTypes() const {
    return {mime::PhotoList, "text/uri-list"};
}

QMimeData* TPhotoListModel::mimeData(const QModelIndexList& Indexes) const {
    // Sorted so the paths follow list order whatever order the items were selected in.
    QModelIndexList Sorted = Indexes;
    std::sort(Sorted.begin(), Sorted.end(),
              [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    std::vector<std::string> Paths;
    QList<QUrl> Urls;
    for (const QModelIndex& I : Sorted) {
        Paths.push_back(Path(I.row()));
        Urls.push_back(FileUrl(Paths.back()));
    }
    auto* Data = new QMimeData;
    Data->setData(mime::PhotoList, EncodePaths(Paths));
    Data->setUrls(Urls);
    return Data;
}
