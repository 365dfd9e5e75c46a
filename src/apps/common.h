// What the two programs share: finding the pictures, the options that shape a
// run, and turning errors at the edges into a message and an exit status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/common_words.h"
#include "machine/machine.h"

namespace treize {

// The exit status of a command line that names something wrong.
inline constexpr int usage_status = 2;

// The exit status of a run that a picture stopped (the reader's RunStop).
inline constexpr int picture_stop_status = 1;

// "X.Y.Z", with the clone's git description after it when built from one.
std::string_view tool_version();

// True when `folder` holds a texte.pcx under any case.
bool holds_pictures(const std::filesystem::path& folder);

// The folder a tool run reads its pictures from when --pictures is not given:
// the current folder if it holds the pictures, otherwise the free set of this
// build or of the installation.
std::filesystem::path default_picture_folder();

// The options that every run command takes.
struct RunOptions {
    std::optional<std::int64_t> seed;
    std::string pictures;
    std::string pace = "period";
};

void add_run_options(CLI::App& command, RunOptions& options);

// A --from/--to option: the value becomes the chosen scene's number.
CLI::Option* add_scene_option(CLI::App& command, const std::string& name, std::string& number,
                              const std::string& description);

// A folder that exists.
CLI::Validator existing_folder();

// A value that must be a number (a whole one when `whole`) from `low` to `high`.
CLI::Validator number_between(double low, double high, bool whole);

// The machine options for `options`. Says on stderr which picture folder the run
// reads when it was not given.
MachineOptions machine_options(const RunOptions& options);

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
