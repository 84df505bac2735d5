#include "startup/settings_search.h"

#include <set>

#include "base/environment.h"
#include "base/path_text.h"
#include "startup/file_probe.h"

namespace brisko {

namespace {

constexpr const char* kDefaultIni = "EUDORA.INI";

class Lookup {
public:
    explicit Lookup(PathFlavour flavour) : flavour_(flavour) {}

    // The default settings file in `folder`, when it is there.
    void InFolder(const std::string& folder, PathOrigin origin) {
        if (folder.empty())
            return;
        result.looked.push_back(folder);
        const std::string dir = WithClosingSeparator(folder, flavour_);
        Add(dir + FindNameIgnoringCase(dir, kDefaultIni), origin);
    }

    // A settings file named as it is.
    void File(const std::string& file, PathOrigin origin) {
        result.looked.push_back(file);
        Add(file, origin);
    }

    SettingsLookup result;

private:
    void Add(const std::string& file, PathOrigin origin) {
        if (!FileExists(file))
            return;
        // One file by two names (a link, the old name of a data folder) is offered once.
        const std::string identity = FileIdentity(file);
        if (!identity.empty() && !seen_.insert(identity).second)
            return;
        result.found.push_back(SettingsFound{file, DirectoryPart(file, flavour_), origin});
    }

    PathFlavour flavour_;
    std::set<std::string> seen_;
};

}  // namespace

SettingsSearch SettingsSearch::FromEnvironment() {
    return SettingsSearch{EnvironmentValue("EUDORA"), EnvironmentValue("APPDATA"),
                          EnvironmentValue("HOME"), EnvironmentValue("WINEPREFIX")};
}

const char* OriginText(PathOrigin origin) {
    switch (origin) {
    case PathOrigin::Given: return "given";
    case PathOrigin::Remembered: return "remembered";
    case PathOrigin::BesideProgram: return "beside the program";
    case PathOrigin::EudoraVariable: return "named by EUDORA";
    case PathOrigin::DataFolder: return "found in a data folder";
    case PathOrigin::Found: return "found by the search";
    case PathOrigin::Chosen: return "chosen";
    }
    return "";
}

SettingsLookup LookForSettings(const std::string& clientExe, const SettingsSearch& search) {
    Lookup lookup(NativePathFlavour());
    // EUDORA names the data folder, or the settings file itself.
    const std::string named = EudoraVariablePath(clientExe, search);
    if (!named.empty()) {
        if (DirectoryExists(WithClosingSeparator(named, NativePathFlavour())))
            lookup.InFolder(named, PathOrigin::EudoraVariable);
        else
            lookup.File(named, PathOrigin::EudoraVariable);
    }
    for (const std::string& folder : UserDataFolders(clientExe, search))
        lookup.InFolder(folder, PathOrigin::DataFolder);
    return lookup.result;
}

}  // namespace brisko
