#include "storage/settings_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "storage/file_store.h"

namespace brisko {

namespace {

// The pause between two tries grows to this: the turn is seen soon after it is free, at
// next to no cost while a long wait lasts.
constexpr std::chrono::milliseconds kLongestPause{10};

std::string Seconds(std::chrono::milliseconds waited) {
    const long long seconds = std::max<long long>(1, (waited.count() + 500) / 1000);
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

void TurnWaiter::Pause(std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
}

SettingsBusyError::SettingsBusyError(const std::string& path, std::chrono::milliseconds waited)
    : BriskoError(Message("Unable to use ")
                      .Path(path)
                      .Text(": another Brisko has been working on it for " + Seconds(waited) +
                            " without finishing, so nothing was changed")) {}

SettingsLock::~SettingsLock() {
    UnlockSettingsFile(held_);
}

SettingsLock::SettingsLock(SettingsLock&& other) noexcept
    : depth_(std::exchange(other.depth_, 0)),
      held_(std::exchange(other.held_, LockHandles{})),
      waiter_(other.waiter_),
      limit_(other.limit_),
      notice_(std::move(other.notice_)) {}

SettingsLock& SettingsLock::operator=(SettingsLock&& other) noexcept {
    if (this != &other) {
        UnlockSettingsFile(held_);
        depth_ = std::exchange(other.depth_, 0);
        held_ = std::exchange(other.held_, LockHandles{});
        notice_ = std::move(other.notice_);
        waiter_ = other.waiter_;
        limit_ = other.limit_;
    }
    return *this;
}

SettingsLock::Turn SettingsLock::Take(const std::string& path) {
    if (depth_ > 0) {
        ++depth_;
        return Turn(this);
    }
    // Counted only once the lock is ours: whatever the waiter runs while we wait (the
    // window's events) must not pass for the holder of the turn.
    held_ = WaitForLock(path);
    depth_ = 1;
    Turn turn(this);
    // Nothing else of the file is read before a write that was cut short is undone
    // (should that fail, the turn ends with the error).
    if (std::optional<Message> notice = RecoverUnfinishedWrite(path, held_.file))
        notice_ = std::move(notice);
    return turn;
}

LockHandles SettingsLock::WaitForLock(const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The user is told once, and told that it is over however the wait ends.
    struct Shown {
        TurnWaiter* waiter = nullptr;
        ~Shown() {
            if (waiter)
                waiter->WaitEnded();
        }
    } shown;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (std::optional<LockHandles> held = TryLockSettingsFile(path))
            return *held;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (waited >= limit_)
            throw SettingsBusyError(path, limit_);
        if (waiter_ && !shown.waiter && waited >= kNoticeAfter) {
            shown.waiter = waiter_;
            waiter_->WaitStarted(path);
        }
        const std::chrono::milliseconds next = std::min(pause, limit_ - waited);
        if (waiter_)
            waiter_->Pause(next);
        else
            std::this_thread::sleep_for(next);
        pause = std::min(pause * 2, kLongestPause);
    }
}

std::optional<Message> SettingsLock::TakeNotice() {
    return std::exchange(notice_, std::nullopt);
}

void SettingsLock::Release() {
    if (--depth_ == 0)
        UnlockSettingsFile(std::exchange(held_, LockHandles{}));
}

}  // namespace brisko
