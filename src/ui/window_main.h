#pragma once

#include "startup/start_paths.h"

namespace brisko {

// The window's run, from the application's start to its end: Qt given the program's name
// alone, the form on the start paths, one window per settings file. Gives the exit status:
// 0, or 1 after a start that failed (a missing path, no display after all).
int RunWindow(char* programName, StartInput input);

// The window's error box for what a command line without a terminal said (UTF-8 lines),
// shown until the user closes it: someone who started it from a shortcut sees it there.
void ShowCommandLineError(char* programName, const std::string& text);

}  // namespace brisko
