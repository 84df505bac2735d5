// Starting the mail client on Windows (under Wine here), with the Windows stand-in client:
// its exact command line and working folder, a status of 259 that ends the wait all the
// same, and a start that fails without a wait.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/client_process.h"
#include "launcher/launch_error.h"
#include "support/client_record.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

std::string Backslashed(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

// Waits for the client's end as the window's wait sees it: first, at most three minutes,
// for the client to have started (it writes its record then; under load a Wine start has
// taken more than a minute), then at most a minute for its end.
ClientStatus WaitForEnd(ClientLauncher& launcher, const ClientProcessInfo& info,
                        const std::string& record) {
    using Clock = std::chrono::steady_clock;
    const HANDLE process = static_cast<HANDLE>(info.processHandle);
    const auto startDeadline = Clock::now() + std::chrono::minutes(3);
    while (!test::Exists(record) && Clock::now() < startDeadline &&
           WaitForSingleObject(process, 100) == WAIT_TIMEOUT) {
    }
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < deadline) {
        const std::optional<ClientStatus> status = launcher.ReadStatus(info);
        if (!status)
            return {};
        if (!status->running)
            return *status;
        WaitForSingleObject(process, 100);
    }
    ADD_FAILURE() << (test::Exists(record) ? "the client did not end"
                                           : "the client did not start in three minutes");
    return {};
}

TEST(WindowsLaunch, TheClientGetsItsCommandLineAndWorkingFolderExactly) {
    test::TempDir dir;
    const std::string folder = Backslashed(dir.path()) + "\\";
    const std::string exe = Backslashed(dir.File("EUDORA.EXE"));
    ASSERT_TRUE(CopyFileA(WINDOWS_STAND_IN_CLIENT, exe.c_str(), FALSE));
    test::WriteBytes(dir.File("EUDORA.INI"), "[Settings]\r\nRealName=Ann\r\n");
    const std::string record = dir.File("record");
    SetEnvironmentVariableA("STAND_IN_CLIENT_RECORD", record.c_str());
    SetEnvironmentVariableA("STAND_IN_CLIENT_EXIT_CODE", "259");  // STILL_ACTIVE's number

    ClientLauncher launcher;
    ClientProcessInfo info;
    launcher.Start(MakeClientCommand(exe, folder + "EUDORA.INI", folder), info);
    const ClientStatus end = WaitForEnd(launcher, info, record);
    EXPECT_FALSE(end.running);
    EXPECT_EQ(end.exitCode, 259u);  // ended, whatever the number says

    auto fields = test::ReadClientRecord(record);
    EXPECT_EQ(fields["commandline"], "\"" + exe + "\" " + folder + "EUDORA.INI");
    EXPECT_EQ(fields["cwd"], Backslashed(dir.path()));
    EXPECT_EQ(fields["RealName"], "Ann");
    SetEnvironmentVariableA("STAND_IN_CLIENT_EXIT_CODE", nullptr);
}

// A data folder with a blank in its path (a user folder "Mail Data"): the settings file
// and the mail folder, its closing backslash too, reach the client as one argument.
TEST(WindowsLaunch, AnArgumentWithABlankReachesTheClientWhole) {
    test::TempDir dir;
    const std::string folder = Backslashed(dir.File("Mail Data")) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string exe = Backslashed(dir.File("EUDORA.EXE"));
    ASSERT_TRUE(CopyFileA(WINDOWS_STAND_IN_CLIENT, exe.c_str(), FALSE));
    test::WriteBytes(folder + "EUDORA.INI", "[Settings]\r\nRealName=Ann\r\n");
    SetEnvironmentVariableA("STAND_IN_CLIENT_RUN_MS", "1");
    for (const std::string& argument : {folder + "EUDORA.INI", folder}) {
        const std::string record = dir.File("record");
        std::remove(record.c_str());
        SetEnvironmentVariableA("STAND_IN_CLIENT_RECORD", record.c_str());
        ClientLauncher launcher;
        ClientProcessInfo info;
        launcher.Start(MakeClientCommand(exe, argument, folder), info);
        EXPECT_FALSE(WaitForEnd(launcher, info, record).running);
        auto fields = test::ReadClientRecord(record);
        EXPECT_EQ(fields["argc"], "2") << argument;
        EXPECT_EQ(fields["argv1"], argument);
        EXPECT_EQ(fields["RealName"], "Ann") << argument;
    }
    SetEnvironmentVariableA("STAND_IN_CLIENT_RUN_MS", nullptr);
}

TEST(WindowsLaunch, AClientThatCannotStartFailsAtOnce) {
    test::TempDir dir;
    const std::string exe = Backslashed(dir.File("EUDORA.EXE"));
    const std::string folder = Backslashed(dir.path()) + "\\";
    ClientLauncher launcher;
    ClientProcessInfo info;
    EXPECT_THAT([&] { launcher.Start(MakeClientCommand(exe, folder, folder), info); },
                testing::ThrowsMessage<LaunchError>(testing::StartsWith("Cannot start " + exe + ": ")));
    EXPECT_EQ(info.processId, 0);
    EXPECT_EQ(launcher.ReadStatus(info), std::nullopt);
}

}  // namespace
}  // namespace brisko
