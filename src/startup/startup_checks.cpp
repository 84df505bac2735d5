#include "startup/startup_checks.h"

#include "base/name_compare.h"
#include "base/path_text.h"
#include "startup/file_probe.h"
#include "startup/remembered_paths.h"

namespace brisko {

namespace {

void Origins(ResolvedStart& start, PathOrigin client, PathOrigin settings, PathOrigin mail) {
    start.clientOrigin = client;
    start.settingsOrigin = settings;
    start.mailOrigin = mail;
}

// No settings file beside the program: where the client looks for its own.
void LookWhereTheClientLooks(ResolvedStart& start, const SettingsSearch& search) {
    if (FileExists(start.paths.clientIniPath))
        return;
    SettingsLookup lookup = LookForSettings(start.paths.clientExePath, search);
    start.settingsLooked = {DirectoryPart(start.paths.clientIniPath, NativePathFlavour())};
    start.settingsLooked.insert(start.settingsLooked.end(), lookup.looked.begin(),
                                lookup.looked.end());
    start.settingsFound = std::move(lookup.found);
    if (start.settingsFound.empty())
        start.settingsKnown = false;
    else
        start.UseSettings(start.settingsFound.front());
}

}  // namespace

void ResolvedStart::UseSettings(const SettingsFound& found) {
    paths.clientIniPath = found.iniPath;
    paths.mailDir = found.mailDir;
    settingsOrigin = mailOrigin = found.origin;
    settingsKnown = true;
}

ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder,
                             const SettingsSearch& search) {
    const PathFlavour flavour = NativePathFlavour();
    ResolvedStart start;
    start.paths =
        ResolveStartPaths(input.ownExecutable, input.arguments, flavour, &FindNameIgnoringCase);
    const std::size_t n = input.arguments.size();
    if (n >= 2)  // paths given in full are used as they are
        return start;
    if (n == 1) {
        Origins(start, PathOrigin::Given, PathOrigin::BesideProgram, PathOrigin::BesideProgram);
        LookWhereTheClientLooks(start, search);
        return start;
    }
    Origins(start, PathOrigin::BesideProgram, PathOrigin::BesideProgram,
            PathOrigin::BesideProgram);
    if (FileExists(start.paths.clientExePath)) {
        LookWhereTheClientLooks(start, search);
        return start;
    }
    if (const std::optional<StartPaths> remembered = ReadRememberedPaths(configFolder))
        if (FileExists(remembered->clientExePath)) {
            ResolvedStart kept;
            kept.paths = *remembered;
            Origins(kept, PathOrigin::Remembered, PathOrigin::Remembered, PathOrigin::Remembered);
            return kept;
        }
    start.clientKnown = false;
    return start;
}

ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder) {
    return ResolveStartIn(input, configFolder, SettingsSearch::FromEnvironment());
}

bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report,
                     const std::vector<std::string>& settingsLooked) {
    bool good = true;
    if (!FileExists(paths.clientExePath)) {
        report(Message("Cannot find .EXE file :").Path(paths.clientExePath));
        good = false;
    }
    if (!FileExists(paths.clientIniPath)) {
        Message message = Message("Cannot find .INI file :").Path(paths.clientIniPath);
        for (std::size_t i = 1; i < settingsLooked.size(); ++i)
            message.Text(i == 1 ? "; also looked in " : ", ").Path(settingsLooked[i]);
        report(message);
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
