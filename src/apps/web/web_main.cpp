// The demo in a web page: the page passes its address options as arguments
// ("seed=1", "t=fountain+2", ...), checked by the command line's own rules and
// refused in its words; the run reads its pictures from the folder that the
// page filled (the free set, or the user's own), starts where ?t= or ?from=
// says, and goes where the page's player asks (WebPage takes its commands).
#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "apps/run_options.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "machine/moment.h"
#include "platform/web/web_page.h"

namespace treize {

namespace {

constexpr const char* picture_folder = "/pictures";

struct WebOptions {
    MachineOptions machine;
    double speed = 1.0;
    std::optional<SeekTarget> start;  // ?from= or ?t=
    std::string moment;               // ?t='s word
};

// Whether the page asks the run to start paused (with reduced motion): a wish
// of the page's own, not an address option.
EM_JS(int, page_starts_paused, (), { return Module.page.startPaused ? 1 : 0; });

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
        if ((key == "t" && seen.find(",from,") != std::string::npos) ||
            (key == "from" && seen.find(",t,") != std::string::npos)) {
            why = "?t and ?from both say where to start: give one of them";
            return std::nullopt;
        }
        seen += "," + key + ",";
        if (key == "seed") {
            options.machine.seed = parse_seed(value);
            if (!options.machine.seed) why = shown + seed_error(value);
        } else if (key == "from") {
            const SceneChoice choice = choose_scene(value);
            if (choice.number == 0) why = shown + choice.error;
            else if (choice.number > 1) options.start = SeekTarget{choice.number, 0};
        } else if (key == "t") {
            const MomentChoice moment = choose_moment(value);
            if (!moment.target) {
                why = shown + moment.error;
            } else {
                options.start = moment.target;
                options.moment = value;
            }
        } else if (key == "speed") {
            why = number_error(value, slowest_speed, fastest_speed, false);
            if (why.empty()) options.speed = std::stod(value);
            else why = shown + why;
        } else if (key == "pace") {
            why = pace_error(value);
            if (why.empty()) parse_pace(value, options.machine.pace);
            else why = shown + why;
        } else {
            why = "the page has no option " + in_quotes(key) + " (it takes seed, from, t, speed and pace)";
        }
        if (!why.empty()) return std::nullopt;
    }
    if (options.start && !can_seek(options.machine.pace, *options.start)) {
        why = "?t at the native pace takes a scene's start only (fountain, 11+0), not a time within it";
        return std::nullopt;
    }
    return options;
}

int run_in_page(const WebOptions& options) {
    Machine m(options.machine);
    WebPage page(RunControl(m), options.speed, page_starts_paused() != 0);
    WebConsole console(page);
    m.backends = {&console, &page};
    // The scenes before the start run unseen, so the moment shows exactly the
    // state it has in a whole run.
    if (options.start) {
        const SeekTarget target = moment_seek(*options.start);
        page.start_at_moment(target);
        request_seek(m, target);
    }
    const int status = run_on_machine(m, demo_program);
    if (page.ended_before_start()) {
        refuse_options("?t " + in_quotes(options.moment) + " is past the end of the run, which ends at " +
                       moment_text(m.now_ns));
        return 2;
    }
    return status;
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
