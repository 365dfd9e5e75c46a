// A program under test in a process of its own: started in a folder with its
// stderr kept in a file, killed if the test ends first, waited for with a limit.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace treize::testing {

// How a program under test is started.
struct Launch {
    std::vector<std::string> args;
    std::filesystem::path folder = ".";
    std::optional<std::string> display;  // DISPLAY for the child; none: no display at all
};

// A program running in a process of its own, its stderr going to a file.
class Child {
public:
    Child(const Launch& launch, const std::filesystem::path& stderr_file) {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (chdir(launch.folder.c_str()) != 0) _exit(126);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            if (launch.display)
                setenv("DISPLAY", launch.display->c_str(), 1);
            else
                unsetenv("DISPLAY");
            const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(err, 2);
            std::vector<char*> argv;
            for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // The exit status (128 + signal for a killed process), or nothing if it
    // has not ended within `limit`.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    pid_t pid_ = -1;
};

}  // namespace treize::testing
