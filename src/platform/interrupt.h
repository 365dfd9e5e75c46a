// Ctrl+C, SIGTERM and SIGHUP: the first of them only raises a flag, so that a
// back end can end the run cleanly at its next sample (finishing its files)
// with status 128 + the signal's number. A second one ends the process at once,
// as it would without us; an output not yet complete then leaves nothing: its
// files have no name yet, and the folders being built are taken away first.
#pragma once

#include <filesystem>

namespace treize {

// Installs the handlers (once per process, before anything else runs). A
// signal the process was started with ignored (nohup, a background job) stays
// ignored. SIGPIPE is ignored: a write to a reader that went away fails with
// EPIPE instead.
void catch_interrupt();
// 128 + the number of the first signal caught, or 0.
int interrupt_status();
// Throws RunStop{interrupt_status()} once a signal was caught.
void stop_if_interrupted();

// A folder being built under a temporary name, open as `fd`: a second signal
// removes it and what it holds. False when it cannot be noted (too many, or a
// path too long), and then a second signal leaves it.
bool note_scratch_folder(int fd, const std::filesystem::path& path);
// The folder has its name, or is gone.
void forget_scratch_folder(int fd);

}  // namespace treize
