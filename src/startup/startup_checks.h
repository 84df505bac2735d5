#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/brisko_error.h"
#include "startup/start_paths.h"

namespace brisko {

// The three paths for a start, and whether they name a client that is there to be
// checked. With arguments: ResolveStartPaths, with the default names found in any letter
// case. Without: Brisko's own folder when it holds the client (a Brisko kept in the mail
// client's folder); else the paths of the last good start remembered in `configFolder`,
// when their client is still there; else Brisko's own folder once more, with clientKnown
// false: the window then looks for the client, the command line reports what is missing.
struct ResolvedStart {
    StartPaths paths;
    bool clientKnown = true;
};
ResolvedStart ResolveStartIn(const StartInput& input, const std::string& configFolder);

// Checks the three start paths in order, reporting each missing one through `report`
// (which returns once the user has seen the message). Adds the closing separator to the
// mail directory first. Gives true when all three exist. Opens no file.
bool CheckStartPaths(StartPaths& paths, PathFlavour flavour,
                     const std::function<void(const Message&)>& report);

// Why the client's executable cannot be what the paths name, before anything is checked or
// written: a settings file given as the only path (a drop of EUDORA.INI on Brisko, a
// shortcut that names it) stands where the client's program belongs. Nothing when it can.
std::optional<Message> SettingsFileAsClient(const StartPaths& paths);

}  // namespace brisko
