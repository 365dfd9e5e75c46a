// treize-tool: the demo with options, in a window or rendered offline, and the
// picture tools around it.
#include <iostream>

#include "apps/common.h"
#include "apps/tool_commands.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
    CLI::App tool{"treize-tool: play, record and check the demo"};
    tool.require_subcommand(1);
    int status = 0;
    treize::add_play_command(tool, status);
    treize::add_record_command(tool, status);
    treize::add_check_command(tool, status);
    treize::add_decode_command(tool, status);
    try {
        if (const auto early = treize::parse_command_line(tool, argc, argv)) return *early;
    } catch (const CLI::ParseError& e) {
        // A value rejected after parsing (by a command's own validation).
        tool.exit(e);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "treize-tool: " << e.what() << '\n';
        return 1;
    }
    return status;
}
