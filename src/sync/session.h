#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "profiles/settings_turn.h"
#include "profiles/string_list.h"
#include "startup/start_paths.h"
#include "storage/settings_lock.h"

namespace brisko {

// What one run of Brisko works on: the paths fixed at start-up, the profile table that
// mirrors the window's list line by line, and the position of the profile on show.
// The window owns the one instance; nothing of it is global.
struct Session {
    StartPaths paths;
    std::unique_ptr<StringList> profileTable = std::make_unique<StringList>();
    std::int32_t currentProfile = 0;
    // A profile chosen while the mail client ran, by its name: written into the client's
    // identity once the client has ended (sync/client_run.h). Nothing while none waits.
    std::optional<std::string> pendingProfile;
    // Held for each read-change-write of the settings file: other Brisko processes wait.
    // Taking a turn is no change of the session's state, so const operations take one.
    mutable SettingsLock settingsLock;

    [[nodiscard]] SettingsLock::Turn SettingsTurn() const {
        return TakeSettingsTurn(settingsLock, paths.clientIniPath);
    }
};

}  // namespace brisko
