#pragma once

#include "startup/start_paths.h"

namespace brisko {

// Opens the window and runs it to its end; gives the exit status. On Linux the window is
// a module of its own, loaded from the program's private library folder only now, so
// that the command line's work loads no Qt at all; on Windows it is linked in.
int OpenWindow(char* programName, StartInput input);

}  // namespace brisko
