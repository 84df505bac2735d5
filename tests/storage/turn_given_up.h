#pragma once
// The check that both systems' wait tests make: taking a turn that another Brisko keeps
// gives up at the lock's limit with the message that says so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "storage/settings_lock.h"

namespace brisko::test {

// `lock`'s limit is 1.5 s, which the message rounds to 2 seconds. The wait ends at the
// limit and not long after: the bound is generous for a busy machine, and well below twice
// the limit.
inline void ExpectTheTurnGivenUp(SettingsLock& lock, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(
        {
            try {
                const auto turn = lock.Take(path);
            } catch (const SettingsBusyError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Unable to use " + path +
                              ": another Brisko has been working on it for 2 seconds without "
                              "finishing, so nothing was changed");
                throw;
            }
        },
        SettingsBusyError);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
}

}  // namespace brisko::test
