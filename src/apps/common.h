// What the two programs share: finding the pictures, the options that shape a
// run, and turning errors at the edges into a message and an exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "machine/machine.h"

namespace treize {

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

// Accepts a scene routine's name or its number 1..11 (see find_scene).
CLI::Validator scene_validator();

// The machine options for `options`; throws CLI::ValidationError on a bad value.
// Says on stderr which picture folder the run reads when it was not given.
MachineOptions machine_options(const RunOptions& options);

// Parses argv with `app`; returns the exit status to end with, or nothing to go on.
// A bad option or a missing value gives the usage message on stderr and status 2.
std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv);

}  // namespace treize
