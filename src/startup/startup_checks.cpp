/*
 * Picks the paths a start works with and tests that they exist. ResolveStartIn probes for the
 * client's executable alone; CheckStartPaths then tests all three paths and completes the mail
 * directory in the caller's struct.
 */
#include "startup/startup_checks.h"

#include "startup/file_probe.h"
#include "startup/remembered_paths.h"

namespace brisko {

ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder) {
    const PathFlavour flavour = NativePathFlavour();
    ResolvedStart start{
        ResolveStartPaths(input.ownExecutable, input.arguments, flavour, &FindNameIgnoringCase)};
    // Arguments win even when their file is missing, so a mistyped path is reported rather than
    // replaced by a remembered one.
    if (!input.arguments.empty() || FileExists(start.paths.clientExePath))
        return start;
    if (const std::optional<StartPaths> remembered = ReadRememberedPaths(configFolder))
        if (FileExists(remembered->clientExePath))
            return ResolvedStart{*remembered};
    start.clientKnown = false;
    return start;
}

bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report) {
    // Falls to false and never back, so one call can report all three paths.
    bool good = true;
    if (!FileExists(paths.clientExePath)) {
        report(Message("Cannot find .EXE file :").Path(paths.clientExePath));
        good = false;
    }
    if (!FileExists(paths.clientIniPath)) {
        report(Message("Cannot find .INI file :").Path(paths.clientIniPath));
        good = false;
    }
    paths.mailDir = WithClosingSeparator(std::move(paths.mailDir), flavour);
    if (!DirectoryExists(paths.mailDir)) {
        report(Message("Cannot find mail directory :").Path(paths.mailDir));
        good = false;
    }
    return good;
}

}  // namespace brisko
