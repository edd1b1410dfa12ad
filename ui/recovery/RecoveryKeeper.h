// Keeps a recovery file of the open project: written a few seconds after the last change (the timer starts
// again on every change), on a thread of its own so that the window never waits on the disk; removed when the
// project is saved, closed normally or its changes are given up. At start it offers what a program that did
// not end normally left behind.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <string>

#include "Recovery.h"

class TProject;
class TUserDialogs;

class TRecoveryKeeper : public QObject {
    Q_OBJECT
  public:
    static constexpr int DefaultDelayMs = 3000;

    TRecoveryKeeper(TProject& Project, TUserDialogs& Dialogs, const std::string& Folder,
                    QObject* Parent = nullptr, int DelayMs = DefaultDelayMs);
    ~TRecoveryKeeper() override;

    // The project changed, or was saved: a modified project is written once the changes pause, an unmodified
    // one needs no recovery file.
    void ProjectChanged();
    // While a long loop runs the project is half made: nothing is written until it ends.
    void Pause(bool Paused);
    // A normal close: the recovery file goes.
    void Discard();
    // Offers the newest recovery file left behind; true when the user restored it. One the user declines is
    // removed.
    bool OfferRestore();
    // Waits until every write and removal asked for so far is done.
    void Flush();
    const TRecoveryFolder& Folder() const { return Folder_; }

  signals:
    void Restored();

  private:
    void WriteNow();
    void RemoveWritten();

    TProject& Project_;
    TUserDialogs& Dialogs_;
    TRecoveryFolder Folder_;
    QTimer Timer_;
    QThreadPool Disk_;     // one thread: writes and removals happen in the order asked
    std::string Written_;  // the file last written, to remove when it is no longer wanted
    bool Paused_ = false;
    bool Pending_ = false;  // the timer ran out while paused
};
