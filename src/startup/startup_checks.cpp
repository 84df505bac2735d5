#include "startup/startup_checks.h"

#include "base/name_compare.h"
#include "base/path_text.h"
#include "startup/file_probe.h"
#include "startup/remembered_paths.h"

namespace brisko {

ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder) {
    const PathFlavour flavour = NativePathFlavour();
    ResolvedStart start{
        ResolveStartPaths(input.ownExecutable, input.arguments, flavour, &FindNameIgnoringCase)};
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

std::optional<Message> SettingsFileAsClient(const StartPaths& paths) {
    const std::string& exe = paths.clientExePath;
    const std::string_view name = FileNamePart(exe, NativePathFlavour());
    const bool iniName = name.size() > 4 && SameName(name.substr(name.size() - 4), ".ini");
    const std::string identity = FileIdentity(exe);
    if (!iniName && (identity.empty() || identity != FileIdentity(paths.clientIniPath)))
        return std::nullopt;
    return Message().Path(exe).Text(
        " is a settings file, not the mail client's program: name the client's "
        "program (EUDORA.EXE) first, then the settings file, as in brisko EUDORA.EXE "
        "EUDORA.INI");
}

}  // namespace brisko
