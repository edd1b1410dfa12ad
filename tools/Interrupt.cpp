#include "Interrupt.h"

namespace {

volatile std::sig_atomic_t Caught = 0;

extern "C" void OnSignal(int Signal) {
    Caught = Signal;
}

}  // namespace

TInterruptCatcher::TInterruptCatcher() {
    Caught = 0;
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    // Reads and writes under way go on; the run stops at its next look at the flag.
    Action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &Action, &OldInt_);
    sigaction(SIGTERM, &Action, &OldTerm_);
}

TInterruptCatcher::~TInterruptCatcher() {
    sigaction(SIGINT, &OldInt_, nullptr);
    sigaction(SIGTERM, &OldTerm_, nullptr);
}

int CaughtSignal() {
    return Caught;
}

void CheckInterrupt() {
    if (const int Signal = Caught) throw EInterrupted(Signal);
}
