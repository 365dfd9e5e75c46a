// treize-tool record: the demo rendered offline, never sleeping.
#include <iostream>
#include <memory>

#include "apps/common.h"
#include "apps/tool_commands.h"
#include "platform/headless.h"

namespace treize {

namespace {

struct RecordOptions {
    RunOptions run;
    std::string snapshots;
    std::string trace;
};

int run_record(const RecordOptions& options) {
    Machine m(machine_options(options.run));
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<SnapshotWriter> snapshots;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceWriter>(options.trace);
        m.backends.push_back(trace.get());
    }
    if (!options.snapshots.empty()) {
        snapshots = std::make_unique<SnapshotWriter>(options.snapshots);
        m.backends.push_back(snapshots.get());
    }
    return run_on_machine(m);
}

}  // namespace

void add_record_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = tool.add_subcommand("record", "render the demo offline: trace, snapshots");
    add_run_options(*command, options->run);
    command->add_option("--snapshots", options->snapshots,
                        "folder for one indexed PNG of the screen after each scene");
    command->add_option("--trace", options->trace, "JSON Lines file, one object per scene");
    command->callback([options, &status] { status = run_record(*options); });
}

}  // namespace treize
