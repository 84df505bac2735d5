// One Brisko at a time on a settings file, with the real program in two processes: a
// second start on the same file, by another path, hands over and ends; one left by a
// Brisko that died is taken over.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Waits, at most 30 s, for `condition`.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The socket a Brisko listens on in the runtime folder, by its file number; 0 for none.
ino_t SocketIn(const std::string& folder) {
    for (const std::string& name : test::FolderEntries(folder)) {
        struct stat st {};
        if (name.rfind("brisko-", 0) == 0 && ::stat((folder + "/" + name).c_str(), &st) == 0 &&
            S_ISSOCK(st.st_mode))
            return st.st_ino;
    }
    return 0;
}

TEST(SingleInstance, ASecondStartOnTheSameFileHandsOverAndEnds) {
    TempDir dir;
    const std::string ini = dir.File("EUDORA.INI");
    ASSERT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
    WriteBytes(ini, "[Settings]\r\nRealName=Ann\r\n");
    ASSERT_EQ(::symlink("EUDORA.INI", dir.File("other name.ini").c_str()), 0);
    const std::string runtime = dir.File("run");
    ::mkdir(runtime.c_str(), 0700);
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime};

    test::RunningProgram first(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    // It has claimed the file and made its first capture.
    ASSERT_TRUE(WaitFor([&] {
        return SocketIn(runtime) != 0 && ReadBytes(ini).find("Profile 1=") != std::string::npos;
    })) << first.Errors();
    // A capture of a second Brisko would store this identity as a profile of its own.
    WriteBytes(ini, "[Settings]\r\nRealName=Bo\r\n" + ReadBytes(ini).substr(26));
    const std::string changed = ReadBytes(ini);

    test::RunningProgram second(BRISKO_PROGRAM,
                                {dir.File("EUDORA.EXE"), dir.File("other name.ini"), dir.path()}, env);
    EXPECT_EQ(second.Wait(30000), 0);
    EXPECT_EQ(first.Wait(0), std::nullopt) << "the first Brisko ended";
    EXPECT_EQ(ReadBytes(ini), changed) << "the second Brisko worked on the file too";

    // The first dies without closing its socket; the next start takes the file over (its
    // capture stores the new identity), and a start after it hands over to it in turn.
    // (The socket's file number is no sign: a new file may get the number of the old.)
    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    EXPECT_EQ(first.Wait(10000), 128 + SIGKILL);
    test::RunningProgram third(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(ini).find("Profile 2=") != std::string::npos; }))
        << third.Errors();
    test::RunningProgram fourth(BRISKO_PROGRAM, {dir.File("EUDORA.EXE"), ini, dir.path()}, env);
    EXPECT_EQ(fourth.Wait(30000), 0);
    EXPECT_EQ(third.Wait(0), std::nullopt);
}

}  // namespace
}  // namespace brisko
