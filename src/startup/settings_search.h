#pragma once

#include <string>
#include <vector>

namespace brisko {

// Where the mail client keeps its settings when they are not beside its program: what the
// client itself looks at, in its own order.
struct SettingsSearch {
    std::string eudoraVariable;  // EUDORA: a folder, or a settings file
    std::string appData;         // Windows: APPDATA, the user's roaming data folder
    std::string home;            // POSIX: HOME, for ~/.wine
    std::string winePrefix;      // POSIX: WINEPREFIX, for a client outside every prefix

    static SettingsSearch FromEnvironment();
};

// Where one of the three paths came from.
enum class PathOrigin {
    Given,           // on the command line
    Remembered,      // the last good start
    BesideProgram,   // the client's (or Brisko's own) folder, by the default name
    EudoraVariable,  // named by EUDORA
    DataFolder,      // the user's data folder
    Found,           // the client found by the search (Wine prefixes, program folders)
    Chosen,          // picked by hand in the window
};
const char* OriginText(PathOrigin origin);

// A settings file that is there, and the mail folder that goes with it: its own folder.
struct SettingsFound {
    std::string iniPath;
    std::string mailDir;
    PathOrigin origin;
};

struct SettingsLookup {
    std::vector<SettingsFound> found;  // in the client's order, each file once
    std::vector<std::string> looked;   // every folder looked in, in order
};

// Looks for the settings of the client at `clientExe` where the client looks when it is
// given none: the EUDORA variable, then the user's data folder (Qualcomm\Eudora in the
// roaming application data; for a client in a Wine prefix, that prefix's user folders,
// else the prefix Wine would run it in). The default name is found in any letter case.
SettingsLookup LookForSettings(const std::string& clientExe, const SettingsSearch& search);

// What each system adds: the user's data folders for that client, most likely first, and
// the folder or file that EUDORA's value names as this system's path.
std::vector<std::string> UserDataFolders(const std::string& clientExe,
                                         const SettingsSearch& search);
std::string EudoraVariablePath(const std::string& clientExe, const SettingsSearch& search);

}  // namespace brisko
