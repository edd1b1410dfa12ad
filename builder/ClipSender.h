// Hands a drawing's clip to its output when it changes, within a budget of points over the whole drawing:
// every change of the clip costs the output its paths again, so a drawing that keeps changing it beyond the
// budget keeps the clip it has.
#pragma once

#include <cstdint>
#include <memory>

#include "MetafilePlayer.h"

class TClipSender {
  public:
    static constexpr int64_t PointBudget = 4'000'000;

    static int64_t PointsOf(const TMFClip& Clip) {
        int64_t Points = 0;
        for (const TMFClipPath& C : Clip) Points += static_cast<int64_t>(C.Path.Points.size());
        return Points;
    }

    // Takes Points from the budget when they are left in it (a player that copies clips charges the copies).
    bool Charge(int64_t Points) {
        if (Points > Budget_) return false;
        Budget_ -= Points;
        return true;
    }

    // Sends Clip unless it is the one sent last; one beyond the budget is put back to that one.
    void Sync(std::shared_ptr<const TMFClip>& Clip, TMetafileOutput& Out) {
        if (Clip == Sent_) return;
        const int64_t Points = Clip ? PointsOf(*Clip) : 0;
        if (!Charge(Points)) {
            Clip = Sent_;
            return;
        }
        Sent_ = Clip;
        Out.SetClip(Clip ? *Clip : TMFClip{});
    }

  private:
    std::shared_ptr<const TMFClip> Sent_;
    int64_t Budget_ = PointBudget;
};
