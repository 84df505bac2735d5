#pragma once

#include <optional>
#include <ostream>

#include "startup/options.h"
#include "startup/start_paths.h"

namespace brisko {

// The options of the program's command line; nothing after saying on `err` what in it
// cannot be followed (the program then ends with status 2).
std::optional<Options> ReadOptions(int argc, char* argv[], std::ostream& err);

// What the command line asks for without a window: --help, --version, --list, --use and
// --run, with their output on `out` and what went wrong on `err`, one line each, in the
// words of the window's boxes. Needs no display. Gives the program's exit status: 0, the
// client's own for --run, 1 when a path is missing or a file (standard output too) cannot
// be read or written, 2 for a profile that is not there or a NAME that is not the
// terminal's text, and for --run 127 when the client is not there, 126 when it cannot run.
int RunWithoutWindow(const Options& options, const StartInput& input, std::ostream& out,
                     std::ostream& err);

}  // namespace brisko
