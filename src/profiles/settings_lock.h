#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/brisko_error.h"

namespace brisko {

// The system's handles of a held lock (up to two); -1 for none.
struct LockHandles {
    std::intptr_t first = -1;
    std::intptr_t second = -1;
};

// The system's side of SettingsLock: waits for and takes the lock of the file at `path`.
// Where none can be had, nothing is excluded and nothing waits.
LockHandles LockSettingsFile(const std::string& path);
void UnlockSettingsFile(const LockHandles& held);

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

    SettingsLock() = default;
    ~SettingsLock();
    SettingsLock(SettingsLock&& other) noexcept;
    SettingsLock& operator=(SettingsLock&& other) noexcept;
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Waits until no other Brisko works on the file at `path`, then holds it until the
    // last Turn goes.
    [[nodiscard]] Turn Take(const std::string& path);

    // What taking a turn did to the file (an unfinished write put back), once.
    std::optional<Message> TakeNotice();

private:
    void Release();

    int depth_ = 0;
    LockHandles held_;
    std::optional<Message> notice_;
};

}  // namespace brisko
