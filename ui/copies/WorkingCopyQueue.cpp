#include "WorkingCopyQueue.h"

#include <QThread>

TWorkingCopyQueue::TWorkingCopyQueue(TPictureTool& Tool, QObject* Parent) : QObject(Parent), Tool_(Tool) {
    Pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

TWorkingCopyQueue::~TWorkingCopyQueue() {
    {
        const std::lock_guard Lock(Mutex_);
        ++Epoch_;
        Jobs_.clear();
    }
    // the workers use the tool, which may go right after this
    Pool_.waitForDone();
}

void TWorkingCopyQueue::Order(const TCopyOrder& Order) {
    bool Start = false, New = false;
    {
        const std::lock_guard Lock(Mutex_);
        const auto [It, Inserted] = Jobs_.try_emplace(Order.Target);
        TJob& Job = It->second;
        // a copy that was never made stays a first copy, whatever the later order
        const bool First = Order.First || (!Inserted && Job.Order.First);
        // likewise the aim of a photo whose aim was not yet told
        const bool Aim = Order.Aim || (!Inserted && Job.Order.Aim);
        Job.Order = Order;
        Job.Order.First = First;
        Job.Order.Aim = Aim;
        Job.Serial = ++LastSerial_;
        New = Inserted;
        Start = !Job.Submitted;
        Job.Submitted = true;
    }
    if (New) ++Ordered_;
    if (Start) Submit(Order.Target);
    emit Changed();
}

std::optional<TPictureSize> TWorkingCopyQueue::Awaited(const std::string& Target) const {
    const std::lock_guard Lock(Mutex_);
    const auto It = Jobs_.find(Target);
    if (It == Jobs_.end()) return std::nullopt;
    return TPictureSize{It->second.Order.Width, It->second.Order.Height};
}

int TWorkingCopyQueue::Pending() const {
    const std::lock_guard Lock(Mutex_);
    return static_cast<int>(Jobs_.size());
}

void TWorkingCopyQueue::Drop() {
    {
        const std::lock_guard Lock(Mutex_);
        if (Jobs_.empty()) return;
        ++Epoch_;
        Jobs_.clear();
    }
    Ordered_ = Finished_ = 0;
    emit Changed();
}

void TWorkingCopyQueue::Keep(const std::set<std::string>& Targets) {
    int Dropped = 0;
    {
        const std::lock_guard Lock(Mutex_);
        // one under way finds no job when it ends, and is told nowhere
        Dropped = static_cast<int>(
            std::erase_if(Jobs_, [&](const auto& Job) { return !Targets.count(Job.first); }));
        if (Dropped == 0) return;
        if (Jobs_.empty()) Ordered_ = Finished_ = 0;
    }
    if (Ordered_ > 0) Ordered_ = std::max(Finished_ + 1, Ordered_ - Dropped);
    emit Changed();
}

void TWorkingCopyQueue::Submit(const std::string& Target) {
    uint64_t Epoch = 0;
    {
        const std::lock_guard Lock(Mutex_);
        Epoch = Epoch_;
    }
    // The outcome comes back on this object's thread, always through its event loop: a copy that fails at
    // once is then never told inside Order, before the caller has put its slide in the list. (A future's
    // continuation would run right away if the work were done before it was attached.) The destructor
    // waits for the workers, so the posted call never outlives this object.
    Pool_.start([this, Target, Epoch] {
        const TOutcome Outcome = Run(Target, Epoch);
        QMetaObject::invokeMethod(
            this, [this, Outcome] { Finish(Outcome); }, Qt::QueuedConnection);
    });
}

TWorkingCopyQueue::TOutcome TWorkingCopyQueue::Run(const std::string& Target, uint64_t Epoch) {
    TOutcome Outcome{Target, Epoch, 0, {}, {}, {}};
    TCopyOrder Order;
    {
        // the latest order for the target, read as the work begins
        const std::lock_guard Lock(Mutex_);
        const auto It = Jobs_.find(Target);
        if (Epoch != Epoch_ || It == Jobs_.end()) return Outcome;
        Order = It->second.Order;
        Outcome.Serial = It->second.Serial;
    }
    try {
        // a copy a project was saved with and that still serves was made, and its picture read, before
        const bool Reused =
            !Order.Reuse.empty() &&
            Tool_.ReuseWorkingCopy(Order.Reuse, Order.Source, Order.Target, Order.Width, Order.Height,
                                   Order.Quality, Order.Angle, Order.BackgroundColor);
        if (!Reused)
            Tool_.MakeWorkingCopy(Order.Source, Order.Target, Order.Width, Order.Height, Order.Quality,
                                  Order.Angle, Order.BackgroundColor);
        if (Order.First && Order.Reuse.empty()) Outcome.Damage = Tool_.PictureDamage(Order.Source);
        // an aim found for a copy ordered anew meanwhile would be found again after it
        const auto Superseded = [&] {
            const std::lock_guard Lock(Mutex_);
            const auto It = Jobs_.find(Target);
            return Epoch != Epoch_ || It == Jobs_.end() || It->second.Serial != Outcome.Serial;
        };
        if (Order.Aim && !Superseded()) {
            Outcome.Aim = TFoundAim{{}, {}, Order.Angle};
            // a picture whose interest cannot be found gets the motion aimed at its centre
            try {
                Outcome.Aim->Interest = Tool_.PointOfInterest(Order.Source);
                Outcome.Aim->Area = Tool_.PictureArea(Order.Source, Order.Width, Order.Height, Order.Angle);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception& Error) {
        Outcome.Error = Error.what();
        if (Outcome.Error.empty()) Outcome.Error = "The picture cannot be read.";
    }
    return Outcome;
}

void TWorkingCopyQueue::Finish(const TOutcome& Outcome) {
    if (Outcome.Serial == 0) return;  // dropped before it began
    TCopyOrder Order;
    bool Again = false;
    {
        const std::lock_guard Lock(Mutex_);
        const auto It = Jobs_.find(Outcome.Target);
        // dropped while it ran
        if (Outcome.Epoch != Epoch_ || It == Jobs_.end()) return;
        if (It->second.Serial != Outcome.Serial) {
            // ordered anew while it ran: the newer order runs now
            Again = true;
            if (Outcome.Error.empty()) It->second.Order.First = false;
        } else {
            Order = It->second.Order;
            Jobs_.erase(It);
        }
    }
    if (Again) return Submit(Outcome.Target);
    ++Finished_;
    const QString Target = QString::fromStdString(Outcome.Target);
    if (!Outcome.Error.empty())
        emit Failed(Target, QString::fromStdString(Order.Source), QString::fromStdString(Outcome.Error),
                    Order.First);
    else {
        if (Outcome.Aim) emit Aimed(Target, *Outcome.Aim);
        emit Made(Target);
    }
    if (Outcome.Error.empty() && !Outcome.Damage.empty())
        emit Damaged(QString::fromStdString(DamagedPictureText(Outcome.Damage, Order.Source)));
    if (Pending() == 0) Ordered_ = Finished_ = 0;
    emit Changed();
}
