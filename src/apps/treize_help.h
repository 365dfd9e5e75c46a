// The two words treize answers without starting the demo: --help and --version.
#pragma once

namespace treize {

// Prints the help (--help, -h) or the version (--version) when the first
// argument asks for it, and says whether it did; any other word is left alone,
// as the demo reads no options.
bool answered_help(int argc, char** argv);

}  // namespace treize
