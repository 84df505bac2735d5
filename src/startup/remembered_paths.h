#pragma once

#include <optional>
#include <string>

#include "startup/start_paths.h"

namespace brisko {

// The folder of Brisko's own settings for this user: $XDG_CONFIG_HOME/brisko, else
// ~/.config/brisko (where Qt's AppConfigLocation puts it); %APPDATA%\brisko on Windows.
// Plain files, so that the command line reads them without loading Qt.
std::string ConfigFolder();

// The paths of the last good start, as RememberPaths left them in `folder`: nothing when
// none were remembered or the file cannot be read.
std::optional<StartPaths> ReadRememberedPaths(const std::string& folder);

// Keeps the paths of a good start, made absolute, for the next start without paths. A new
// file under a temporary name, then renamed: a reader sees the old paths or the new ones, never
// half. Remembering is a convenience: a failure to write is no failure of the start, and paths that
// one line cannot hold (a line break in them) are not kept.
void RememberPaths(const std::string& folder, const StartPaths& paths);

}  // namespace brisko
