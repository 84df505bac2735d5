/*
 * Builds the configuration folder's path from APPDATA; an empty value gives an empty string, not
 * "\brisko".
 */
#include "base/environment.h"
#include "startup/remembered_paths.h"

namespace brisko {

std::string ConfigFolder() {
    const std::string appData = EnvironmentValue("APPDATA");
    return appData.empty() ? std::string() : appData + "\\brisko";
}

}  // namespace brisko
