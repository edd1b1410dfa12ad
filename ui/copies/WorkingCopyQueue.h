// TWorkingCopyQueue: the window's working copies made on worker threads (at most one copy per core) while
// the user goes on. Each copy made or failed is told back on the window's thread. Orders for the same copy
// never run at once: a newer order replaces one not begun, or runs after the one under way. What a photo's
// automatic motion needs of its picture is found there too, after its copy.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Project.h"

class TWorkingCopyQueue : public QObject, public TCopyScheduler {
    Q_OBJECT
  public:
    // Tool makes the copies, from several threads at once.
    explicit TWorkingCopyQueue(TPictureTool& Tool, QObject* Parent = nullptr);
    // Copies not begun are dropped; those under way are waited for.
    ~TWorkingCopyQueue() override;

    void Order(const TCopyOrder& Order) override;
    std::optional<TPictureSize> Awaited(const std::string& Target) const override;

    // Copies ordered and not yet made.
    int Pending() const;
    // Since the queue was last empty: the copies ordered, and how many of them are finished (made or
    // failed). They start again from 0 once it is empty.
    int Ordered() const { return Ordered_; }
    int Finished() const { return Finished_; }
    // Forgets every copy awaited (the project they were for is closed): those not begun are not made, those
    // under way are told nowhere.
    void Drop();
    // Forgets every copy awaited but those of Targets, as Drop does.
    void Keep(const std::set<std::string>& Targets);

  signals:
    void Made(const QString& Target);
    // Told before Made for a copy ordered with Aim: what was found of its picture.
    void Aimed(const QString& Target, const TFoundAim& Found);
    // First: the photo's first copy, so the photo cannot be shown; Reason says why.
    void Failed(const QString& Target, const QString& Source, const QString& Reason, bool First);
    // The copy was made, but the picture is damaged: Message names it and the damage.
    void Damaged(const QString& Message);
    // Pending, Ordered or Finished changed.
    void Changed();

  private:
    struct TJob {
        TCopyOrder Order;
        uint64_t Serial = 0;  // of the latest order
        bool Submitted = false;
    };
    struct TOutcome {
        std::string Target;
        uint64_t Epoch = 0;
        uint64_t Serial = 0;  // of the order that ran; 0: none ran
        std::string Error;
        std::string Damage;
        std::optional<TFoundAim> Aim;
    };
    void Submit(const std::string& Target);
    TOutcome Run(const std::string& Target, uint64_t Epoch);
    void Finish(const TOutcome& Outcome);

    TPictureTool& Tool_;
    QThreadPool Pool_;
    mutable std::mutex Mutex_;  // Jobs_ and Epoch_: the workers read the latest order when they begin
    std::map<std::string, TJob> Jobs_;
    uint64_t Epoch_ = 0;  // counts the Drops
    uint64_t LastSerial_ = 0;
    int Ordered_ = 0;
    int Finished_ = 0;
};
