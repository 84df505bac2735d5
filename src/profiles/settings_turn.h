#pragma once

#include <string>

#include "storage/settings_lock.h"

namespace brisko {

// The settings file's turn (SettingsLock::Take), with its failures in the words of every
// other change of the file: an unfinished write that cannot be undone is an
// IniWriteError, "Unable to write to <path>".
[[nodiscard]] SettingsLock::Turn TakeSettingsTurn(SettingsLock& lock, const std::string& path);

}  // namespace brisko
