// A command run through the shell, as a user types it, for the tests that
// drive the programs from outside.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace treize::testing {

struct ShellResult {
    int status;       // the exit status; 128 + the signal for a killed command
    std::string out;  // its standard output, and its standard error when asked for
};

// Runs `command` and captures its standard output; standard error is dropped
// unless `with_errors`, which captures it too.
inline ShellResult run_shell(const std::string& command, bool with_errors = false) {
    std::FILE* pipe = ::popen((command + (with_errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

// `p` as one word of a shell command (the tests' paths hold no quote).
inline std::string shell_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace treize::testing
