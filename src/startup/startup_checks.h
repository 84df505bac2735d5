#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/brisko_error.h"
#include "startup/settings_search.h"
#include "startup/start_paths.h"

namespace brisko {

// The three paths for a start, whether they name a client that is there to be checked,
// and where each came from. With two or three arguments: ResolveStartPaths, with the
// default names found in any letter case. With none: Brisko's own folder when it holds the
// client (a Brisko kept in the mail client's folder); else the paths of the last good
// start remembered in `configFolder`, when their client is still there; else Brisko's own
// folder once more, with clientKnown false: the window then looks for the client, the
// command line reports what is missing. With the client's program alone, or Brisko's own
// folder, and no settings file beside the program: where the client itself looks
// (LookForSettings), its first find used; with none there, settingsKnown false.
struct ResolvedStart {
    StartPaths paths;
    bool clientKnown = true;
    bool settingsKnown = true;
    PathOrigin clientOrigin = PathOrigin::Given;
    PathOrigin settingsOrigin = PathOrigin::Given;
    PathOrigin mailOrigin = PathOrigin::Given;
    // Where the settings were looked for, beside the program first: filled when none was
    // there.
    std::vector<std::string> settingsLooked;
    // Every settings file found where the client looks, the one used first.
    std::vector<SettingsFound> settingsFound;

    // Takes the settings file (and its folder as the mail folder) from a find.
    void UseSettings(const SettingsFound& found);
};
ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder,
                             const SettingsSearch& search);
ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder);

// Checks the three start paths in order, reporting each missing one through `report`
// (which returns once the user has seen the message). Adds the closing separator to the
// mail directory first. A settings file missing where others were looked for too says
// where (`settingsLooked`, the first being the folder of the path itself), in one message.
// Gives true when all three exist. Opens no file.
bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report,
                     const std::vector<std::string>& settingsLooked = {});

// Why the client's executable cannot be what the paths name, before anything is checked or
// written: a settings file given as the only path (a drop of EUDORA.INI on Brisko, a
// shortcut that names it) stands where the client's program belongs. Nothing when it can.
std::optional<Message> SettingsFileAsClient(const StartPaths& paths);

}  // namespace brisko
