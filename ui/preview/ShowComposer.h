// TShowComposer: composes the project's show into a movie file of a private temporary folder, for looking at
// it without publishing: the publishing pipeline on a worker thread, its progress handed to the window, and
// nothing written into the output folder or the settings. Cancel stops it at the next photo.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QSize>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "SlideshowPublisher.h"

class TShowComposer : public QObject {
    Q_OBJECT
  public:
    // The lists are the project's: they stay unchanged until Ended. ProjectFile: the movie options' file,
    // empty for the settings file.
    TShowComposer(const TEntryList& SlideList, const TEntryList& MusicList, std::string ProjectFile,
                  TPublishEnvironment Environment, QObject* Parent = nullptr);
    ~TShowComposer() override;

    // Starts on a worker thread; false, with Error() saying why, when no temporary folder can be made.
    bool Start();
    // The songs crossfade so, whatever the options' file says (a new project's own value).
    void SetMusicCrossfade(std::optional<int32_t> Crossfade) { Crossfade_ = Crossfade; }
    void Cancel() { Cancel_->store(true); }

    bool Done() const { return Done_; }
    QString Error() const { return Error_; }
    // The movie composed, and its stage size; valid once Ended with Done.
    QString MovieFile() const;
    QSize StageSize() const { return Stage_; }
    // The temporary folder with the movie, handed over: it goes with its holder.
    std::unique_ptr<QTemporaryDir> TakeFolder() { return std::move(Folder_); }

  signals:
    void Progress(const QString& Text, int Percent);
    // The run ended: done, failed or cancelled.
    void Ended();

  private:
    void Compose();

    const TEntryList& SlideList_;
    const TEntryList& MusicList_;
    std::string ProjectFile_;
    std::optional<int32_t> Crossfade_;
    TPublishEnvironment Environment_;
    std::unique_ptr<QTemporaryDir> Folder_;
    QString MovieFile_;
    QFutureWatcher<void> Work_;
    std::shared_ptr<std::atomic<bool>> Cancel_ = std::make_shared<std::atomic<bool>>(false);
    QSize Stage_;
    QString Error_;
    bool Done_ = false;
};
