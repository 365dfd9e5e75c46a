#include "apps/tool_commands.h"

namespace treize {

void add_play_command(CLI::App& tool, int& status) { (void)tool, (void)status; }

}  // namespace treize
