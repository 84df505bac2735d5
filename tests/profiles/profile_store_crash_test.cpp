// A save killed part way, in a process of its own: the file is the old one or the new one,
// or the old bytes are kept beside it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "profiles/profile_store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kClient = "[Settings]\r\nRealName=Ann\r\n\r\n[Dialup]\r\nx=1\r\n";

// A save killed at any moment leaves the old file or the new one, never a mix.
TEST(ProfileStoreCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    StringList a, b;
    for (int i = 0; i < 2000; ++i) {
        a.AddLine("Profile " + std::to_string(i) + "={A" + std::to_string(i) + "},{a},{a@x},{}");
        b.AddLine("Other " + std::to_string(i) + "={B},{b},{b@y},{" + std::string(40, 'q') + "}");
    }
    WriteBytes(path, kClient);
    SaveProfiles(path, a);
    const std::string bytesA = ReadBytes(path);
    SaveProfiles(path, b);
    const std::string bytesB = ReadBytes(path);

    std::mt19937 random(20261220);
    int kills = 0;
    for (; kills < 25; ++kills) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) {
                SaveProfiles(path, a);
                SaveProfiles(path, b);
            }
        }
        ::usleep(1000 + random() % 40000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = ReadBytes(path);
        ASSERT_TRUE(now == bytesA || now == bytesB)
            << "after kill " << kills << ": " << now.size() << " bytes";
    }
}

// A save written in place (the file has two names) and cut short at each of its steps in
// turn leaves the old bytes, the new ones, or the old ones kept beside the file.
TEST(ProfileStoreCrash, AnInPlaceSaveCutShortAtAnyStepLosesNothing) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    const std::string backup = path + ".brisko-backup";
    WriteBytes(path, kClient);
    ASSERT_EQ(::link(path.c_str(), dir.File("second name.ini").c_str()), 0);
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir.File("state")};
    ASSERT_EQ(test::RunProgram(SAVE_ONCE, {path, "a"}, env, 20000).exitStatus, 0);
    const std::string bytesA = ReadBytes(path);
    ASSERT_EQ(test::RunProgram(SAVE_ONCE, {path, "b"}, env, 20000).exitStatus, 0);
    const std::string bytesB = ReadBytes(path);

    bool completed = false;
    for (int call = 1; call < 100 && !completed; ++call) {
        WriteBytes(path, bytesA);  // in place: both names stay one file
        ::unlink(backup.c_str());
        std::vector<std::string> killing = env;
        killing.push_back(std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY);
        // In a sanitizer build the sanitizer's runtime would want to come first.
        killing.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        killing.push_back("KILL_AT_CALL=" + std::to_string(call));
        const test::ProgramRun run = test::RunProgram(SAVE_ONCE, {path, "b"}, killing, 20000);
        const std::string now = ReadBytes(path);
        if (run.exitStatus == 0) {
            EXPECT_EQ(now, bytesB);
            EXPECT_FALSE(test::Exists(backup)) << "the copy of the old bytes outlived the save";
            completed = true;
            continue;
        }
        ASSERT_EQ(run.exitStatus, 128 + SIGKILL) << "call " << call;
        if (now != bytesA && now != bytesB) {
            ASSERT_EQ(ReadBytes(backup), bytesA) << "cut at call " << call << ": a torn file, "
                                                 << now.size() << " bytes, and no copy";
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(ReadBytes(dir.File("second name.ini")), ReadBytes(path));
}

}  // namespace
}  // namespace brisko
