#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

#include "machine/machine.h"

namespace treize {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so safe in a handler; atomic, because the encoders' threads can
// take two signals at the same moment.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_signal(int signo) {
    int none = 0;
    if (!caught.compare_exchange_strong(none, signo)) {
        // The second: the process ends at once, as it would without us (the
        // signal is blocked in its own handler, and taken on return).
        signal(signo, SIG_DFL);
        raise(signo);
        return;
    }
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

int interrupt_status() {
    const int signo = caught.load();
    return signo ? 128 + signo : 0;
}

void stop_if_interrupted() {
    if (const int status = interrupt_status()) throw RunStop{status};
}

}  // namespace treize
