// The frames of a video drawn on worker threads, each with a renderer of its own, and handed out in their
// order through a bounded queue: the workers run at most a few frames ahead of the one taken last, so memory
// stays flat however long the show. Every frame is the one a single renderer draws at its time, whatever
// the number of workers, and a frame that looks like the one before is not drawn at all. For a video the
// workers also convert each frame to the video's colours, so that the conversion runs beside the encoder.
#pragma once

#include <QColor>
#include <QImage>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "YuvPicture.h"

class TFrameWorkers {
  public:
    enum class TKind { Drawn, Yuv };
    // Workers below 1: one for each processor. Kind: the frames as drawn or converted to YUV.
    TFrameWorkers(const TShowTimeline& Timeline, TSlideArtwork& Artwork, int Width, int Height,
                  QColor Background, const TVideoClock& Clock, int Workers, TKind Kind = TKind::Drawn);
    // Stops the workers, wherever they are.
    ~TFrameWorkers();
    TFrameWorkers(const TFrameWorkers&) = delete;
    TFrameWorkers& operator=(const TFrameWorkers&) = delete;

    struct TFrame {
        QImage Picture;                          // TKind::Drawn
        std::shared_ptr<const TYuvPicture> Yuv;  // TKind::Yuv
        bool Changed = true;                     // false: it looks like the frame before (and it is that one)
    };
    // The next frame of the clock, in order; raises what a worker met while drawing it.
    TFrame Next();
    int Workers() const { return static_cast<int>(Running_.size()); }
    static int Processors();

  private:
    struct TSlot {
        QImage Picture;
        std::shared_ptr<TYuvPicture> Yuv;
        bool Changed = true, Ready = false;
    };
    void Work();
    // Keeps the first error for Next to raise and stops every worker.
    void Fail(std::exception_ptr Error);
    QImage Copy(const QImage& Drawn);
    std::shared_ptr<TYuvPicture> SpareYuv();
    void Stop();

    const TShowTimeline& Timeline_;
    TSlideArtwork& Artwork_;
    const int Width_, Height_;
    const QColor Background_;
    const TVideoClock Clock_;
    const TKind Kind_;
    std::mutex Mutex_;
    std::condition_variable Drawn_, Taken_;
    std::vector<TSlot> Slots_;  // frame F waits in slot F % size
    int64_t NextToDraw_ = 0, NextToHand_ = 0;
    bool Stop_ = false;
    std::exception_ptr Error_;
    TSlot Last_;
    std::vector<QImage> Spare_;                           // pictures handed back, to be drawn into again
    std::vector<std::shared_ptr<TYuvPicture>> SpareYuv_;  // and converted frames, to be converted into
    std::vector<std::future<void>> Running_;              // each worker's end
};
