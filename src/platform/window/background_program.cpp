// Starting, reaping and hearing back from a program run beside the window.
#include "platform/window/background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace treize {

namespace {

// The nice value of the lowest priority.
constexpr int lowest_priority = 19;

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program");
    err_ = std::tmpfile();
    if (!err_) throw std::system_error(errno, std::generic_category(), "a file for its messages");
    SpawnActions files;
    posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, fileno(err_), 2);
    // Nothing else of the window's goes with it: not its connection to the
    // display, not a file it is writing.
    posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
    SpawnAttributes attributes;
    // Signals the window ignores or blocks are the child's default again.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);
    posix_spawnattr_setflags(&attributes.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int failed = posix_spawn(&pid_, args[0], &files.actions, &attributes.attributes, args.data(), environ);
    if (failed != 0) {
        std::fclose(err_);
        err_ = nullptr;
        pid_ = -1;
        throw std::system_error(failed, std::generic_category(), argv[0]);
    }
    // posix_spawn returns once the program has replaced the child, before it
    // has started any thread, which takes the priority of the thread that
    // starts it: lowered now, the whole program runs at the lowest.
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), lowest_priority);
}

BackgroundProgram::~BackgroundProgram() {
    if (pid_ > 0) wait();
    if (err_) std::fclose(err_);
}

ProgramEnding BackgroundProgram::ended(std::optional<int> raw) {
    pid_ = -1;
    // No status at all: something else reaped it (SIGCHLD set to be ignored).
    ProgramEnding ending{!raw ? -1 : WIFEXITED(*raw) ? WEXITSTATUS(*raw) : 128 + WTERMSIG(*raw), {}};
    std::rewind(err_);
    std::string line;
    for (int c; (c = std::fgetc(err_)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
        } else if (!line.empty()) {
            ending.last_line = std::move(line);
            line.clear();
        }
    }
    if (!line.empty()) ending.last_line = std::move(line);
    ending_ = ending;
    return ending;
}

std::optional<ProgramEnding> BackgroundProgram::poll() {
    if (ending_) return ending_;
    int raw = 0;
    pid_t got;
    while ((got = waitpid(pid_, &raw, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == pid_) return ended(raw);
    if (got < 0) return ended(std::nullopt);
    return std::nullopt;
}

ProgramEnding BackgroundProgram::wait() {
    if (ending_) return *ending_;
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0)
        if (errno != EINTR) return ended(std::nullopt);
    return ended(raw);
}

}  // namespace treize
