/*
 * Worker threads claim orders by index from a shared counter, make each copy outside the mutex,
 * then record that index's completion and any exception and wake all waiters; Wait blocks on one
 * index.
 */
#include "CopiesAhead.h"

#include <algorithm>
#include <stdexcept>

TCopiesAhead::TCopiesAhead(TPictureTool& Tool, std::vector<TCopyOrder> Orders, int Workers)
    : Tool_(Tool), Orders_(std::move(Orders)), Done_(Orders_.size()), Failures_(Orders_.size()) {
    // There are never more threads than orders: 5 orders and 8 workers start 5 threads, and no
    // orders start none.
    const size_t Count = std::min<size_t>(Orders_.size(), static_cast<size_t>(std::max(1, Workers)));
    try {
        for (size_t I = 0; I < Count; ++I) Workers_.emplace_back([this] { Work(); });
    } catch (...) {
        // A thread that fails to start throws out of the constructor, so no destructor runs; the
        // threads already started are joined here, since destroying a joinable std::thread ends
        // the program.
        Stop();
        throw;
    }
}

TCopiesAhead::~TCopiesAhead() {
    Stop();
}

void TCopiesAhead::Stop() {
    {
        const std::lock_guard Lock(Mutex_);
        Stop_ = true;
    }
    for (std::thread& Worker : Workers_)
        if (Worker.joinable()) Worker.join();
}

void TCopiesAhead::Work() {
    while (true) {
        size_t I = 0;
        {
            const std::lock_guard Lock(Mutex_);
            if (Stop_ || Next_ >= Orders_.size()) return;
            I = Next_++;
        }
        std::exception_ptr Failure;
        const TCopyOrder& O = Orders_[I];
        try {
            Tool_.MakeWorkingCopy(O.Source, O.Target, O.Width, O.Height, O.Quality, O.Angle,
                                  O.BackgroundColor);
        } catch (...) {
            Failure = std::current_exception();
        }
        {
            const std::lock_guard Lock(Mutex_);
            Done_[I] = true;
            Failures_[I] = Failure;
        }
        Made_.notify_all();
    }
}

void TCopiesAhead::Wait(size_t I) {
    if (I >= Orders_.size()) throw std::out_of_range("no such copy");
    std::unique_lock Lock(Mutex_);
    Made_.wait(Lock, [&] { return Done_[I]; });
    if (Failures_[I]) std::rethrow_exception(Failures_[I]);
}
