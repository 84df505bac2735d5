#pragma once

#include <functional>
#include <string>

#include "base/brisko_error.h"
#include "startup/start_paths.h"

namespace brisko {

// The three paths for what the program was started with, on this system: its arguments by
// ResolveStartPaths, with the default names found in any letter case; a folder given alone
// stands for a mail folder with those names in it, as Brisko's own folder does when no
// path is given.
StartPaths ResolveStart(const StartInput& input);

// Checks the three start paths in order, reporting each missing one through `report`
// (which returns once the user has seen the message). Adds the closing separator to the
// mail directory first. Gives true when all three exist. Opens no file.
bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report);

}  // namespace brisko
