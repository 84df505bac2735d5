#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace brisko {

// Where a user's Windows mail client may be, for a start that names none.
struct ClientSearch {
    std::string home;        // HOME
    std::string winePrefix;  // WINEPREFIX
    // How long the search may take at most: a start waits for it.
    std::chrono::milliseconds budget{1500};
    // Windows: the program folders, 32- and 64-bit (ProgramFiles(x86), ProgramW6432,
    // ProgramFiles), where the client's installers put it.
    std::vector<std::string> programFolders{};

    static ClientSearch FromEnvironment();
};

// The user's Wine prefixes, each once: WINEPREFIX, ~/.wine, then every other folder
// ~/.NAME that is one (holds a "drive_c" folder and a "system.reg" file), by name.
std::vector<std::string> UserWinePrefixes(const ClientSearch& search);

// The Wine prefix that an absolute path lies in: the nearest folder above it that holds a
// "drive_c" folder and a "system.reg" file. Empty when it lies in none (always on Windows).
std::string PrefixHolding(const std::string& path);

// The mail client's executables ("EUDORA.EXE" in any letter case) in those prefixes'
// drive C: in its top folder, in the folders "Program Files*" and three levels below them,
// and in the drive's other top folders and two levels below them ("windows" left out).
// No link is followed. When the budget is spent, what was found so far. Sorted.
// On Windows: Qualcomm\Eudora and Eudora in each program folder, each file once.
std::vector<std::string> FindClients(const ClientSearch& search);

}  // namespace brisko
