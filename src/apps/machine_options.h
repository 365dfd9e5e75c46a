// The machine a tool run builds from its run options: seed or clock, pace and the
// folder its pictures come from.
#pragma once

#include "apps/run_options.h"
#include "machine/machine.h"

namespace treize {

// The machine options for `options`, always with a seed or a clock's start:
// the one given, or the time of day now. Says on stderr which picture folder
// the run reads when it was not given.
MachineOptions machine_options(const RunOptions& options);

}  // namespace treize
