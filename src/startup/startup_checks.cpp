#include "startup/startup_checks.h"

#include "startup/file_probe.h"

namespace brisko {

StartPaths ResolveStart(const StartInput& input) {
    const PathFlavour flavour = NativePathFlavour();
    if (input.arguments.size() == 1 && DirectoryExists(input.arguments[0])) {
        const std::string folder = WithClosingSeparator(input.arguments[0], flavour);
        return ResolveStartPaths(folder + "brisko", {}, flavour, &FindNameIgnoringCase);
    }
    return ResolveStartPaths(input.ownExecutable, input.arguments, flavour, &FindNameIgnoringCase);
}

bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report) {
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
