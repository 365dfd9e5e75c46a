// The demo in a web page: the page passes its address options as arguments
// ("seed=1", "from=fountain", ...), checked by the command line's own rules and
// refused in its words; the run reads its pictures from the folder that the
// page filled (the free set, or the user's own).
#include <optional>
#include <string>
#include <string_view>

#include "apps/run_options.h"
#include "frame/demo.h"
#include "machine/machine.h"
#include "platform/scene_range.h"
#include "platform/web/web_page.h"

namespace treize {

namespace {

constexpr const char* picture_folder = "/pictures";

struct WebOptions {
    MachineOptions machine;
    double speed = 1.0;
    int from = 1;
};

// The options of `arguments`, or the one line that says why they are refused.
std::optional<WebOptions> parse_options(int count, char** arguments, std::string& why) {
    WebOptions options;
    options.machine.picture_folder = picture_folder;
    std::string seen;
    for (int i = 0; i < count; ++i) {
        const std::string argument = arguments[i];
        const auto equals = argument.find('=');
        const std::string key = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        const std::string shown = "?" + key + " ";
        if (seen.find("," + key + ",") != std::string::npos) {
            why = shown + "is given more than once";
            return std::nullopt;
        }
        seen += "," + key + ",";
        if (key == "seed") {
            options.machine.seed = parse_seed(value);
            if (!options.machine.seed) why = shown + seed_error(value);
        } else if (key == "from") {
            const SceneChoice choice = choose_scene(value);
            options.from = choice.number;
            if (choice.number == 0) why = shown + choice.error;
        } else if (key == "speed") {
            why = number_error(value, slowest_speed, fastest_speed, false);
            if (why.empty()) options.speed = std::stod(value);
            else why = shown + why;
        } else if (key == "pace") {
            why = pace_error(value);
            if (why.empty()) parse_pace(value, options.machine.pace);
            else why = shown + why;
        } else {
            why = "the page has no option " + in_quotes(key) + " (it takes seed, from, speed and pace)";
        }
        if (!why.empty()) return std::nullopt;
    }
    return options;
}

int run_in_page(const WebOptions& options) {
    Machine m(options.machine);
    WebPage page(options.speed);
    WebConsole console(page);
    // The scenes before `from` run free and unseen, so the chosen one starts
    // from exactly the state it has in a whole run.
    SceneRange range(options.from, static_cast<int>(demo_scenes.size()), page);
    m.backends = {&console, &range};
    return run_on_machine(m, run_demo);
}

}  // namespace

}  // namespace treize

int main(int argc, char** argv) {
    std::string why;
    const auto options = treize::parse_options(argc - 1, argv + 1, why);
    if (!options) {
        treize::refuse_options(why);
        return 2;
    }
    return treize::run_in_page(*options);
}
