// TStagePreviewForm, "Preview Show": a window of its own that draws the project's show at once at any moment,
// with its time line, a Play/Pause button, a line saying what is not ready yet, and "Preview in Web Player"
// for the published movie exactly. The show is read from copies of the project's lists on a worker thread,
// so the project may change meanwhile. Escape closes it.
#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "PreviewShow.h"

class QLabel;
class QPushButton;
class TStagePreview;

class TStagePreviewForm : public QWidget {
    Q_OBJECT
  public:
    explicit TStagePreviewForm(QWidget* Parent = nullptr);
    ~TStagePreviewForm() override;

    // Shows the window at once and the show as soon as it is read. Music: whether playing plays the songs.
    void Open(const TEntryList& SlideList, const TEntryList& MusicList, const std::string& ProjectFile,
              const TPublishEnvironment& Environment, bool Music = true);

    TStagePreview* Preview() const { return Preview_; }
    QPushButton* PlayButton() const { return Play_; }
    QPushButton* WebPlayerButton() const { return WebPlayer_; }
    // What is not ready or went wrong; empty when all is well.
    QString Status() const;
    // The working copies still being made (Pending, by file, with their photos' names), and how far the
    // copies are: Finished of Ordered since none was awaited.
    void SetCopies(std::map<std::string, QString> Pending, int Finished, int Ordered);
    // How far the copies are; a copy made, or failed, is told by CopyReady.
    void CopiesChanged(int Finished, int Ordered);
    void CopyReady(const std::string& File);

  signals:
    // The first frame with every picture in it is on screen; Ms since Open.
    void PhotoShown(qint64 Ms);
    // The first frame of the show is on screen, whatever it shows yet; Ms since Open.
    void FrameShown(qint64 Ms);
    void WebPlayerAsked();

  private:
    void Sketched();
    void UpdateStatus();

    TStagePreview* Preview_ = nullptr;
    QPushButton* Play_ = nullptr;
    QPushButton* WebPlayer_ = nullptr;
    QLabel* Status_ = nullptr;
    // The show read on the worker, or why it could not be.
    struct TSketch {
        std::shared_ptr<TPreviewShow> Show;
        QString Error;
    };
    QFutureWatcher<TSketch> Sketch_;
    bool Music_ = true;
    QString Problem_;  // reading the show, or playing its music
    QElapsedTimer Clock_;
    bool PhotoShown_ = false;
    bool FrameShown_ = false;
    int CopiesFinished_ = 0, CopiesOrdered_ = 0;
};
