#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "startup/client_search.h"
#include "startup/file_probe.h"
#include "startup/settings_search.h"

namespace brisko {

namespace {

std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `folder` + "/" + the entry named `name` in any letter case, as Windows programs name
// their folders without regard to it.
std::string Below(const std::string& folder, const std::string& name) {
    return folder + "/" + FindNameIgnoringCase(folder + "/", name);
}

// The prefix the client runs in: the one it lies in, else the one Wine would use.
std::string PrefixOf(const std::string& clientExe, const SettingsSearch& search) {
    const std::string own = PrefixHolding(Absolute(clientExe));
    if (!own.empty())
        return own;
    if (!search.winePrefix.empty())
        return search.winePrefix;
    return search.home.empty() ? std::string() : search.home + "/.wine";
}

}  // namespace

std::vector<std::string> UserDataFolders(const std::string& clientExe,
                                         const SettingsSearch& search) {
    const std::string prefix = PrefixOf(clientExe, search);
    if (prefix.empty())
        return {};
    const std::string users = Below(prefix + "/drive_c", "users");
    std::vector<std::string> names;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(users.c_str()), ::closedir);
        if (!dir)
            return {};
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && IsFolder(users + "/" + name))
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    // Today's prefixes keep the roaming data in AppData\Roaming, older ones in
    // "Application Data" (in some a link to the same folder: its file is offered once).
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        const std::string user = users + "/" + name;
        const std::string appData = Below(user, "AppData");
        if (IsFolder(appData))
            folders.push_back(Below(Below(Below(appData, "Roaming"), "Qualcomm"), "Eudora"));
        const std::string old = Below(user, "Application Data");
        if (IsFolder(old))
            folders.push_back(Below(Below(old, "Qualcomm"), "Eudora"));
    }
    return folders;
}

// The client reads EUDORA as a Windows path: one with a drive letter is reached through
// the prefix's drives.
std::string EudoraVariablePath(const std::string& clientExe, const SettingsSearch& search) {
    const std::string& value = search.eudoraVariable;
    const bool drive = value.size() >= 2 && value[1] == ':' &&
                       ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    if (!drive)
        return value;
    const std::string prefix = PrefixOf(clientExe, search);
    if (prefix.empty())
        return value;
    // The drive's folder as the link names it ("../drive_c" for C:), so that the path
    // shown is the one the user knows.
    std::string path = prefix + "/dosdevices/" + static_cast<char>(value[0] | 0x20) + ":";
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    std::string rest = value.substr(2);
    for (char& c : rest) c = c == '\\' ? '/' : c;
    if (!rest.empty() && rest.front() != '/')
        path += '/';
    path += rest;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace brisko
