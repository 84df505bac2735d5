#include "base/environment.h"
#include "startup/remembered_paths.h"

namespace brisko {

std::string ConfigFolder() {
    const std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/')  // a relative one is to be ignored
        return config + "/brisko";
    const std::string home = EnvironmentValue("HOME");
    return home.empty() ? std::string() : home + "/.config/brisko";
}

}  // namespace brisko
