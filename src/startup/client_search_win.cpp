#include <set>

#include "base/environment.h"
#include "startup/client_search.h"
#include "startup/file_probe.h"

namespace brisko {

ClientSearch ClientSearch::FromEnvironment() {
    ClientSearch search{EnvironmentValue("USERPROFILE"), {}};
    for (const char* name : {"ProgramFiles(x86)", "ProgramW6432", "ProgramFiles"})
        if (std::string folder = EnvironmentValue(name); !folder.empty())
            search.programFolders.push_back(std::move(folder));
    return search;
}

// Wine prefixes are a thing of the systems that run Windows programs through Wine.
std::vector<std::string> UserWinePrefixes(const ClientSearch&) {
    return {};
}

std::string PrefixHolding(const std::string&) {
    return {};
}

std::vector<std::string> FindClients(const ClientSearch& search) {
    std::vector<std::string> found;
    std::set<std::string> seen;  // ProgramFiles is ProgramW6432 for a 64-bit program
    for (const std::string& folder : search.programFolders)
        for (const char* below : {"\\Qualcomm\\Eudora\\Eudora.exe", "\\Eudora\\Eudora.exe"}) {
            const std::string exe = folder + below;
            if (!FileExists(exe))
                continue;
            const std::string identity = FileIdentity(exe);
            if (identity.empty() || seen.insert(identity).second)
                found.push_back(exe);
        }
    return found;
}

}  // namespace brisko
