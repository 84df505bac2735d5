/*
 * Looks a variable up with getenv and copies its value.
 */
#include <cstdlib>

#include "base/environment.h"

namespace brisko {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // Building a std::string from null is undefined.
    return value ? std::string(value) : std::string();
}

}  // namespace brisko
