#include "apps/common.h"

#include "frame/demo.h"
#include "pictures/pcx.h"

#include <unistd.h>

#include <iostream>
#include <system_error>

namespace treize {

namespace {

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

bool holds_pictures(const std::filesystem::path& folder) {
    return find_picture(folder, "texte.pcx").has_value();
}

std::filesystem::path default_picture_folder() {
    if (holds_pictures(".")) return ".";
    const std::filesystem::path candidates[] = {
        executable_folder() / ".." / "share" / "treize" / "pictures",
        TREIZE_INSTALLED_PICTURES,
        TREIZE_SOURCE_PICTURES,
    };
    for (const auto& folder : candidates)
        if (holds_pictures(folder)) return folder.lexically_normal();
    return ".";
}

void add_run_options(CLI::App& command, RunOptions& options) {
    command.add_option("--seed", options.seed,
                       "the time of day reads N seconds for the whole run (seeds both generators)");
    command.add_option("--pictures", options.pictures, "folder holding the ten pictures")
        ->check(CLI::ExistingDirectory);
    command.add_option("--pace", options.pace, "period (an era PC, the default) or native (this host)")
        ->check(CLI::IsMember({"period", "native"}));
}

CLI::Validator scene_validator() {
    return CLI::Validator(
        [](const std::string& name) {
            return find_scene(name) ? std::string{} : "no scene " + name + " (a routine name or 1-11)";
        },
        "SCENE");
}

MachineOptions machine_options(const RunOptions& options) {
    MachineOptions m;
    m.seed = options.seed;
    if (!parse_pace(options.pace, m.pace)) throw CLI::ValidationError("--pace", "period or native");
    if (!options.pictures.empty()) {
        m.picture_folder = options.pictures;
    } else {
        m.picture_folder = default_picture_folder();
        if (m.picture_folder != ".")
            std::cerr << "treize-tool: reading pictures from " << m.picture_folder.string() << '\n';
    }
    return m;
}

std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    return std::nullopt;
}

}  // namespace treize
