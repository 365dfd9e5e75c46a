// treize-tool check: are the ten pictures of a folder right for the demo?
#include <array>
#include <iostream>
#include <memory>
#include <string>

#include "apps/tool_commands.h"
#include "pictures/pcx.h"

namespace treize {

namespace {

// The ten pictures, in the order the demo reads them.
constexpr std::array<std::string_view, 10> demo_pictures = {
    "texte.pcx", "intro.pcx", "soleil.pcx", "great.pcx", "brelunde.pcx",
    "tarvo.pcx", "kib.pcx",   "groupes.pcx", "nous.pcx",  "text1.pcx",
};

std::string describe_header(const PcxInfo& info) {
    return std::to_string(info.bits_per_pixel) + " bits per pixel, " + std::to_string(info.planes) +
           (info.planes == 1 ? " plane, " : " planes, ") + "window " + std::to_string(info.width()) + " x " +
           std::to_string(info.height()) + ", " + std::to_string(info.bytes_per_line) + " bytes per line";
}

// Why the demo would take a picture for one that is not 8-bit.
std::string describe_refusal(const PcxInfo& info) {
    if (!info.regular_file) return "not a regular file";
    if (info.file_size < 896)
        return std::to_string(info.file_size) + " bytes, too short for a header and a palette";
    if (info.bits_per_pixel != 8) return describe_header(info) + ", not an 8-bit picture";
    return "cannot be read";
}

// One line for one picture; true when the demo would stop on it.
bool check_picture(const std::filesystem::path& folder, std::string_view name, Frame& frame) {
    std::cout << name << ": ";
    const auto path = find_picture(folder, name);
    if (!path) {
        std::cout << "missing: the demo would stop\n";
        return true;
    }
    const std::string found = path->filename().string();
    if (found != name) std::cout << "found as " << found << ", ";
    Palette palette{};
    frame.fill(0);
    const PcxInfo info = inspect_pcx(*path, frame, palette);
    switch (info.status) {
    case PcxStatus::cannot_open:
        std::cout << "cannot be opened: the demo would stop\n";
        return true;
    case PcxStatus::not_8_bit:
        std::cout << describe_refusal(info) << ": the demo would stop\n";
        return true;
    case PcxStatus::ok:
        break;
    }
    std::cout << describe_header(info) << ", " << (info.palette_marker ? "palette marker" : "no palette marker");
    const auto warnings = pcx_warnings(info);
    if (warnings.empty()) std::cout << ": ok";
    for (const std::string& warning : warnings) std::cout << "; warning: " << warning;
    std::cout << '\n';
    return false;
}

int run_check(const std::filesystem::path& folder) {
    const auto frame = std::make_unique<Frame>();
    bool stops = false;
    for (const std::string_view name : demo_pictures) stops |= check_picture(folder, name, *frame);
    std::cout.flush();
    return stops ? 1 : 0;
}

}  // namespace

void add_check_command(CLI::App& tool, int& status) {
    auto folder = std::make_shared<std::string>(".");
    CLI::App* command = tool.add_subcommand(
        "check", "are the ten pictures in DIR right for the demo? exit 1 if any would stop it");
    command->add_option("DIR", *folder, "folder holding the pictures (default: the current folder)")
        ->check(CLI::ExistingDirectory);
    command->callback([folder, &status] { status = run_check(*folder); });
}

}  // namespace treize
