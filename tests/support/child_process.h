// A program under test in a process of its own, as its users start it: its
// arguments, folder, display, environment and standard input; what it writes
// on its standard output and error, and how it ended. The one way the tests of
// the programs run them, at once (run) or beside the test (Child).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/test_machine.h"

namespace treize::testing {

// How a program under test is started.
struct Launch {
    std::vector<std::string> args;  // the program's path first
    std::filesystem::path folder = ".";
    std::optional<std::string> display{};  // DISPLAY for the child; none: no display at all
    // Changes to the environment after the display's: "NAME=value" sets NAME,
    // "NAME" alone removes it.
    std::vector<std::string> environment{};
    std::optional<std::string> input{};  // the standard input; none: /dev/null
    int stdout_fd = -1;                  // the standard output; -1: kept for out()
};

// How a run ended, and what it wrote.
struct Ran {
    int raw = 0;  // the wait status
    std::string out, err;
    bool exited_with(int status) const { return WIFEXITED(raw) && WEXITSTATUS(raw) == status; }
    // The status as a shell shows it: 128 + the signal for a killed process.
    int status() const { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }
};

// A program running in a process of its own, killed if the test ends first.
class Child {
public:
    // Starts `launch`; its stderr goes to `stderr_file` when one is named (a
    // test may watch it there), otherwise it is kept for err().
    explicit Child(const Launch& launch, const std::filesystem::path& stderr_file = {}) {
        std::string kept = (std::filesystem::temp_directory_path() / "treize-child-XXXXXX").string();
        if (::mkdtemp(kept.data())) kept_ = kept;
        err_file_ = stderr_file.empty() ? kept_ / "stderr" : stderr_file;
        if (launch.input) std::ofstream(kept_ / "stdin", std::ios::binary) << *launch.input;
        // Everything the child needs is made before the fork: another thread
        // of the test may hold the allocator's lock at that moment, and the
        // child would wait for it for ever.
        std::vector<std::string> args = launch.args;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = child_environment(launch);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string folder = launch.folder.string();
        const int in = ::open(launch.input ? (kept_ / "stdin").c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = launch.stdout_fd >= 0
                            ? launch.stdout_fd
                            : ::open((kept_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (chdir(folder.c_str()) != 0) _exit(126);
            dup2(in, 0), dup2(out, 1), dup2(err, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(in);
        if (out != launch.stdout_fd) ::close(out);
        ::close(err);
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!kept_.empty()) std::filesystem::remove_all(kept_, ignored);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status (128 + signal for a killed process), or nothing if it
    // has not ended within `limit`.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            if (waitpid(pid_, &raw_, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
        return Ran{raw_, {}, {}}.status();
    }

    // Waits for the end, however long it takes: how it ended and what it wrote.
    Ran finish() {
        if (pid_ > 0 && waitpid(pid_, &raw_, 0) == pid_) pid_ = -1;
        return {raw_, out(), err()};
    }

    // What it has written so far on its standard output (when kept) and error.
    std::string out() const { return read_whole_file(kept_ / "stdout"); }
    std::string err() const { return read_whole_file(err_file_); }

private:
    // The test's environment without a display, then the launch's own changes.
    static std::vector<std::string> child_environment(const Launch& launch) {
        std::vector<std::string> changes = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        if (launch.display) changes.push_back("DISPLAY=" + *launch.display);
        changes.insert(changes.end(), launch.environment.begin(), launch.environment.end());
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        for (const std::string& change : changes) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(environment, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
            if (change.size() > name.size()) environment.push_back(change);
        }
        return environment;
    }

    std::filesystem::path kept_;  // a folder of its own for what the child reads and writes
    std::filesystem::path err_file_;
    pid_t pid_ = -1;
    int raw_ = 0;
};

// Runs `launch` to its end.
inline Ran run(const Launch& launch) { return Child(launch).finish(); }

}  // namespace treize::testing
