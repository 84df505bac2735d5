#pragma once

// Running Windows programs on POSIX systems through Wine. Only built there.
#include <optional>
#include <string>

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

// The path a Windows program under Wine opens for an absolute POSIX path: the drive whose
// folder (a link in the prefix's "dosdevices") holds the path, the longest such folder
// winning, then the rest with "\" separators; a closing separator stays. Where the prefix
// is not made yet, Wine will map "/" to "Z:". Nothing when no drive reaches the path.
std::optional<std::string> WindowsPathIn(const std::string& prefix, const std::string& path);

}  // namespace brisko
