// Waiting for the settings file's turn while another Brisko, a process of its own, holds
// it: the wait is told of after a second, ends as soon as the turn is free, and gives up
// after its limit with nothing changed when the holder never lets go (one stopped with
// SIGSTOP).
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <functional>

#include "storage/settings_lock.h"
#include "storage/turn_given_up.h"
#include "support/temp_dir.h"
#include "support/turn_holder.h"

namespace brisko {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::Eventually;
using test::ReadBytes;
using test::TempDir;
using test::TurnHolder;
using test::WriteBytes;

const std::string kFile = "[Settings]\r\nRealName=Ann\r\n";

// What the lock told of its wait, and when; `onPause` runs between two of its tries.
struct RecordingWaiter : TurnWaiter {
    Clock::time_point started{};
    std::vector<std::string> told;
    int ended = 0;
    std::function<void()> onPause;

    void WaitStarted(const std::string& path) override {
        started = Clock::now();
        told.push_back(path);
    }
    void WaitEnded() override { ++ended; }
    void Pause(milliseconds pause) override {
        if (onPause)
            onPause();
        TurnWaiter::Pause(pause);
    }
};

TEST(TurnWait, AHolderThatIsStoppedEndsTheWaitAtItsLimitWithNothingChanged) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kFile);
    TurnHolder holder(path);
    ASSERT_TRUE(holder.HasTheTurn());
    ASSERT_EQ(::kill(static_cast<pid_t>(holder.pid()), SIGSTOP), 0);

    SettingsLock lock;
    RecordingWaiter waiter;
    lock.SetWaiter(&waiter);
    lock.SetWaitLimit(milliseconds(1500));
    test::ExpectTheTurnGivenUp(lock, path);
    ASSERT_EQ(holder.program.Wait(0), std::nullopt) << "the stopped Brisko ended";
    EXPECT_EQ(waiter.told, std::vector<std::string>{path});
    EXPECT_EQ(waiter.ended, 1);  // the sign goes, whatever ended the wait
    EXPECT_EQ(ReadBytes(path), kFile);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});
}

// The sign comes after a second, not at once; the turn is ours as soon as the holder
// ends, and it is the lock's own: a Brisko started meanwhile waits for it in turn.
TEST(TurnWait, TheWaitIsToldOfAfterASecondAndEndsWhenTheHolderDoes) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kFile);
    auto holder = std::make_unique<TurnHolder>(path);
    ASSERT_TRUE(holder->HasTheTurn());

    SettingsLock lock;
    RecordingWaiter waiter;
    lock.SetWaiter(&waiter);
    waiter.onPause = [&] {
        if (!waiter.told.empty() && holder)
            holder.reset();  // killed: a killed holder holds nothing
    };
    const Clock::time_point start = Clock::now();
    {
        const auto turn = lock.Take(path);
        EXPECT_GE(waiter.started - start, SettingsLock::kNoticeAfter);
        EXPECT_EQ(waiter.told.size(), 1u);
        EXPECT_EQ(waiter.ended, 1);

        test::RunningProgram second(SAVE_ONCE, {path, "b"});
        ASSERT_TRUE(Eventually([&] { return second.Errors() == "waiting\n"; })) << second.Errors();
        EXPECT_EQ(ReadBytes(path), kFile);
    }
    // A turn free from the start is taken without a word.
    RecordingWaiter quiet;
    lock.SetWaiter(&quiet);
    const auto turn = lock.Take(path);
    EXPECT_TRUE(quiet.told.empty());
    EXPECT_EQ(quiet.ended, 0);
}

// A file with two names is locked twice, its folder first. While another holds the file
// itself, the folder is not kept meanwhile: a Brisko that gives up holds nothing at all.
TEST(TurnWait, AWaitForAManyLinkedFileKeepsNoHalfOfTheLock) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kFile);
    ASSERT_EQ(::link(path.c_str(), dir.File("second name.ini").c_str()), 0);
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::flock(file, LOCK_EX), 0);

    SettingsLock lock;
    RecordingWaiter waiter;
    lock.SetWaiter(&waiter);
    lock.SetWaitLimit(milliseconds(1200));
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    bool folderFree = true;
    waiter.onPause = [&] {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            ::flock(folder, LOCK_UN);
        else
            folderFree = false;
    };
    EXPECT_THROW(static_cast<void>(lock.Take(path)), SettingsBusyError);
    EXPECT_TRUE(folderFree);
    EXPECT_EQ(waiter.told.size(), 1u);
    ::close(folder);
    ::close(file);
}

// Where the folder cannot be opened (one its user may write and enter but not list), the
// file alone is locked, and a save may replace it between a Brisko's open and its lock.
// Locked then, the old file would hold no one up: the lock goes to the file that has the
// name, here one that another Brisko holds, and is waited for. (A folder root may always
// open: as root, the Brisko runs as nobody.)
TEST(TurnWait, AFileReplacedBetweenItsOpenAndItsLockIsLockedAgainByItsName) {
    TempDir dir;
    const std::string folder = dir.File("mail"), path = folder + "/EUDORA.INI",
                      replacement = folder + "/replacement.ini";
    const std::string theirs = kFile + "Theirs=1\r\n";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteBytes(path, kFile);
    WriteBytes(replacement, theirs);
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const std::string& made : {folder, path, replacement})
            ASSERT_EQ(::chown(made.c_str(), 65534, 65534), 0) << made;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    }
    struct Held {
        int fd;
        ~Held() { ::close(fd); }
    } held{::open(replacement.c_str(), O_RDONLY | O_CLOEXEC)};
    ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);  // the turn of the file about to take the name
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);

    std::vector<std::string> args;
    if (root)
        args = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env"};
    args.insert(args.end(), {std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                             "ASAN_OPTIONS=verify_asan_link_order=0",
                             "RENAME_BEFORE_FLOCK=" + replacement, "APPEND_FILE=" + path,
                             "XDG_STATE_HOME=" + dir.File("state"), SAVE_ONCE, path, "b"});
    test::RunningProgram other(root ? "/usr/bin/setpriv" : "/usr/bin/env", args);
    ASSERT_TRUE(Eventually([&] { return other.Errors() == "waiting\n" || other.Wait(0); }))
        << other.Errors();
    EXPECT_EQ(other.Errors(), "waiting\n");
    EXPECT_TRUE(ReadBytes(path) == theirs) << "saved without the turn";

    ASSERT_EQ(::flock(held.fd, LOCK_UN), 0);
    EXPECT_EQ(other.Wait(20000), std::optional<int>(0)) << other.Errors();
    EXPECT_NE(ReadBytes(path).find("Other 1999="), std::string::npos);
    ::chmod(folder.c_str(), 0700);
}

}  // namespace
}  // namespace brisko
