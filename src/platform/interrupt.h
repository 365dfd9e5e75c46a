// Ctrl+C: the first SIGINT only raises a flag, so that a back end can end the
// run cleanly at its next sample (finishing its files) with status 130.
#pragma once

namespace treize {

inline constexpr int interrupted_status = 130;

// Installs the handler (once per process).
void catch_interrupt();
// Throws RunStop{130} if an interrupt was requested.
void stop_if_interrupted();

}  // namespace treize
