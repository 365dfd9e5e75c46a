// A program that the window runs beside itself (the recorder writing a clip)
// and hears back from without ever waiting on it while the run plays.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace treize {

// How a background program ended: its exit status as a shell gives it (128 +
// the signal for one killed; -1 when its end could not be heard), and the
// last line it wrote on stderr.
struct ProgramEnding {
    int status = 0;
    std::string last_line;
};

// Started from an argument list (argv[0] a path: never looked up, never
// through a shell) at the lowest priority, so the window keeps its pace, and
// in a process group of its own, so that a Ctrl+C meant for the window does
// not cut a clip short and leave it under its name. Its standard input and
// output are /dev/null; its stderr goes to a file without a name, read when it
// ends, so no pipe can fill up and no reader is needed while it runs; no other
// file of the window's is open in it.
class BackgroundProgram {
public:
    // Throws std::system_error when the program cannot be started.
    explicit BackgroundProgram(const std::vector<std::string>& argv);
    // Waits for a program still running: nothing it writes is cut short, and
    // none is left a zombie.
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }
    // Nothing while it runs; how it ended once it has (reaped here, by its
    // own pid, so no other child's status and no SIGCHLD handling is touched).
    std::optional<ProgramEnding> poll();
    // Waits for the end.
    ProgramEnding wait();

private:
    ProgramEnding ended(std::optional<int> raw);

    pid_t pid_ = -1;
    std::FILE* err_ = nullptr;
    std::optional<ProgramEnding> ending_;
};

}  // namespace treize
