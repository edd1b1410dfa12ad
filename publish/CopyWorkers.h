// Working copies made on worker threads while the caller goes on: each copy is ordered as soon as it is
// known and made in the order given, one per worker at a time, and the caller waits only for the copy it
// needs next. The picture tool is used from all the workers at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Project.h"

class TCopyWorkers {
  public:
    // Workers below 1: one for each processor.
    TCopyWorkers(TPictureTool& Tool, int Workers);
    // Copies not yet begun are dropped; those being made are finished first.
    ~TCopyWorkers();
    TCopyWorkers(const TCopyWorkers&) = delete;
    TCopyWorkers& operator=(const TCopyWorkers&) = delete;

    void Order(const TCopyOrder& Order);
    // Waits until the copy ordered for Target is made; raises what making it raised. A target never
    // ordered raises std::logic_error.
    void Wait(const std::string& Target);

  private:
    struct TJob {
        bool Done = false;
        std::exception_ptr Error;
    };
    void Work();

    TPictureTool& Tool_;
    std::mutex Mutex_;
    std::condition_variable Ordered_, Made_;
    std::deque<TCopyOrder> Queue_;
    std::map<std::string, TJob> Jobs_;  // by target
    bool Stop_ = false;
    std::vector<std::thread> Threads_;
};
