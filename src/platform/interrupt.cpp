#include "platform/interrupt.h"

#include <csignal>

#include "machine/machine.h"

namespace treize {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void note_interrupt(int) {
    interrupted = 1;
    // A second Ctrl+C ends the process at once, as it would without us.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void catch_interrupt() { std::signal(SIGINT, note_interrupt); }

void stop_if_interrupted() {
    if (interrupted) throw RunStop{interrupted_status};
}

}  // namespace treize
