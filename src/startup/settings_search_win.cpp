#include "startup/settings_search.h"

namespace brisko {

// Where the client's installer puts its settings today: the user's roaming data folder.
std::vector<std::string> UserDataFolders(const std::string&, const SettingsSearch& search) {
    if (search.appData.empty())
        return {};
    return {search.appData + "\\Qualcomm\\Eudora"};
}

std::string EudoraVariablePath(const std::string&, const SettingsSearch& search) {
    std::string value = search.eudoraVariable;
    // A folder given with its closing separator ("C:\Mail\"), other than a drive's root.
    while (value.size() > 3 && (value.back() == '\\' || value.back() == '/')) value.pop_back();
    return value;
}

}  // namespace brisko
