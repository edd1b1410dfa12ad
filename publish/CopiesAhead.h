// Working copies made on worker threads ahead of the show being built: the show is built in the strip's
// order and waits for each copy when it reaches its slide, while the copies after it are decoded, reduced
// and encoded on every processor. Stopping (the destructor) lets the copies being made finish and starts no
// more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Project.h"

class TCopiesAhead {
  public:
    // Makes the orders in their order with Tool, on Workers threads (at least one).
    TCopiesAhead(TPictureTool& Tool, std::vector<TCopyOrder> Orders, int Workers);
    ~TCopiesAhead();
    TCopiesAhead(const TCopiesAhead&) = delete;
    TCopiesAhead& operator=(const TCopiesAhead&) = delete;

    // Waits until order I is made; raises what making it raised.
    void Wait(size_t I);

  private:
    void Work();
    void Stop();

    TPictureTool& Tool_;
    const std::vector<TCopyOrder> Orders_;
    std::mutex Mutex_;
    std::condition_variable Made_;
    std::vector<bool> Done_;
    std::vector<std::exception_ptr> Failures_;
    size_t Next_ = 0;  // the first order no worker has taken
    bool Stop_ = false;
    std::vector<std::thread> Workers_;
};
