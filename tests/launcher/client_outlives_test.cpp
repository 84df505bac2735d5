// The client started by Brisko keeps running after Brisko has ended, in a session of its own.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"
#include "support/client_record.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

TEST(ClientOutlivesBrisko, TheClientRunsOnAfterTheProgramHasEnded) {
    test::TempDir dir;
    ASSERT_EQ(::symlink(STAND_IN_CLIENT, dir.File("EUDORA.EXE").c_str()), 0);
    test::WriteBytes(dir.File("EUDORA.INI"), "[Settings]\r\nRealName=Ann\r\n");
    const std::string record = dir.File("record");

    // The helper closes its window only once the record file exists or ten seconds have passed, so
    // the client has normally started before this returns.
    const test::ProgramRun run = test::RunProgram(
        LAUNCH_THEN_EXIT, {dir.File("EUDORA.EXE"), dir.File("EUDORA.INI"), dir.path()},
        {"QT_QPA_PLATFORM=offscreen", "STAND_IN_CLIENT_HEADLESS=1",
         "STAND_IN_CLIENT_RECORD=" + record, "STAND_IN_CLIENT_STOP_FILE=" + dir.File("stop")},
        30000);
    ASSERT_TRUE(run.finished) << "the program did not end when its window closed";
    // The helper returns 2 when its window did not start well.
    EXPECT_EQ(run.exitStatus, 0);

    auto fields = test::ReadClientRecord(record);
    const long pid = std::stol(fields["pid"]);
    EXPECT_TRUE(test::ProcessExists(pid));
    // A session's id is its leader's pid, so equal fields mean the client leads its own.
    EXPECT_EQ(fields["sid"], fields["pid"]);
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0));

    test::WriteBytes(dir.File("stop"), "");
    // Up to 500 sleeps of 10 ms, about five seconds. A zombie counts as ended: the program that
    // started it is gone, and reaping is left to whichever process adopted it.
    for (int i = 0; i < 500 && test::ProcessExists(pid) && !test::IsZombie(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(!test::ProcessExists(pid) || test::IsZombie(pid));
}

}  // namespace
}  // namespace brisko
