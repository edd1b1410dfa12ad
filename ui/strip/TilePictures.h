// The pictures the tiles show, each scaled to its tile's picture area and read on a worker thread, so the
// strip never waits on a file. A picture asked for the first time comes back null; Ready tells when it is in.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class TTilePictures : public QObject {
    Q_OBJECT
  public:
    explicit TTilePictures(QObject* Parent = nullptr);

    // The picture of FileName fitted into Box, null until it has been read (reading starts at the first ask)
    // and when the file cannot be read.
    QImage Picture(const std::string& FileName, QSize Box);
    // The file changed on disk: it is read again when asked for.
    void Forget(const std::string& FileName);
    void Clear();
    // Pictures being read.
    int Pending() const;

  signals:
    void Ready();

  private:
    struct TEntry {
        QImage Picture;
        QSize Box;
        quint64 Request = 0;  // the read whose result is awaited; 0: none
        bool Failed = false;
    };
    QHash<QString, TEntry> Entries_;
    quint64 LastRequest_ = 0;
};
