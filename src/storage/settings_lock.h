#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/brisko_error.h"

namespace brisko {

// The system's handles of a held lock (up to two); -1 for none. `file` is the file the lock
// was taken for as the system found it (on POSIX systems its real path), for what the turn
// does next; empty where the system side leaves it to that.
struct LockHandles {
    std::intptr_t first = -1;
    std::intptr_t second = -1;
    std::string file;
};

// The system's side of SettingsLock: takes the lock of the file at `path` if no other
// process holds it, without waiting; nothing while another does. Where no lock can be had
// at all, nothing is excluded: the handles are none.
std::optional<LockHandles> TryLockSettingsFile(const std::string& path);
void UnlockSettingsFile(const LockHandles& held);

// How a Brisko that waits for its turn shows that it waits. The wait itself is a loop of
// tries on the thread that asked for the turn, so the window can keep painting in it.
class TurnWaiter {
public:
    virtual ~TurnWaiter() = default;
    // The wait has gone on for SettingsLock::kNoticeAfter: time to tell the user.
    virtual void WaitStarted(const std::string& path) = 0;
    // The wait told of has ended, with the turn or without it.
    virtual void WaitEnded() = 0;
    // Between two tries: returns after about `pause`.
    virtual void Pause(std::chrono::milliseconds pause);
};

// Another Brisko held the file all the time we were prepared to wait; nothing was done.
class SettingsBusyError : public BriskoError {
public:
    SettingsBusyError(const std::string& path, std::chrono::milliseconds waited);
};

// Makes the Brisko processes that work on one settings file take turns: one holds its turn
// from before it reads the file for a change until the change is in the file, so that no
// other Brisko changes it in between. The lock is the system's advisory one, held by the
// process: a Brisko that is killed holds nothing, and no lock file stays behind. Programs
// that take no lock (the mail client) are not held up; the file service checks for them.
//
// Taking a turn first finishes what a Brisko killed part way left undone (see
// RecoverUnfinishedWrite); what that did to the file is kept as a notice for the user.
// Turns nest: a turn taken while this lock holds one costs nothing.
class SettingsLock {
public:
    class Turn {
    public:
        explicit Turn(SettingsLock* lock) : lock_(lock) {}
        ~Turn() {
            if (lock_)
                lock_->Release();
        }
        Turn(Turn&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;

    private:
        SettingsLock* lock_;
    };

    // A wait longer than this is shown to the user.
    static constexpr std::chrono::milliseconds kNoticeAfter{1000};
    // A save of even a large file takes a few seconds: one that holds its turn for longer
    // than this has stopped (or hangs), and the wait ends with SettingsBusyError.
    static constexpr std::chrono::milliseconds kWaitLimit{30000};

    SettingsLock() = default;
    ~SettingsLock();
    SettingsLock(SettingsLock&& other) noexcept;
    SettingsLock& operator=(SettingsLock&& other) noexcept;
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Waits until no other Brisko works on the file at `path`, then holds it until the
    // last Turn goes. Gives up with SettingsBusyError after the wait limit; raises
    // UnfinishedWriteError when a write that was cut short cannot be undone.
    [[nodiscard]] Turn Take(const std::string& path);

    // Who shows the wait (not owned; none: nothing is shown), and how long it may last.
    void SetWaiter(TurnWaiter* waiter) { waiter_ = waiter; }
    void SetWaitLimit(std::chrono::milliseconds limit) { limit_ = limit; }

    // What taking a turn did to the file (an unfinished write put back), once.
    std::optional<Message> TakeNotice();

private:
    LockHandles WaitForLock(const std::string& path);
    void Release();

    int depth_ = 0;
    LockHandles held_;
    TurnWaiter* waiter_ = nullptr;
    std::chrono::milliseconds limit_ = kWaitLimit;
    std::optional<Message> notice_;
};

}  // namespace brisko
