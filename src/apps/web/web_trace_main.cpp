// The WebAssembly core run headless under Node: prints the scene trace that
// `treize-tool record --trace` writes, one JSON line per scene, so the web
// build can be held to the native one line for line.
//
//   node --no-experimental-fetch treize-trace.js [--seed N] [--pictures DIR] [--pace period|native]
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "frame/demo.h"
#include "machine/machine.h"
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

bool parse_arguments(int argc, char** argv, MachineOptions& options) {
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) return false;
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        if (option == "--seed") {
            std::int64_t seed = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (error != std::errc{} || end != value.data() + value.size()) return false;
            options.seed = seed;
        } else if (option == "--pictures") {
            options.picture_folder = std::string(value);
        } else if (option == "--pace") {
            if (!parse_pace(value, options.pace)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

}  // namespace treize

int main(int argc, char** argv) {
    treize::MachineOptions options;
    if (!treize::parse_arguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: treize-trace.js [--seed N] [--pictures DIR] [--pace period|native]\n");
        return 2;
    }
    treize::Machine m(options);
    treize::StdoutTrace trace;
    treize::StderrConsole console;
    m.backends = {&console, &trace};
    return treize::run_on_machine(m, treize::demo_program);
}
