// Ctrl+C and SIGTERM during a long command. The signal only sets a flag; the run looks at it between items,
// stops there and takes back what it made, as the window's Cancel does, and the command ends with the status
// a shell gives a program the signal ended.
#pragma once

#include <csignal>
#include <exception>

// Catches SIGINT and SIGTERM while it lives; their former handling comes back with its end.
class TInterruptCatcher {
  public:
    TInterruptCatcher();
    ~TInterruptCatcher();
    TInterruptCatcher(const TInterruptCatcher&) = delete;
    TInterruptCatcher& operator=(const TInterruptCatcher&) = delete;

  private:
    struct sigaction OldInt_ {};
    struct sigaction OldTerm_ {};
};

// The signal caught, 0 while none has come.
int CaughtSignal();

// Raised where a run looks at the flag and finds a signal.
struct EInterrupted : std::exception {
    explicit EInterrupted(int Signal) : Signal(Signal) {}
    const char* what() const noexcept override { return "interrupted"; }
    // 128 + the signal.
    int ExitStatus() const { return 128 + Signal; }
    const char* SignalName() const { return Signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

    int Signal;
};

// Raises EInterrupted once a signal has come.
void CheckInterrupt();
