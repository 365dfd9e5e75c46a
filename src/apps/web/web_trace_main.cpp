// The WebAssembly core run headless under Node: prints the scene trace that
// `treize-tool record --trace` writes, one JSON line per scene, so the web
// build can be held to the native one line for line.
//
//   node --no-experimental-fetch treize-trace.js [--seed N] [--pictures DIR] [--pace period|native]
//                                                 [--at MOMENT]
//
// --at seeks to the moment, then back to the start of the scene in progress
// at the refresh it means: the lines are the native trace's from that scene on.
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>

#include "apps/run_options.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "machine/moment.h"
#include "machine/run_control.h"
#include "platform/printable.h"
#include "platform/trace.h"

namespace treize {

namespace {

class StdoutTrace : public SceneTrace {
protected:
    void write_line(const std::string& line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
};

// The demo's messages, as their bytes stand, on stderr: stdout is the trace's.
class StderrConsole : public Backend {
public:
    void on_message(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
};

// After the seek to the moment, landed on the refresh it means, the run goes
// back to the start of the scene in progress there, so that the trace sees
// that scene whole.
class WholeSceneSeek : public Backend {
public:
    explicit WholeSceneSeek(RunControl run) : run_(run) {}
    void seek(SeekTarget target) {
        sought_ = target;
        run_.seek(moment_seek(target));
    }
    void on_seek(const SeekLanding& landing) override {
        if (landed_ > 0) return;
        if (const auto again = moment_seek_again(sought_, landing)) {
            sought_ = *again;
            run_.seek(*again);
            return;
        }
        ++landed_;
        if (landing.scene > 0) run_.seek({landing.scene, 0});
    }
    bool landed() const { return landed_ > 0; }

private:
    RunControl run_;
    SeekTarget sought_;
    int landed_ = 0;
};

struct Arguments {
    MachineOptions options;
    std::string at;
    std::optional<SeekTarget> target;
};

constexpr const char* usage =
    "usage: treize-trace.js [--seed N] [--pictures DIR] [--pace period|native] [--at MOMENT]";

// Empty when the arguments are right; otherwise the one line that says why not.
std::string parse_arguments(int argc, char** argv, Arguments& arguments) {
    MachineOptions& options = arguments.options;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) return usage;
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        if (option == "--seed") {
            options.seed = parse_seed(value);
            if (!options.seed) return "treize-trace.js: --seed " + seed_error(value);
        } else if (option == "--pictures") {
            options.picture_folder = std::string(value);
        } else if (option == "--pace") {
            if (!parse_pace(value, options.pace)) return usage;
        } else if (option == "--at") {
            const MomentChoice choice = choose_moment(value);
            if (!choice.target) return "treize-trace.js: --at " + choice.error;
            arguments.at = std::string(value);
            arguments.target = choice.target;
        } else {
            return usage;
        }
    }
    if (arguments.target && !can_seek(options.pace, *arguments.target))
        return "treize-trace.js: --at " + printable(arguments.at) +
               " is not a scene's start: at the native pace a seek goes to a scene (--at fountain)";
    return {};
}

}  // namespace

}  // namespace treize

int main(int argc, char** argv) {
    treize::Arguments arguments;
    if (const std::string error = treize::parse_arguments(argc, argv, arguments); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    treize::Machine m(arguments.options);
    treize::StdoutTrace trace;
    treize::StderrConsole console;
    treize::WholeSceneSeek whole_scene{treize::RunControl(m)};
    m.backends = {&console, &whole_scene, &trace};
    if (arguments.target) whole_scene.seek(*arguments.target);
    const int status = treize::run_on_machine(m, treize::demo_program);
    if (arguments.target && !whole_scene.landed() && status == 0) {
        std::fprintf(stderr, "treize-trace.js: --at %s is past the end of the run (%s long)\n",
                     treize::printable(arguments.at).c_str(), treize::moment_text(m.now_ns).c_str());
        return 2;
    }
    return status;
}
