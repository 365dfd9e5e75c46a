// Ctrl+C, SIGTERM and SIGHUP: the first of them only raises a flag, so that a
// back end can end the run cleanly at its next sample (finishing its files)
// with status 128 + the signal's number. A second one ends the process at once,
// as it would without us; an output not yet complete then leaves nothing: its
// files have no name yet, and the folders being built are taken away first.
#pragma once

#include <filesystem>
#include <string>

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

// A file under a temporary name in the folder open as `folder_fd` (one at a
// time per folder descriptor): a second signal removes it.
bool note_scratch_file(int folder_fd, const std::string& name);
void forget_scratch_file(int folder_fd);

// While one is alive, in any thread, a second signal waits for it: the steps
// that give an output its name, or that make and note a scratch name, are
// never cut in between. A second signal that came meanwhile ends the process
// when the last one goes. Keep what they cover short: no waiting on others.
class SecondSignalWaits {
public:
    SecondSignalWaits();
    ~SecondSignalWaits();
    SecondSignalWaits(const SecondSignalWaits&) = delete;
    SecondSignalWaits& operator=(const SecondSignalWaits&) = delete;
};

}  // namespace treize
