// What the tool's commands share to read their command lines with CLI11: the
// run options, scene and number options, and turning a refused command line
// into one line and exit status 2. Only the units that parse options include it.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/run_options.h"

namespace treize {

// The exit status of a command line that names something wrong.
inline constexpr int usage_status = 2;

void add_run_options(CLI::App& command, RunOptions& options);

// A --from/--to option: the value becomes the chosen scene's number.
CLI::Option* add_scene_option(CLI::App& command, const std::string& name, std::string& number,
                              const std::string& description);

// A MOMENT option (see choose_moment): the value is checked as given and kept
// as the user wrote it; the vector form may be given several times.
CLI::Option* add_moment_option(CLI::App& command, const std::string& name, std::vector<std::string>& moments,
                               const std::string& description);
CLI::Option* add_moment_option(CLI::App& command, const std::string& name, std::string& moment,
                               const std::string& description);

// A file name that ends in .png, in any case.
CLI::Validator png_file_name();

// A folder that exists.
CLI::Validator existing_folder();

// A value that must be a number (a whole one when `whole`) from `low` to `high`.
CLI::Validator number_between(double low, double high, bool whole);

// The one line (without "treize-tool: " and the newline) that says what is wrong
// with a command line that `tool` refused with `error`.
std::string usage_error_text(const CLI::App& tool, const CLI::Error& error);

// Parses argv with `tool` (which runs the chosen command); returns the exit
// status to end with. Help and --version go to stdout with status 0; a bad
// command line gives one line on stderr and status 2.
int parse_and_run(CLI::App& tool, int argc, char** argv, int& status);

// Raised by a command that finds its command line wrong after parsing: one line,
// status 2, nothing run.
struct UsageError : CLI::ParseError {
    explicit UsageError(std::string sentence)
        : CLI::ParseError("UsageError", std::move(sentence), CLI::ExitCodes::ValidationError) {}
};

}  // namespace treize
