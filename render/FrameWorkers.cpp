#include "FrameWorkers.h"

#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "StageRenderer.h"

int TFrameWorkers::Processors() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

TFrameWorkers::TFrameWorkers(const TShowTimeline& Timeline, TSlideArtwork& Artwork, int Width, int Height,
                             QColor Background, const TVideoClock& Clock, int Workers, TKind Kind)
    : Timeline_(Timeline),
      Artwork_(Artwork),
      Width_(Width),
      Height_(Height),
      Background_(Background),
      Clock_(Clock),
      Kind_(Kind) {
    const int Count = Workers > 0 ? Workers : Processors();
    // A frame in hand for each worker and eight more drawn ahead: a transition's frame takes up to ten times
    // as long as a photo's, and with only a couple ahead the others stood waiting for it while the encoder
    // ran dry (the processors were busy 1.75 of 2 instead of 1.80).
    Slots_.resize(static_cast<size_t>(Count) + 8);
    // The workers run on threads of Qt's own pool, reserved beyond its limit: the raster engine shares out
    // the spans of a large drawing to that pool unless it is drawn there already, and handing every frame's
    // pieces to its threads and back cost more in switches than it gained, the processors being busy with
    // the frames. Drawn on a thread of the pool, each frame is drawn where it is asked for.
    QThreadPool& Pool = *QThreadPool::globalInstance();
    try {
        for (int I = 0; I < Count; ++I) {
            auto Finished = std::make_shared<std::promise<void>>();
            Running_.push_back(Finished->get_future());
            Pool.reserveThread();
            Pool.startOnReservedThread([this, Finished] {
                try {
                    Work();
                } catch (...) {
                    Fail(std::current_exception());  // its renderer could not be made
                }
                Finished->set_value();
            });
        }
    } catch (...) {
        Stop();
        throw;
    }
}

TFrameWorkers::~TFrameWorkers() {
    Stop();
}

void TFrameWorkers::Stop() {
    {
        const std::lock_guard Lock(Mutex_);
        Stop_ = true;
    }
    Taken_.notify_all();
    for (std::future<void>& Worker : Running_)
        if (Worker.valid()) Worker.wait();
}

QImage TFrameWorkers::Copy(const QImage& Drawn) {
    QImage Out;
    {
        const std::lock_guard Lock(Mutex_);
        if (!Spare_.empty()) {
            Out = std::move(Spare_.back());
            Spare_.pop_back();
        }
    }
    // Into a picture handed back before (unless someone still holds it): no memory is taken or given back
    // for each frame, and the renderer keeps its own picture to draw the next one in.
    if (Out.size() != Drawn.size() || Out.format() != Drawn.format()) return Drawn.copy();
    std::memcpy(Out.bits(), Drawn.constBits(), static_cast<size_t>(Drawn.sizeInBytes()));
    return Out;
}

std::shared_ptr<TYuvPicture> TFrameWorkers::SpareYuv() {
    {
        const std::lock_guard Lock(Mutex_);
        if (!SpareYuv_.empty()) {
            std::shared_ptr<TYuvPicture> Out = std::move(SpareYuv_.back());
            SpareYuv_.pop_back();
            return Out;
        }
    }
    return std::make_shared<TYuvPicture>();
}

void TFrameWorkers::Fail(std::exception_ptr Error) {
    {
        const std::lock_guard Lock(Mutex_);
        if (!Error_) Error_ = std::move(Error);
        Stop_ = true;
    }
    Drawn_.notify_all();
    Taken_.notify_all();
}

void TFrameWorkers::Work() {
    TStageRenderer Renderer(Timeline_, Artwork_, Width_, Height_, Background_);
    std::unique_ptr<TYuvConverter> Converter;
    const auto Size = static_cast<int64_t>(Slots_.size());
    while (true) {
        int64_t Frame;
        {
            std::unique_lock Lock(Mutex_);
            Taken_.wait(Lock, [&] {
                return Stop_ || NextToDraw_ >= Clock_.FrameCount() || NextToDraw_ < NextToHand_ + Size;
            });
            if (Stop_ || NextToDraw_ >= Clock_.FrameCount()) return;
            Frame = NextToDraw_++;
        }
        TSlot Out;
        try {
            // Whether it changed is asked of the frame before, which another worker may be drawing.
            const double T = Clock_.ShowTime(Frame);
            Out.Changed = Frame == 0 || !Renderer.SameStage(Clock_.ShowTime(Frame - 1), T);
            if (Out.Changed && Kind_ == TKind::Drawn) Out.Picture = Copy(Renderer.Frame(T));
            if (Out.Changed && Kind_ == TKind::Yuv) {
                if (!Converter) Converter = std::make_unique<TYuvConverter>(Width_, Height_);
                Out.Yuv = SpareYuv();
                Converter->Convert(Renderer.Frame(T), *Out.Yuv);
            }
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        Out.Ready = true;
        {
            const std::lock_guard Lock(Mutex_);
            Slots_[static_cast<size_t>(Frame % Size)] = std::move(Out);
        }
        Drawn_.notify_all();
    }
}

TFrameWorkers::TFrame TFrameWorkers::Next() {
    TSlot Got;
    {
        std::unique_lock Lock(Mutex_);
        if (NextToHand_ >= Clock_.FrameCount()) throw std::logic_error("no frame after the last one");
        TSlot& Slot = Slots_[static_cast<size_t>(NextToHand_ % static_cast<int64_t>(Slots_.size()))];
        Drawn_.wait(Lock, [&] { return Slot.Ready || Error_; });
        if (Error_) std::rethrow_exception(Error_);
        Got = std::move(Slot);
        Slot = TSlot();
        ++NextToHand_;
    }
    Taken_.notify_all();
    const bool Changed = Got.Changed;
    if (Changed) {
        std::swap(Last_, Got);
        const std::lock_guard Lock(Mutex_);
        if (!Got.Picture.isNull()) Spare_.push_back(std::move(Got.Picture));
        // A converted frame still held by the one who took it is left to them.
        if (Got.Yuv && Got.Yuv.use_count() == 1) SpareYuv_.push_back(std::move(Got.Yuv));
    }
    return {Last_.Picture, Last_.Yuv, Changed};
}
