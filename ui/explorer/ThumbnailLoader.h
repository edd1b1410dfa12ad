// TImagesLoader: fills the photo list of one folder. It lists the folder's pictures and music, takes the
// thumbnails the folder's cache holds, and makes the others, appending them to the cache. All file work and
// decoding runs on worker threads; the thumbnails reach the window in batches, in order: those from the cache
// first, in the cache's order, then the others in the folder's order. The window never waits on it.
#pragma once

#include <QImage>
#include <QObject>
#include <QVector>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct TThumbnail {
    std::string Name;  // the file system's bytes, without folder
    QImage Picture;    // 80 x 80
};

class TImagesLoader : public QObject {
    Q_OBJECT
  public:
    // Folder ends with "/". MusicIcon is the thumbnail of music files.
    TImagesLoader(std::string Folder, QImage MusicIcon, QObject* Parent = nullptr);
    ~TImagesLoader() override;

    // Starts the job on a worker thread.
    void Start();
    // Sets the stop flag: the job ends before its next file and nothing more is delivered.
    void Stop();
    bool Stopped() const;
    const std::string& Folder() const { return Folder_; }

    // How many worker threads decode pictures side by side.
    static int DecodeThreads();

  signals:
    // The folder's listed files, by name as a file manager orders them.
    void Listed(const std::vector<std::string>& Names);
    // Thumbnails ready, in the order they belong in the list.
    void Ready(const QVector<TThumbnail>& Batch);
    // Names the cache did not hold are being made now (the loader proper starts), Count of them.
    void Rendering(int Count);
    // The job ran to its end (not stopped).
    void Finished();

  private:
    struct TShared;
    std::string Folder_;
    QImage MusicIcon_;
    std::shared_ptr<TShared> Shared_;
};
