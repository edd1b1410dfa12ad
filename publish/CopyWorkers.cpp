/*
 * Orders go into a shared queue and into a map keyed by target. Workers sleep on Ordered_ until an
 * order or the stop flag arrives, make the copy outside the mutex, then mark the target's entry
 * done with any exception and wake every waiter on Made_.
 */
#include "CopyWorkers.h"

#include <malloc.h>

#include <algorithm>
#include <stdexcept>

TCopyWorkers::TCopyWorkers(TPictureTool& Tool, int Workers) : Tool_(Tool) {
    // hardware_concurrency may report 0, so at least one thread is started.
    const int Count =
        Workers > 0 ? Workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (int I = 0; I < Count; ++I) Threads_.emplace_back(&TCopyWorkers::Work, this);
}

TCopyWorkers::~TCopyWorkers() {
    {
        const std::lock_guard Lock(Mutex_);
        Stop_ = true;
        // Emptying the queue under the lock drops the copies not yet begun; their entries stay not
        // done.
        Queue_.clear();
    }
    Ordered_.notify_all();
    for (std::thread& T : Threads_) T.join();
}

void TCopyWorkers::Order(const TCopyOrder& Order) {
    {
        const std::lock_guard Lock(Mutex_);
        // The entry exists before the order is queued, so Wait on this target works as soon as
        // Order returns.
        Jobs_[Order.Target] = TJob{};
        Queue_.push_back(Order);
    }
    Ordered_.notify_one();
}

void TCopyWorkers::Wait(const std::string& Target) {
    std::unique_lock Lock(Mutex_);
    const auto It = Jobs_.find(Target);
    if (It == Jobs_.end()) throw std::logic_error("no copy was ordered for " + Target);
    // The map iterator stays valid while the lock is released, because inserting into a std::map
    // moves no entries.
    Made_.wait(Lock, [&] { return It->second.Done; });
    if (It->second.Error) std::rethrow_exception(It->second.Error);
}

void TCopyWorkers::Work() {
    while (true) {
        TCopyOrder Order;
        {
            std::unique_lock Lock(Mutex_);
            Ordered_.wait(Lock, [&] { return Stop_ || !Queue_.empty(); });
            if (Stop_) return;
            Order = std::move(Queue_.front());
            Queue_.pop_front();
        }
        std::exception_ptr Error;
        try {
            Tool_.MakeWorkingCopy(Order.Source, Order.Target, Order.Width, Order.Height, Order.Quality,
                                  Order.Angle, Order.BackgroundColor);
        } catch (...) {
            Error = std::current_exception();
        }
#ifdef __GLIBC__
        // The decoded photo's memory goes back to the system: left in this thread's heap, each worker would
        // hold a photo's worth for the rest of the run.
        malloc_trim(0);
#endif
        {
            const std::lock_guard Lock(Mutex_);
            TJob& Job = Jobs_[Order.Target];
            Job.Done = true;
            Job.Error = Error;
        }
        Made_.notify_all();
    }
}
