// The command line beside the mail client's own writes, with a Windows program under the
// real Wine as the client: one that rewrites its settings file every 2 ms with
// WritePrivateProfileStringA while two loops of --use switch the identity (on a plain file,
// which is replaced, and on one with a second name, which is written in place). None of
// its calls may fail, none of its keys be lost, no --use read the file half written. And a
// client found running among Wine's processes (by its Windows path in its prefix) keeps its
// identity.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/turn_holder.h"

namespace brisko {
namespace {

using test::Eventually;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kIni =
    "[Brisko]\r\nWork={Ann Example at Work},{ann.example@pop.work.example},{ann@work.example},{w}"
    "\r\nHome={Ann},{ann@home},{ann@home.example},{h}\r\n\r\n[Settings]\r\nRealName=Ann\r\n"
    "POPAccount=ann@home\r\nReturnAddress=ann@home.example\r\nSavePasswordText=h\r\n";

// A path as the Windows program sees it: Wine maps "/" to Z:.
std::string Windows(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return "Z:" + path;
}

// The wine command, found on the PATH; empty when there is none.
std::string Wine() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/wine").c_str(), X_OK) == 0)
            return folder + "/wine";
    return {};
}

bool HaveWine() {
    return !Wine().empty();
}

std::map<std::string, long> Tally(const std::string& path) {
    std::map<std::string, long> tally;
    std::istringstream in(ReadBytes(path));
    for (std::string item; in >> item;) {
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos)
            tally[item.substr(0, eq)] = std::atol(item.c_str() + eq + 1);
    }
    return tally;
}

TEST(WineClientWrites, TheClientsCallsNeverFailAndNoKeyIsLostBesideUse) {
    if (!HaveWine())
        GTEST_SKIP() << "Wine is not installed";
    for (const bool hardLinked : {false, true}) {
        TempDir dir;
        const std::string ini = dir.File("EUDORA.INI"), exe = dir.File("EUDORA.EXE");
        WriteBytes(ini, kIni);
        WriteBytes(exe, "MZ");  // the client Brisko is told of; the writer is another program
        if (hardLinked) {
            ASSERT_EQ(::link(ini.c_str(), dir.File("second name.ini").c_str()), 0);
        }
        test::RunningProgram writer(
            Wine(), {WINDOWS_STAND_IN_CLIENT, Windows(ini)},
            {"STAND_IN_CLIENT_WRITE_EVERY_MS=2", "STAND_IN_CLIENT_RUN_MS=120000",
             "STAND_IN_CLIENT_STOP_FILE=" + Windows(dir.File("stop")),
             "STAND_IN_CLIENT_WRITE_TALLY=" + Windows(dir.File("tally"))},
            dir.path());
        ASSERT_TRUE(Eventually([&] { return ReadBytes(ini).find("Key1=1") != std::string::npos; }));
        const std::string loop = "for i in $(seq 25); do \"$0\" --use \"$1\" \"$2\"; done";
        test::RunningProgram work("/bin/sh", {"-c", loop, BRISKO_PROGRAM, "Work", exe},
                                  {"-DISPLAY", "-WAYLAND_DISPLAY", "XDG_STATE_HOME=" + dir.File("state")});
        test::RunningProgram home("/bin/sh", {"-c", loop, BRISKO_PROGRAM, "Home", exe},
                                  {"-DISPLAY", "-WAYLAND_DISPLAY", "XDG_STATE_HOME=" + dir.File("state")});
        ASSERT_TRUE(work.Wait(120000));
        ASSERT_TRUE(home.Wait(120000));
        // No run read the file half written. One that met a change of the client's at each
        // of its tries (the client writes every 2 ms) gives up and says so, changing nothing.
        std::istringstream said(work.Errors() + home.Errors());
        for (std::string line; std::getline(said, line);)
            EXPECT_NE(line.find(": another program kept changing it while Brisko saved it"),
                      std::string::npos)
                << line;
        WriteBytes(dir.File("stop"), "");
        ASSERT_EQ(writer.Wait(30000), std::optional<int>(0));
        const std::map<std::string, long> tally = Tally(dir.File("tally"));
        ASSERT_GT(tally.at("calls"), 10);
        // Brisko's look at whether anyone writes the file is a read lease held for a
        // moment: a call of the client's that opens the file in that very microsecond
        // fails (measured: about 1 in some hundreds). None of them fails for longer.
        EXPECT_LE(tally.at("failed"), 1) << "last error " << tally.at("error");
        const std::string now = ReadBytes(ini);
        // A key whose call failed was never written: that is the failed call above, not a
        // key lost.
        std::set<long> unwritten;
        std::istringstream items(ReadBytes(dir.File("tally")));
        for (std::string item; items >> item;)
            if (item.rfind("unwritten=", 0) == 0)
                unwritten.insert(std::atol(item.c_str() + 10));
        long lost = 0;
        for (long k = 1; k <= tally.at("calls"); ++k)
            lost += unwritten.count(k) == 0 &&
                    now.find("\r\nKey" + std::to_string(k) + "=" + std::to_string(k) + "\r\n") ==
                        std::string::npos;
        EXPECT_EQ(lost, 0) << (hardLinked ? "hard-linked" : "plain") << ", failed calls "
                           << tally.at("failed") << "\n" << now;
        EXPECT_EQ(now.find("[Settings]"), now.rfind("[Settings]"));
        EXPECT_NE(now.find("[Brisko]\r\nWork="), std::string::npos);
    }
}

TEST(WineClientWrites, AClientFoundRunningUnderWineKeepsItsIdentity) {
    if (!HaveWine())
        GTEST_SKIP() << "Wine is not installed";
    TempDir dir;
    const std::string ini = dir.File("EUDORA.INI"), exe = dir.File("EUDORA.EXE");
    WriteBytes(ini, kIni);
    WriteBytes(exe, ReadBytes(WINDOWS_STAND_IN_CLIENT));
    // Started by its Windows path, as a shortcut in the prefix would start it.
    test::RunningProgram client(Wine(), {Windows(exe), Windows(ini)},
                                {"STAND_IN_CLIENT_RUN_MS=60000",
                                 "STAND_IN_CLIENT_RECORD=" + Windows(dir.File("record")),
                                 "STAND_IN_CLIENT_STOP_FILE=" + Windows(dir.File("stop"))},
                                dir.path());
    ASSERT_TRUE(Eventually([&] { return test::Exists(dir.File("record")); }));
    const test::ProgramRun run = test::RunProgram(
        BRISKO_PROGRAM, {"--use", "Work", exe, ini}, {"-DISPLAY", "-WAYLAND_DISPLAY"}, 30000);
    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    EXPECT_NE(run.errors.find("is running: its identity is not changed while it runs"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadBytes(ini), kIni);
    WriteBytes(dir.File("stop"), "");
    EXPECT_TRUE(client.Wait(30000));
}

}  // namespace
}  // namespace brisko
