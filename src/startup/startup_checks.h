#pragma once

#include <functional>
#include <string>

#include "base/brisko_error.h"
#include "startup/start_paths.h"

namespace brisko {

// Checks the three start paths in order, reporting each missing one through `report`
// (which returns once the user has seen the message). Adds the closing separator to the
// mail directory first. Gives true when all three exist. Opens no file.
bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report);

}  // namespace brisko
