// treize-tool check: are the ten pictures of a folder right for the demo?
#include <iostream>
#include <memory>
#include <string>

#include "apps/command_line.h"
#include "apps/tool_commands.h"
#include "demo/demo.h"
#include "pictures/pcx.h"
#include "platform/printable.h"

namespace treize {

namespace {

// One line for one picture; true when the demo would stop on it.
bool check_picture(const std::filesystem::path& folder, std::string_view name, Frame& frame) {
    // Printed before the picture is looked at; each way out below finishes this same line.
    std::cout << name << ": ";
    const auto path = find_picture(folder, name);
    if (!path) {
        std::cout << "missing: the demo would stop\n";
        return true;
    }
    const std::string found = path->filename().string();
    // The file found may be named otherwise than the demo asks, so its own name is shown, through
    // printable as it comes from the folder.
    if (found != name) std::cout << "found as " << printable(found) << ", ";
    Palette palette{};
    // One frame serves all the pictures, so it is cleared for each: nothing of the picture before
    // may remain.
    frame.fill(0);
    const PcxInfo info = inspect_pcx(*path, frame, palette);
    switch (info.status) {
    case PcxStatus::cannot_open:
        std::cout << "cannot be opened: the demo would stop\n";
        return true;
    case PcxStatus::not_8_bit:
        std::cout << refusal_reason(info) << ": the demo would stop\n";
        return true;
    case PcxStatus::ok:
        break;
    }
    std::cout << describe_header(info) << ", " << (info.palette_marker ? "palette marker" : "no palette marker");
    const auto warnings = pcx_warnings(info);
    if (warnings.empty()) std::cout << ": ok";
    // Warnings leave the result false; only a picture that stops the demo changes the exit status.
    for (const std::string& warning : warnings) std::cout << "; warning: " << warning;
    std::cout << '\n';
    return false;
}

int run_check(const std::filesystem::path& folder) {
    const auto frame = std::make_unique<Frame>();
    bool stops = false;
    // The |= calls check_picture even once stops is true, so every picture gets its line.
    for (const std::string_view name : demo_pictures) stops |= check_picture(folder, name, *frame);
    std::cout.flush();
    return stops ? 1 : 0;
}

}  // namespace

void add_check_command(CLI::App& tool, int& status) {
    // Shared with the callback, which runs during parsing, after this function has returned.
    // `status` is held by reference and must last as long.
    auto folder = std::make_shared<std::string>(".");
    CLI::App* command = tool.add_subcommand(
        "check", "are the ten pictures in DIR right for the demo? exit 1 if any would stop it");
    command->add_option("DIR", *folder, "folder holding the pictures (default: the current folder)")
        ->type_name("")
        ->check(existing_folder());
    command->callback([folder, &status] { status = run_check(*folder); });
}

}  // namespace treize
