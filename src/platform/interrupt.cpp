#include "platform/interrupt.h"

#include <signal.h>

#include "machine/machine.h"

namespace treize {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught = 0;

extern "C" void note_signal(int signo) {
    if (caught == 0) caught = signo;
    // The next one ends the process at once.
    for (const int s : ending_signals) {
        struct sigaction previous {};
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == note_signal) signal(s, SIG_DFL);
    }
}

}  // namespace

void catch_interrupt() {
    for (const int s : ending_signals) {
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        for (const int other : ending_signals) sigaddset(&action.sa_mask, other);
        // Writes and waits go on after the handler: the run ends at its next sample.
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

int interrupt_status() { return caught ? 128 + caught : 0; }

void stop_if_interrupted() {
    if (caught) throw RunStop{128 + caught};
}

}  // namespace treize
