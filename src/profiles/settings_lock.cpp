#include "profiles/settings_lock.h"

#include <utility>

#include "profiles/file_store.h"

namespace brisko {

SettingsLock::~SettingsLock() {
    UnlockSettingsFile(held_);
}

SettingsLock::SettingsLock(SettingsLock&& other) noexcept
    : depth_(std::exchange(other.depth_, 0)),
      held_(std::exchange(other.held_, LockHandles{})),
      notice_(std::move(other.notice_)) {}

SettingsLock& SettingsLock::operator=(SettingsLock&& other) noexcept {
    if (this != &other) {
        UnlockSettingsFile(held_);
        depth_ = std::exchange(other.depth_, 0);
        held_ = std::exchange(other.held_, LockHandles{});
        notice_ = std::move(other.notice_);
    }
    return *this;
}

SettingsLock::Turn SettingsLock::Take(const std::string& path) {
    Turn turn(this);
    if (depth_++ == 0) {
        held_ = LockSettingsFile(path);
        // Nothing else of the file is read before a write that was cut short is undone
        // (should that fail, the turn ends with the error).
        if (std::optional<Message> notice = RecoverUnfinishedWrite(path))
            notice_ = std::move(notice);
    }
    return turn;
}

std::optional<Message> SettingsLock::TakeNotice() {
    return std::exchange(notice_, std::nullopt);
}

void SettingsLock::Release() {
    if (--depth_ == 0)
        UnlockSettingsFile(std::exchange(held_, LockHandles{}));
}

}  // namespace brisko
