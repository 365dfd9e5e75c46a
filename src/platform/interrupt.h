// Ctrl+C, SIGTERM and SIGHUP: the first of them only raises a flag, so that a
// back end can end the run cleanly at its next sample (finishing its files)
// with status 128 + the signal's number. A second one ends the process at once,
// as it would without us; an output not yet complete then leaves nothing.
#pragma once

namespace treize {

// Installs the handlers (once per process). A signal the process was started
// with ignored (nohup, a background job) stays ignored.
void catch_interrupt();
// 128 + the number of the first signal caught, or 0.
int interrupt_status();
// Throws RunStop{interrupt_status()} once a signal was caught.
void stop_if_interrupted();

}  // namespace treize
