#pragma once

#include <functional>
#include <string>

#include "app/start_paths.h"

namespace brisko {

// Checks the three start paths in order, reporting each missing one through `report`
// (which returns once the user has seen the message). Adds the closing separator to the
// mail directory first. Gives true when all three exist. Opens no file.
bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const std::string&)>& report);

}  // namespace brisko
