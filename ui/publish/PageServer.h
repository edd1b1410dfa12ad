// A web server on this computer (127.0.0.1 only) for the published pages the user views: browsers load
// Ruffle's web player only over http, so a page opened from the disk would show an error instead of the show.
// It serves the files of the folders it is given, read-only, nothing else.
#pragma once

#include <QHash>
#include <QTcpServer>
#include <QUrl>

class TPageServer : public QObject {
    Q_OBJECT
  public:
    explicit TPageServer(QObject* Parent = nullptr);
    // The address of File (an existing file in Folder); an empty URL when the server cannot start.
    QUrl Address(const QString& Folder, const QString& File);

  private:
    void Serve(QTcpSocket* Socket);
    QTcpServer Server_;
    QHash<QString, QString> Folders_;  // first path segment -> folder
};
