// The standard output of the programs, straight to the descriptor through a
// buffer that keeps why a write failed.
#include "apps/stdout_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace treize {

namespace {

// std::cout straight to the descriptor, keeping the cause of the first write
// that failed (the stream itself keeps only that one did).
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    int failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        bool whole = true;
        for (const char* at = pbase(); at < pptr();) {
            const ssize_t put = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (failure_ == 0) failure_ = put < 0 ? errno : EIO;
                whole = false;
                break;
            }
            at += put;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return whole;
    }

    char buffer_[4096];
    int failure_ = 0;
};

// Never destroyed: std::cout is flushed once more after the statics of this
// file are gone, at exit, and must still find its buffer there.
StdoutBuffer& stdout_buffer() {
    static StdoutBuffer& buffer = *new StdoutBuffer;
    return buffer;
}

}  // namespace

void hold_closed_standard_streams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is the one closed.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != stream) ::close(held);
    }
}

void take_stdout() { std::cout.rdbuf(&stdout_buffer()); }

int status_after_stdout(std::string_view program, int status) {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int cause = std::cout.rdbuf() == &stdout_buffer() ? stdout_buffer().failure() : 0;
    if (cause == 0) cause = errno;
    // C stdio keeps only that a write failed (the demo's message goes through
    // it); an empty write asks the descriptor why (a closed one: EBADF).
    if (cause == 0 && !flushed && ::write(STDOUT_FILENO, "", 0) < 0) cause = errno;
    if (flushed && std::cout.good() && cause == 0) return status;
    std::cerr << program << ": "
              << (cause == EPIPE ? std::string("the reader of the standard output went away")
                                 : "cannot write the standard output" +
                                       (cause ? ": " + std::string(std::strerror(cause)) : std::string{}))
              << '\n';
    return 1;
}

}  // namespace treize
