/*
 * Tests the program, the settings file and the mail directory in turn, carrying on after a failure
 * so that one call reports every missing path.
 */
#include "app/startup_checks.h"

#include "app/file_probe.h"

namespace brisko {

bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const std::string&)>& report) {
    bool good = true;
    if (!FileExists(paths.clientExePath)) {
        report("Cannot find .EXE file :" + paths.clientExePath);
        good = false;
    }
    if (!FileExists(paths.clientIniPath)) {
        report("Cannot find .INI file :" + paths.clientIniPath);
        good = false;
    }
    // This changes the caller's struct, so the separator stays there even when a check fails.
    paths.mailDir = WithClosingSeparator(std::move(paths.mailDir), flavour);
    if (!DirectoryExists(paths.mailDir)) {
        report("Cannot find mail directory :" + paths.mailDir);
        good = false;
    }
    return good;
}

}  // namespace brisko
