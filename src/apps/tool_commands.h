// The sub-commands of treize-tool. Each registers itself on the tool's parser
// and, when chosen, leaves its exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace treize {

void add_record_command(CLI::App& tool, int& status);
void add_play_command(CLI::App& tool, int& status);
void add_scenes_command(CLI::App& tool, int& status);
void add_check_command(CLI::App& tool, int& status);
void add_decode_command(CLI::App& tool, int& status);
void add_shot_command(CLI::App& tool, int& status);

}  // namespace treize
