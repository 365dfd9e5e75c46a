// treize-tool: the demo with options, in a window or rendered offline, and the
// picture tools around it.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "apps/stdout_buffer.h"
#include "apps/tool_commands.h"
#include "apps/tool_version.h"
#include "platform/interrupt.h"

namespace {

// What status says when no command ran.
constexpr int no_command = -1;

constexpr const char* exit_statuses =
    "Exit status: 0 when the command did its work (or the window was closed, or Esc or Q pressed); 1\n"
    "when a picture would stop the demo, an output cannot be written or no window can be opened; 2\n"
    "for a bad command line (nothing is run); 130, 143 or 129 after Ctrl+C, SIGTERM or SIGHUP.\n";

// treize-tool help [COMMAND] is COMMAND --help (or --help alone), listed
// among the commands.
void add_help_command(CLI::App& tool) {
    tool.add_subcommand("help", "show the help of treize-tool, or of COMMAND (treize-tool help record)");
}

// The command line with help rewritten; nothing when help names no command.
std::optional<std::vector<std::string>> arguments_for_help(const CLI::App& tool, int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (args.size() >= 2 && args[1] == "help") {
        if (args.size() > 3) {
            std::cerr << "treize-tool: help takes one command at most; see treize-tool --help\n";
            return std::nullopt;
        }
        const auto named = [&](const CLI::App* command) { return command->get_name() == args[2]; };
        const bool about_help = args.size() == 3 && (args[2] == "--help" || args[2] == "-h");
        if (args.size() == 3 && !about_help && tool.get_subcommands(named).empty()) {
            std::cerr << "treize-tool: unknown command " << treize::in_quotes(args[2]) << "; see treize-tool --help\n";
            return std::nullopt;
        }
        if (args.size() == 3 && (args[2] == "help" || args[2] == "--help" || args[2] == "-h")) args.pop_back();
        args.erase(args.begin() + 1);
        args.push_back("--help");
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a Ctrl+C at any moment is the run's to handle.
    treize::catch_interrupt();
    treize::hold_closed_standard_streams();
    treize::take_stdout();
    CLI::App tool{"Play, record and look into the demo.", "treize-tool"};
    tool.set_version_flag("--version", "treize-tool " + std::string(treize::tool_version()),
                          "print the version and exit");
    tool.set_help_flag("-h,--help", "print this help and exit");
    // A yes/no option takes no value: --overwrite=0 and --scale=3 are refused,
    // not read as a yes.
    tool.option_defaults()->disable_flag_override();
    tool.get_formatter()->column_width(24);
    tool.get_formatter()->label("REQUIRED", "");
    tool.get_formatter()->label("SUBCOMMAND", "COMMAND");
    tool.get_formatter()->label("Positionals", "Arguments");
    int status = no_command;
    treize::add_play_command(tool, status);
    treize::add_record_command(tool, status);
    treize::add_shot_command(tool, status);
    treize::add_scenes_command(tool, status);
    treize::add_check_command(tool, status);
    treize::add_decode_command(tool, status);
    add_help_command(tool);
    for (CLI::App* command : tool.get_subcommands([](const CLI::App*) { return true; })) command->group("Commands");
    tool.footer(std::string("See treize-tool COMMAND --help for each command's options.\n\n") + exit_statuses);
    try {
        auto args = arguments_for_help(tool, argc, argv);
        if (!args) return treize::usage_status;
        std::vector<char*> pointers;
        for (std::string& arg : *args) pointers.push_back(arg.data());
        const int result = treize::parse_and_run(tool, static_cast<int>(pointers.size()), pointers.data(), status);
        if (result == no_command) {
            std::cerr << "treize-tool: name a command (play, record, shot, scenes, check, decode or help); "
                         "see treize-tool --help\n";
            return treize::usage_status;
        }
        // A command that a signal could not stop midway (it was short) still
        // ends with the signal's status.
        const int interrupted = treize::interrupt_status();
        return treize::status_after_stdout("treize-tool", interrupted && result == 0 ? interrupted : result);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "treize-tool: " << e.what() << '\n';
        return 1;
    }
}
