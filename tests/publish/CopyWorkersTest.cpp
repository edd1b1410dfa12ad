#include "CopyWorkers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Stream.h"

namespace {

// Makes no files: records who made which copy, fails for sources named "bad", and holds each copy until
// released, so that a test sees the workers busy at once.
class TGatedTool : public TPictureTool {
  public:
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t, int32_t, int32_t,
                         int32_t, uint32_t) override {
        std::unique_lock Lock(Mutex);
        Busy.insert(std::this_thread::get_id());
        MostBusy = std::max(MostBusy, Busy.size());
        Changed.notify_all();
        Changed.wait(Lock, [&] { return Open; });
        Busy.erase(std::this_thread::get_id());
        Made.insert(Target);
        if (Source == "bad") throw ESWFError("cannot read " + Target);
    }
    TPictureSize PictureSize(const std::string&) override { return {}; }
    void Release() {
        const std::lock_guard Lock(Mutex);
        Open = true;
        Changed.notify_all();
    }
    // Waits until Count copies are being made at once.
    void AwaitBusy(size_t Count) {
        std::unique_lock Lock(Mutex);
        Changed.wait(Lock, [&] { return Busy.size() >= Count; });
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    bool Open = false;
    std::set<std::thread::id> Busy;
    size_t MostBusy = 0;
    std::set<std::string> Made;
};

// Takes a while over each copy and records the copies in the order they are begun.
class TSlowTool : public TPictureTool {
  public:
    void MakeWorkingCopy(const std::string&, const std::string& Target, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override {
        {
            const std::lock_guard Lock(Mutex);
            Begun.push_back(Target);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TPictureSize PictureSize(const std::string&) override { return {}; }
    std::vector<std::string> BegunSoFar() {
        const std::lock_guard Lock(Mutex);
        return Begun;
    }

    std::mutex Mutex;
    std::vector<std::string> Begun;
};

TCopyOrder Order(const std::string& Source, const std::string& Target) {
    TCopyOrder O;
    O.Source = Source;
    O.Target = Target;
    return O;
}

}  // namespace

TEST(CopyWorkers, CopiesAreMadeSideBySideAndEachWaitTellsItsOwnOutcome) {
    TGatedTool Tool;
    TCopyWorkers Workers(Tool, 2);
    Workers.Order(Order("a.jpg", "1.jpg"));
    Workers.Order(Order("bad", "2.jpg"));
    Workers.Order(Order("c.jpg", "3.jpg"));
    Tool.AwaitBusy(2);
    Tool.Release();
    EXPECT_NO_THROW(Workers.Wait("1.jpg"));
    EXPECT_THROW(Workers.Wait("2.jpg"), ESWFError);
    EXPECT_NO_THROW(Workers.Wait("3.jpg"));
    // Asked again, the outcome stands.
    EXPECT_THROW(Workers.Wait("2.jpg"), ESWFError);
    EXPECT_EQ(Tool.MostBusy, 2u);
    EXPECT_EQ(Tool.Made, (std::set<std::string>{"1.jpg", "2.jpg", "3.jpg"}));
    EXPECT_THROW(Workers.Wait("never.jpg"), std::logic_error);
}

TEST(CopyWorkers, CopiesAreBegunInTheirOrderAndNoneAfterTheWorkersStop) {
    TSlowTool Tool;
    {
        TCopyWorkers Workers(Tool, 1);
        for (int I = 0; I < 50; ++I) Workers.Order(Order("a.jpg", std::to_string(I) + ".jpg"));
        Workers.Wait("0.jpg");
    }  // a build that failed at its first slide
    const std::vector<std::string> Begun = Tool.BegunSoFar();
    EXPECT_LT(Begun.size(), 50u);
    // Begun in the strip's order, so that the copy waited for next is the first one made.
    for (size_t I = 0; I < Begun.size(); ++I) EXPECT_EQ(Begun[I], std::to_string(I) + ".jpg");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Tool.BegunSoFar().size(), Begun.size()) << "a copy was begun after the workers were stopped";
}
