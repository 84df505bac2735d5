#include "profiles/settings_turn.h"

#include "profiles/ini_errors.h"
#include "storage/storage_errors.h"

namespace brisko {

SettingsLock::Turn TakeSettingsTurn(SettingsLock& lock, const std::string& path) {
    try {
        return lock.Take(path);
    } catch (const UnfinishedWriteError& e) {
        throw IniWriteError(e.path(), e.failure());
    }
}

}  // namespace brisko
