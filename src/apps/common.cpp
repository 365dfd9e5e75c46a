/*
 * Finds the folder a run takes its pictures from, words the line shown when a picture stops a run,
 * and turns lost standard output into a failing exit status. The search goes from the current
 * folder to the free set, and both the machine options and the stop line draw on it. One buffer is
 * shared by take_stdout and status_after_stdout: the first puts it under std::cout, the second
 * flushes and asks it for the cause of a failed write. So take_stdout has to run before the output
 * it is to watch, and status_after_stdout after the last of it.
 */
#include "apps/common.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

#include "apps/version.h"
#include "demo/demo.h"
#include "pictures/pcx.h"
#include "platform/output_file.h"
#include "platform/printable.h"

namespace treize {

namespace {

// The link names the running binary whatever folder the program was started from. A link that
// cannot be read gives an empty path, not an exception.
std::filesystem::path executable_folder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

std::string_view tool_version() { return treize_version_text; }

bool holds_pictures(const std::filesystem::path& folder) {
    return find_picture(folder, "texte.pcx").has_value();
}

std::filesystem::path free_picture_folder() {
    const std::filesystem::path candidates[] = {
        executable_folder() / TREIZE_PICTURES_FROM_PROGRAMS,
        TREIZE_INSTALLED_PICTURES,
        TREIZE_SOURCE_PICTURES,
    };
    // The first candidate that passes wins, so the order of the array is the order of preference.
    // Looking for texte.pcx comes first and spares a folder without it the reading of its
    // pictures.
    for (const auto& folder : candidates)
        if (holds_pictures(folder) && !first_stopping_picture(folder)) return folder.lexically_normal();
    return {};
}

std::filesystem::path default_picture_folder() {
    // Only texte.pcx is looked for here: a current folder that has it is chosen even if another of
    // its pictures would stop the run.
    if (holds_pictures(".")) return ".";
    const std::filesystem::path free_set = free_picture_folder();
    return free_set.empty() ? "." : free_set;
}

std::string picture_stop_line(std::string_view program, const std::filesystem::path& folder,
                              const std::optional<PictureProblem>& problem, std::string_view sequel) {
    std::string line = std::string(program) + ": ";
    if (!problem)
        line += "a picture in " + shown_path(folder) + " could not be read";
    else if (problem->reason == "missing")
        line += "no " + problem->file + " in " + shown_path(folder);
    else
        line += shown_path(problem->path) + ": " + problem->reason;
    // Scenes are numbered from 1 and the table from 0: scene 3 is demo_scenes[2].
    if (problem) line += "; the demo stops at " + std::string(demo_scenes[static_cast<std::size_t>(problem->scene - 1)].name);
    if (!sequel.empty()) line += std::string(problem ? ", " : "; ") + std::string(sequel);
    // The hint names a folder that plays, never the one that failed.
    std::error_code error;
    // With the error argument a folder that does not exist makes equivalent give false instead of
    // throwing, so the hint is still added for it.
    const std::filesystem::path free_set = free_picture_folder();
    if (free_set.empty())
        line += "; no free picture set is installed";
    else if (!std::filesystem::equivalent(free_set, folder, error))
        line += "; treize-tool play --pictures " + shown_path(free_set) + " plays the free set";
    return line;
}

void explain_picture_stop(std::string_view program, Terminal& terminal, const std::filesystem::path& folder,
                          const std::optional<PictureProblem>& problem, std::string_view sequel) {
    terminal.end_line_on_terminal();
    std::cerr << picture_stop_line(program, folder, problem, sequel) << '\n';
}

namespace {

// std::cout straight to the descriptor, keeping the cause of the first write
// that failed (the stream itself keeps only that one did).
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    int failure() const { return failure_; }

protected:
    // Called when the buffer is full. Draining first makes room for `c`; an eof argument carries
    // no character and asks for the draining alone.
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
            // A signal that interrupts the write before any byte went out is no failure: the same
            // bytes are tried again.
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // Only the first cause is kept, as later writes may fail for another reason. A
                // write that takes nothing sets no errno, so it counts as EIO.
                if (failure_ == 0) failure_ = put < 0 ? errno : EIO;
                whole = false;
                break;
            }
            // A write may take fewer bytes than asked, to a pipe for instance; the loop goes on
            // from the first byte not taken.
            at += put;
        }
        // The buffer is emptied even after a failure: what was not written is dropped, and
        // failure_ is what remembers the loss.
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

void take_stdout() { std::cout.rdbuf(&stdout_buffer()); }

int status_after_stdout(std::string_view program, int status) {
    std::cout.flush();
    // Cleared so that a value left by an earlier call is not reported as the cause of a failed
    // fflush.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // The buffer is asked only if std::cout really goes through it; otherwise errno is all there
    // is to go by.
    int cause = std::cout.rdbuf() == &stdout_buffer() ? stdout_buffer().failure() : 0;
    if (cause == 0) cause = errno;
    // The C stream and std::cout are buffered apart, so both must have come through for `status`
    // to stand.
    if (flushed && std::cout.good() && cause == 0) return status;
    std::cerr << program << ": "
              << (cause == EPIPE ? std::string("the reader of the standard output went away")
                                 : "cannot write the standard output" +
                                       (cause ? ": " + std::string(std::strerror(cause)) : std::string{}))
              << '\n';
    return 1;
}

Pace run_pace(const RunOptions& options) {
    Pace pace = Pace::period;
    parse_pace(options.pace, pace);
    return pace;
}

MachineOptions machine_options(const RunOptions& options) {
    MachineOptions m;
    m.seed = options.seed;
    parse_pace(options.pace, m.pace);
    if (!options.pictures.empty()) {
        m.picture_folder = options.pictures;
    } else {
        m.picture_folder = default_picture_folder();
        if (m.picture_folder != "." && !options.quiet)
            std::cerr << "treize-tool: reading pictures from " << shown_path(m.picture_folder) << '\n';
    }
    return m;
}

}  // namespace treize
