// The demo in a web page: the page passes its address options as arguments
// ("seed=1", "from=run_fountain", ...), which are checked as the command line
// checks them, and the run reads its pictures from the folder that the page
// filled (the free set, or the user's own).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "frame/demo.h"
#include "machine/machine.h"
#include "platform/scene_range.h"
#include "platform/web_page.h"

namespace treize {

namespace {

constexpr const char* picture_folder = "/pictures";

struct WebOptions {
    MachineOptions machine;
    double speed = 1.0;
    int from = 1;
};

std::optional<std::int64_t> whole_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> positive_number(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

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
        const std::string shown = "?" + argument + ": ";
        if (seen.find("," + key + ",") != std::string::npos) {
            why = shown + key + " is given more than once";
            return std::nullopt;
        }
        seen += "," + key + ",";
        if (key == "seed") {
            options.machine.seed = whole_number(value);
            if (!options.machine.seed) why = shown + "the seed must be a whole number, e.g. ?seed=1";
        } else if (key == "from") {
            options.from = find_scene(value);
            if (options.from == 0) why = shown + "no scene " + value + " (a routine name or 1-11)";
        } else if (key == "speed") {
            const auto speed = positive_number(value);
            if (speed) options.speed = *speed;
            else why = shown + "speed must be a positive number, e.g. 20";
        } else if (key == "pace") {
            if (!parse_pace(value, options.machine.pace)) why = shown + "the pace is period or native";
        } else {
            why = shown + "unknown option (the options are seed, from, speed and pace)";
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
