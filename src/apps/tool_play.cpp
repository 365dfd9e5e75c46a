// treize-tool play: the demo in a window, with options.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "apps/common.h"
#include "apps/tool_commands.h"
#include "frame/demo.h"
#include "platform/interrupt.h"
#include "platform/scene_range.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace treize {

namespace {

struct PlayOptions {
    RunOptions run;
    double speed = 1.0;
    std::string from;
    std::string size;
    bool fullscreen = false;
};

// "WxH" with both sides positive, or nothing.
std::optional<Size> parse_size(const std::string& text) {
    int width = 0, height = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X') ||
        width <= 0 || height <= 0)
        return std::nullopt;
    return Size{width, height};
}

int run_play(const PlayOptions& options) {
    WindowOptions window_options;
    window_options.speed = options.speed;
    window_options.fullscreen = options.fullscreen;
    if (!options.size.empty()) {
        const Size size = *parse_size(options.size);
        window_options.width = size.width;
        window_options.height = size.height;
    }
    const int from = options.from.empty() ? 1 : find_scene(options.from);
    Machine m(machine_options(options.run));

    catch_interrupt();
    std::unique_ptr<WindowBackend> window;
    try {
        window = std::make_unique<WindowBackend>(window_options);
    } catch (const WindowError& e) {
        std::cerr << "treize-tool: " << e.what() << '\n';
        return 1;
    }
    // The scenes before `from` run free and unseen, so the chosen one starts
    // from exactly the state it has in a whole run.
    SceneRange range(from, static_cast<int>(demo_scenes.size()), *window);
    Terminal terminal;
    m.backends = {&terminal, from > 1 ? static_cast<Backend*>(&range) : window.get()};
    return run_on_machine(m, run_demo);
}

}  // namespace

void add_play_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command = tool.add_subcommand("play", "play the demo in a window");
    add_run_options(*command, options->run);
    command->add_option("--speed", options->speed, "virtual time runs X times faster than wall time")
        ->check(CLI::Validator(
            [](const std::string& text) {
                double x = 0;
                return CLI::detail::lexical_cast(text, x) && x > 0 && std::isfinite(x)
                           ? std::string{}
                           : "speed must be a positive number, e.g. 20";
            },
            "X"));
    command->add_option("--from", options->from, "start at this scene (routine name or number 1-11)")
        ->check(scene_validator());
    command->add_option("--size", options->size, "window size in pixels, e.g. 1280x960")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return parse_size(text) ? std::string{} : "size must be WxH, e.g. 1280x960";
            },
            "WxH"));
    command->add_flag("--fullscreen", options->fullscreen, "start in full screen (F11 or Alt+Enter toggles)");
    command->callback([options, &status] { status = run_play(*options); });
}

}  // namespace treize
