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

// What is being built under scratch names, for a second signal to take away:
// folders (by their descriptor, then their path) and files (by their folder's
// descriptor and their name). A slot is in use while `fd` is not -1 (-2: being
// filled); the rest is written before it.
struct Scratch {
    std::atomic<int> fd{-1};
    bool is_file = false;
    char path[PATH_MAX + 1] = {};
};
Scratch scratches[8];

// The sections that a second signal waits for: how many are open, or -1 once
// the process is ending; and the signal that waits, or 0.
std::atomic<int> sections{0};
std::atomic<int> waiting_signal{0};

void remove_folder(int fd, const char* path) {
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
        if (::rmdir(path) == 0 || errno == ENOENT) break;
    }
}

// Only system calls, which a signal handler may make. A thread may still add a
// file to a folder between emptying it and removing it; then once more.
void remove_scratches() {
    for (Scratch& scratch : scratches) {
        const int fd = scratch.fd.load(std::memory_order_acquire);
        if (fd < 0) continue;
        if (scratch.is_file)
            ::unlinkat(fd, scratch.path, 0);
        else
            remove_folder(fd, scratch.path);
    }
}

// What is being built goes, then the process ends at once, as it would
// without us. In a handler the signal is blocked and taken on its return.
// Files without a name go with the process.
void end_now(int signo) {
    const int saved = errno;
    remove_scratches();
    errno = saved;
    signal(signo, SIG_DFL);
    raise(signo);
}

extern "C" void note_signal(int signo) {
    int none = 0;
    if (caught.compare_exchange_strong(none, signo)) return;
    // The second: at once, unless a section is open; then its end ends the process.
    waiting_signal.store(signo);
    int open = 0;
    if (sections.compare_exchange_strong(open, -1)) end_now(signo);
}

bool note(int fd, const std::string& text, bool is_file) {
    if (fd < 0 || text.size() > PATH_MAX) return false;
    for (Scratch& scratch : scratches) {
        int expected = -1;
        // Claimed first, so that two threads never fill one slot.
        if (!scratch.fd.compare_exchange_strong(expected, -2)) continue;
        scratch.is_file = is_file;
        std::memcpy(scratch.path, text.c_str(), text.size() + 1);
        scratch.fd.store(fd, std::memory_order_release);
        return true;
    }
    return false;
}

void forget(int fd, bool is_file) {
    if (fd < 0) return;
    for (Scratch& scratch : scratches) {
        int expected = fd;
        if (scratch.is_file == is_file) scratch.fd.compare_exchange_strong(expected, -1);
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

bool note_scratch_folder(int fd, const std::filesystem::path& path) { return note(fd, path.string(), false); }

void forget_scratch_folder(int fd) { forget(fd, false); }

bool note_scratch_file(int folder_fd, const std::string& name) { return note(folder_fd, name, true); }

void forget_scratch_file(int folder_fd) { forget(folder_fd, true); }

SecondSignalWaits::SecondSignalWaits() {
    for (;;) {
        int open = sections.load();
        // The process is ending: whatever follows would be cut anyway.
        if (open < 0)
            for (;;) ::pause();
        if (sections.compare_exchange_weak(open, open + 1)) return;
    }
}

SecondSignalWaits::~SecondSignalWaits() {
    if (sections.fetch_sub(1) != 1) return;
    const int signo = waiting_signal.load();
    int open = 0;
    if (signo && sections.compare_exchange_strong(open, -1)) end_now(signo);
}

}  // namespace treize
