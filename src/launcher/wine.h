#pragma once

// Running Windows programs on POSIX systems through Wine. Only built there.
#include <optional>
#include <string>

#include "startup/client_search.h"  // PrefixHolding

namespace brisko {

// What the environment says of Wine.
struct WineSetting {
    std::string wine;    // WINE: the command to run Wine with (a path, or a name on PATH)
    std::string path;    // PATH
    std::string prefix;  // WINEPREFIX: Wine's folder of drives and settings
    std::string home;    // HOME, where the default prefix ~/.wine lies

    static WineSetting FromEnvironment();
};

// The Wine command to run: what WINE names, else "wine" on the PATH; empty when it is not
// there (or not executable).
std::string FindWineCommand(const WineSetting& setting);

// True where the Wine installation shows that it cannot run 32-bit programs: Debian's
// "wine" script whose library folder has the 64-bit loader but not the 32-bit one (the
// wine32 package), or the 64-bit loader named itself without the 32-bit one beside it.
bool WineLacks32BitPart(const std::string& wineCommand);

// The prefix folder: WINEPREFIX, else ~/.wine.
std::string WinePrefix(const WineSetting& setting);

// The prefix a Windows client runs in: the one it lies in, whose drives reach its own
// files, whatever WINEPREFIX says; only for a client outside every prefix the one of
// WinePrefix.
std::string ClientPrefix(const WineSetting& setting, const std::string& program);

// An absolute POSIX path as a drive of a prefix reaches it: the drive's letter (upper
// case) and the rest of the path below the drive's folder, still with "/" separators.
struct DrivePath {
    char letter = 0;
    std::string rest;
};
std::optional<DrivePath> DrivePathIn(const std::string& prefix, const std::string& path);

// The path a Windows program under Wine opens for an absolute POSIX path: the drive whose
// folder (a link in the prefix's "dosdevices") holds the path, the longest such folder
// winning, then the rest with "\" separators; a closing separator stays. Where the prefix
// is not made yet, Wine will map "/" to "Z:". Nothing when no drive reaches the path.
std::optional<std::string> WindowsPathIn(const std::string& prefix, const std::string& path);

// The first character of a name below the drive's folder that a Windows program cannot be
// given as it is: a backslash would split the name in two, and " < > | ? * : and the control
// characters are not allowed in a Windows name (a quote even makes every key of a
// settings file read as absent). Nothing when there is none.
std::optional<char> UnfitForWindows(const DrivePath& path);

}  // namespace brisko
