#pragma once

#include <cstdlib>
#include <string>

namespace brisko {

// A variable of the process's environment, empty when it is not set: where the user's
// system says what to use (WINE, PATH, HOME, XDG_*, DISPLAY).
inline std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace brisko
