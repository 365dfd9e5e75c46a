#include "platform/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "machine/machine.h"

namespace treize {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so safe in a handler; atomic, because the encoders' threads can
// take two signals at the same moment.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The folders being built, for a second signal to take away. A slot is in use
// while its descriptor is not -1; its path is written before the descriptor.
struct ScratchFolder {
    std::atomic<int> fd{-1};
    char path[PATH_MAX + 1] = {};
};
ScratchFolder scratch_folders[4];

// Only system calls, which a signal handler may make: the entries through the
// folder's descriptor, then the folder by its name. A thread may still add a
// file between the two; then once more.
void remove_scratch_folders() {
    for (ScratchFolder& folder : scratch_folders) {
        const int fd = folder.fd.load(std::memory_order_acquire);
        if (fd < 0) continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            ::lseek(fd, 0, SEEK_SET);
            alignas(8) char entries[4096];
            for (;;) {
                const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
                if (got <= 0) break;
                for (long at = 0; at < got;) {
                    // struct linux_dirent64: inode, offset, length, type, name.
                    unsigned short length = 0;
                    std::memcpy(&length, entries + at + 16, sizeof length);
                    const char* name = entries + at + 19;
                    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(fd, name, 0);
                    at += length;
                }
            }
            if (::rmdir(folder.path) == 0 || errno == ENOENT) break;
        }
    }
}

extern "C" void note_signal(int signo) {
    int none = 0;
    if (caught.compare_exchange_strong(none, signo)) return;
    // The second: what is being built goes, then the process ends at once, as
    // it would without us (the signal is blocked in its own handler, and taken
    // on return). Files without a name go with the process.
    const int saved = errno;
    remove_scratch_folders();
    errno = saved;
    signal(signo, SIG_DFL);
    raise(signo);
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
    // A reader that goes away is an error of the write (EPIPE), reported in one
    // line, rather than a silent end.
    signal(SIGPIPE, SIG_IGN);
}

int interrupt_status() {
    const int signo = caught.load();
    return signo ? 128 + signo : 0;
}

void stop_if_interrupted() {
    if (const int status = interrupt_status()) throw RunStop{status};
}

bool note_scratch_folder(int fd, const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.size() > PATH_MAX) return false;
    for (ScratchFolder& folder : scratch_folders) {
        if (folder.fd.load() >= 0) continue;
        std::memcpy(folder.path, text.c_str(), text.size() + 1);
        folder.fd.store(fd, std::memory_order_release);
        return true;
    }
    return false;
}

void forget_scratch_folder(int fd) {
    for (ScratchFolder& folder : scratch_folders) {
        int expected = fd;
        if (fd >= 0) folder.fd.compare_exchange_strong(expected, -1);
    }
}

}  // namespace treize
