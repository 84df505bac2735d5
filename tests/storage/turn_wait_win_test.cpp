// Waiting for the settings file's turn on Windows while another Brisko, a process of its
// own, holds the named mutex: the wait is told of, gives up at its limit with nothing
// changed, and the turn is ours at once when the holder has been ended without letting go.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/wide_text.h"
#include "storage/settings_lock.h"
#include "storage/turn_given_up.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using std::chrono::milliseconds;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kFile = "[Settings]\r\nRealName=Ann\r\n";

// A Brisko that has taken the file's turn and keeps it; ended when this goes.
class Holder {
public:
    explicit Holder(const std::string& path) {
        std::wstring command = L"\"" + WideFromUtf8(SAVE_ONCE) + L"\" \"" + WideFromUtf8(path) +
                               L"\" hold \"" + WideFromUtf8(held_) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process_)) {
            CloseHandle(process_.hThread);
        }
    }
    ~Holder() { End(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Whether it has said that the turn is its own (within 60 s: Wine starts slowly).
    bool HasTheTurn() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (process_.hProcess && !test::Exists(held_)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(milliseconds(5));
        }
        return process_.hProcess != nullptr;
    }
    // Ended as a kill ends it: the mutex is left abandoned.
    void End() {
        if (!process_.hProcess)
            return;
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, 20000);
        CloseHandle(process_.hProcess);
        process_.hProcess = nullptr;
    }

private:
    TempDir marks_;
    std::string held_ = marks_.File("held");
    PROCESS_INFORMATION process_{};
};

struct RecordingWaiter : TurnWaiter {
    std::vector<std::string> told;
    int ended = 0;
    void WaitStarted(const std::string& path) override { told.push_back(path); }
    void WaitEnded() override { ++ended; }
};

TEST(TurnWait, AnotherBriskosTurnIsWaitedForUpToTheLimitAndIsOursOnceItHasEnded) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kFile);
    Holder holder(path);
    ASSERT_TRUE(holder.HasTheTurn());

    SettingsLock lock;
    RecordingWaiter waiter;
    lock.SetWaiter(&waiter);
    lock.SetWaitLimit(milliseconds(1500));
    test::ExpectTheTurnGivenUp(lock, path);
    EXPECT_EQ(waiter.told, std::vector<std::string>{path});
    EXPECT_EQ(waiter.ended, 1);
    EXPECT_EQ(ReadBytes(path), kFile);

    holder.End();
    RecordingWaiter quiet;
    lock.SetWaiter(&quiet);
    const auto turn = lock.Take(path);
    EXPECT_TRUE(quiet.told.empty());
}

}  // namespace
}  // namespace brisko
