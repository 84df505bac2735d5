#pragma once

#include <string>

namespace brisko {

// A variable of the process's environment, empty when it is not set: where the user's
// system says what to use (WINE, PATH, HOME, XDG_*, DISPLAY; on Windows APPDATA and
// USERPROFILE, given as UTF-8 like every path of the core there).
std::string EnvironmentValue(const char* name);

}  // namespace brisko
