// Copies made ahead on worker threads: all of them, in their order, several at once, each failure given to
// the one who waits for that copy, and none started once the building stops.
#include "CopiesAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Takes Pause a copy; refuses sources named "bad".
class TSlowTool : public TPictureTool {
  public:
    explicit TSlowTool(std::chrono::milliseconds Pause) : Pause_(Pause) {}
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t, int32_t, int32_t,
                         int32_t, uint32_t) override {
        const int Now = ++Busy_;
        for (int Most = MostBusy_; Now > Most && !MostBusy_.compare_exchange_weak(Most, Now);) {
        }
        {
            const std::lock_guard Lock(Mutex_);
            Started.push_back(Target);
        }
        std::this_thread::sleep_for(Pause_);
        --Busy_;
        if (Source == "bad") throw std::runtime_error("cannot read " + Target);
        ++Made;
    }
    TPictureSize PictureSize(const std::string&) override { return {}; }

    std::vector<std::string> Started;
    std::atomic<int> Made{0};
    int MostBusy() const { return MostBusy_; }

  private:
    std::chrono::milliseconds Pause_;
    std::mutex Mutex_;
    std::atomic<int> Busy_{0}, MostBusy_{0};
};

std::vector<TCopyOrder> Orders(const std::vector<std::string>& Sources) {
    std::vector<TCopyOrder> Out;
    for (size_t I = 0; I < Sources.size(); ++I) {
        TCopyOrder O;
        O.Source = Sources[I];
        O.Target = "copy" + std::to_string(I);
        Out.push_back(O);
    }
    return Out;
}

TEST(CopiesAhead, MakesEveryCopyInOrderOnSeveralThreadsAndTellsEachFailureToItsWaiter) {
    TSlowTool Tool(std::chrono::milliseconds(20));
    {
        TCopiesAhead Copies(Tool, Orders({"a", "b", "bad", "c", "d", "e"}), 2);
        Copies.Wait(0);
        Copies.Wait(1);
        try {
            Copies.Wait(2);
            ADD_FAILURE() << "the failed copy was reported made";
        } catch (const std::runtime_error& E) {
            EXPECT_STREQ(E.what(), "cannot read copy2");
        }
        for (size_t I = 3; I < 6; ++I) EXPECT_NO_THROW(Copies.Wait(I));
        EXPECT_THROW(Copies.Wait(6), std::out_of_range);
    }
    EXPECT_EQ(Tool.Made, 5);
    EXPECT_EQ(Tool.Started.size(), 6u);
    EXPECT_EQ(Tool.MostBusy(), 2);
}

TEST(CopiesAhead, StopsStartingCopiesWhenTheBuildingStops) {
    TSlowTool Tool(std::chrono::milliseconds(10));
    {
        TCopiesAhead Copies(Tool, Orders(std::vector<std::string>(50, "a")), 1);
        Copies.Wait(0);
    }  // a build that failed at its first slide
    const int Made = Tool.Made;
    EXPECT_LT(Made, 50);
    // Taken in the strip's order, so that the copy waited for next is the first one made.
    for (size_t I = 0; I < Tool.Started.size(); ++I) EXPECT_EQ(Tool.Started[I], "copy" + std::to_string(I));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Tool.Made, Made) << "a copy was made after the workers were stopped";
}

TEST(CopiesAhead, NoOrdersNeedNoWorker) {
    TSlowTool Tool(std::chrono::milliseconds(0));
    TCopiesAhead Copies(Tool, {}, 4);
    EXPECT_THROW(Copies.Wait(0), std::out_of_range);
}

}  // namespace
