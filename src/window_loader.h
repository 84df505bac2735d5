#pragma once

#include "startup/start_paths.h"

namespace brisko {

// Opens the window and runs it to its end; gives the exit status. On Linux the window is
// a module of its own, loaded from the program's private library folder only now, so
// that the command line's work loads no Qt at all; on Windows it is linked in.
int OpenWindow(char* programName, StartInput input);

// Shows `text` in the window's error box (from the same module, loaded only now), and
// returns once the user has closed it; nothing when the window's part cannot be had.
void ShowInErrorBox(char* programName, const std::string& text);

}  // namespace brisko
