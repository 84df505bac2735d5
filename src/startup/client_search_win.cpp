#include "base/environment.h"
#include "startup/client_search.h"

namespace brisko {

ClientSearch ClientSearch::FromEnvironment() {
    return ClientSearch{EnvironmentValue("USERPROFILE"), {}};
}

// Wine prefixes are a thing of the systems that run Windows programs through Wine.
std::vector<std::string> UserWinePrefixes(const ClientSearch&) {
    return {};
}

std::string PrefixHolding(const std::string&) {
    return {};
}

std::vector<std::string> FindClients(const ClientSearch&) {
    return {};
}

}  // namespace brisko
