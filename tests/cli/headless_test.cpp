// The command line without a window, with the real program and no display at all: the
// options, what --list shows, what --use writes, --run with the stand-in client, the
// errors and their exit statuses, and Brisko's own folder when it is started by a link.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/client_record.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kIni =
    "; the client's\r\n[Settings]\r\nRealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\n"
    "SavePasswordText=pw-b\r\nCheckMail=5\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\n"
    "Home={Bo},{bo},{bo@y},{pw-b}\r\nCaf\xE9={Cy},{cy},{cy@z},{}\r\n";

// No display of any kind: the work without a window needs none.
const std::vector<std::string> kNoDisplay = {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"};

struct MailFolder {
    TempDir dir;
    std::string exe = dir.File("EUDORA.EXE"), ini = dir.File("EUDORA.INI");
    MailFolder() {
        ::symlink(STAND_IN_CLIENT, exe.c_str());
        WriteBytes(ini, kIni);
    }
};

test::ProgramRun Brisko(const std::vector<std::string>& args,
                        std::vector<std::string> environment = {},
                        const std::string& directory = "") {
    environment.insert(environment.end(), kNoDisplay.begin(), kNoDisplay.end());
    return test::RunProgram(BRISKO_PROGRAM, args, environment, 30000, directory);
}

TEST(Headless, HelpAndVersionNeedNothing) {
    for (const char* help : {"--help", "-h"}) {
        const test::ProgramRun run = Brisko({help, "/no/such/EUDORA.EXE"});
        EXPECT_EQ(run.exitStatus, 0) << help;
        EXPECT_EQ(run.output.rfind("Usage: brisko [OPTION]... [EUDORA.EXE [EUDORA.INI [MAILDIR]]]", 0), 0u);
        EXPECT_NE(run.output.find("--run NAME"), std::string::npos);
        EXPECT_NE(run.output.find("[Brisko]"), std::string::npos);  // where profiles are kept
        EXPECT_EQ(run.errors, "");
    }
    const test::ProgramRun run = Brisko({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "brisko " BRISKO_VERSION "\n");
}

TEST(Headless, ListShowsEveryProfileAndMarksTheClientsWithoutWriting) {
    MailFolder m;
    const test::ProgramRun run = Brisko({"--list", m.exe});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output,
              "Work\tAnn\tann\tann@x\n*Home\tBo\tbo\tbo@y\nCaf\xC3\xA9\tCy\tcy\tcy@z\n");  // UTF-8
    EXPECT_EQ(run.output.find("pw-"), std::string::npos);  // never the password
    EXPECT_EQ(ReadBytes(m.ini), kIni);
    EXPECT_EQ(test::FolderEntries(m.dir.path()), (std::vector<std::string>{"EUDORA.EXE", "EUDORA.INI"}));

    // A folder alone is no executable.
    const test::ProgramRun folder = Brisko({"--list", m.dir.path()});
    EXPECT_EQ(folder.exitStatus, 1);
    EXPECT_EQ(folder.errors.substr(0, folder.errors.find('\n')),
              "brisko: Cannot find .EXE file :" + m.dir.path());
}

// Without paths, and no client in Brisko's own folder: the paths of the last good start,
// which --use and --run keep and --list does not; never a question.
TEST(Headless, WithoutPathsTheLastGoodStartsPathsAreUsed) {
    MailFolder m, other;
    TempDir config;
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path()};
    const test::ProgramRun none = Brisko({"--list"}, env);
    char real[4096];
    ASSERT_TRUE(::realpath(BRISKO_PROGRAM, real));
    const std::string own = std::string(real).substr(0, std::string(real).rfind('/'));
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.errors, "brisko: Cannot find .EXE file :" + own + "/EUDORA.EXE\n" +
                               "brisko: Cannot find .INI file :" + own + "/EUDORA.INI\n");

    EXPECT_EQ(Brisko({"--list", other.exe}, env).exitStatus, 0);
    EXPECT_EQ(test::FolderEntries(config.path()), std::vector<std::string>{});
    EXPECT_EQ(Brisko({"--use", "Work", m.exe}, env).exitStatus, 0);
    const test::ProgramRun list = Brisko({"--list"}, env);
    EXPECT_EQ(list.exitStatus, 0) << list.errors;
    EXPECT_EQ(list.output, Brisko({"--list", m.exe}, env).output);  // with Work marked
    EXPECT_NE(list.output, Brisko({"--list", other.exe}, env).output);
    std::vector<std::string> client = env;
    client.insert(client.end(), {"STAND_IN_CLIENT_HEADLESS=1", "STAND_IN_CLIENT_RUN_MS=1",
                                 "STAND_IN_CLIENT_RECORD=" + m.dir.File("record")});
    EXPECT_EQ(Brisko({"--run", "Home"}, client).exitStatus, 0);
    auto fields = test::ReadClientRecord(m.dir.File("record"));
    EXPECT_EQ(fields["argv1"], m.ini);
    EXPECT_EQ(fields["RealName"], "Bo");
}

// A Windows client would be handed a settings file whose name it reads as another file's:
// refused with the name, nothing written, nothing started.
TEST(Headless, ANameAWindowsClientCannotTakeIsRefusedBeforeAnyWrite) {
    TempDir dir;
    std::string pe(0x40, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[0x3C] = 0x40;
    pe += std::string("PE\0\0\x64\x86", 6) + std::string(64, '\0');
    WriteBytes(dir.File("EUDORA.EXE"), pe);
    const std::string ini = dir.File("my \"work\".INI");
    WriteBytes(ini, kIni);
    for (const char* action : {"--use", "--run"}) {
        const test::ProgramRun run =
            Brisko({action, "Work", dir.File("EUDORA.EXE"), ini}, {"WINE=/bin/false"});
        EXPECT_EQ(run.exitStatus, 1) << action;
        EXPECT_EQ(run.errors, "brisko: The mail client is a Windows program and cannot be given " +
                                  ini + ": it holds \"\"\", which a Windows name cannot\n");
        EXPECT_EQ(ReadBytes(ini), kIni);
    }
}


TEST(Headless, UseWritesTheFourKeysOnlyAndNamesIgnoreLetterCase) {
    MailFolder m;
    const test::ProgramRun run = Brisko({"--use", "CAF\xC3\x89", m.exe, m.ini});  // "CAFÉ"
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output + run.errors, "");
    const std::string was =
        "RealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=pw-b\r\n";
    std::string expected = kIni;
    expected.replace(expected.find(was), was.size(),
                     "RealName=Cy\r\nPOPAccount=cy\r\nReturnAddress=cy@z\r\nSavePasswordText=\r\n");
    EXPECT_EQ(ReadBytes(m.ini), expected);

    const test::ProgramRun unknown = Brisko({"--use=Nobody", m.exe});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.errors, "brisko: no profile named \"Nobody\" in " + m.ini +
                                  "; profiles: Work, Home, Caf\xC3\xA9\n");
    EXPECT_EQ(ReadBytes(m.ini), expected);
}

TEST(Headless, RunAppliesStartsTheClientAndEndsWithItsStatus) {
    MailFolder m;
    const std::string record = m.dir.File("record");
    // Started from another folder, with the settings file named relative to it.
    const test::ProgramRun run = Brisko(
        {"--run", "work", m.exe, m.ini.substr(1), m.dir.path()},
        {"STAND_IN_CLIENT_HEADLESS=1", "STAND_IN_CLIENT_RUN_MS=1", "STAND_IN_CLIENT_EXIT_CODE=5",
         "STAND_IN_CLIENT_RECORD=" + record},
        "/");
    EXPECT_EQ(run.exitStatus, 5) << run.errors;
    auto fields = test::ReadClientRecord(record);
    EXPECT_EQ(fields["argv1"], m.ini);  // absolute: the file Brisko wrote
    EXPECT_EQ(fields["cwd"], m.dir.path());
    EXPECT_EQ(fields["RealName"], "Ann");  // applied before the start
}

TEST(Headless, WhatItCannotFollowIsSaidInOneLineWithItsStatus) {
    MailFolder m;
    const struct {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    } cases[] = {
        {{"--bogus"}, 2, "brisko: unknown option --bogus"},
        {{"-style", "fusion", m.exe}, 2, "brisko: unknown option -style"},  // Qt's takes nothing
        {{"--use"}, 2, "brisko: --use needs the NAME of a profile"},
        {{"--list", "--run", "Work"}, 2, "brisko: only one of --list, --use and --run at a time"},
        {{"--list", m.dir.File("none.exe")}, 1,
         "brisko: Cannot find .EXE file :" + m.dir.File("none.exe")},
        {{"--use", "Work", m.exe, m.dir.File("none.ini")}, 1,
         "brisko: Cannot find .INI file :" + m.dir.File("none.ini")},
    };
    for (const auto& c : cases) {
        const test::ProgramRun run = Brisko(c.args);
        EXPECT_EQ(run.exitStatus, c.status) << c.firstLine;
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), c.firstLine);
        EXPECT_EQ(run.output, "");
    }
    EXPECT_EQ(ReadBytes(m.ini), kIni);
}

TEST(Headless, AfterTwoDashesAPathMayStartWithADash) {
    MailFolder m;
    ::mkdir(m.dir.File("-mail").c_str(), 0755);
    ::symlink(STAND_IN_CLIENT, m.dir.File("-mail/EUDORA.EXE").c_str());
    WriteBytes(m.dir.File("-mail/EUDORA.INI"), kIni);
    EXPECT_EQ(Brisko({"--list", "--", "-mail/EUDORA.EXE"}, {}, m.dir.path()).exitStatus, 0);
    EXPECT_EQ(Brisko({"--list", "-mail/EUDORA.EXE"}, {}, m.dir.path()).exitStatus, 2);
}

TEST(Headless, StartedByALinkItsOwnFolderIsTheLinks) {
    MailFolder m;
    ASSERT_EQ(::symlink(BRISKO_PROGRAM, m.dir.File("brisko").c_str()), 0);
    const test::ProgramRun byPath = test::RunProgram(m.dir.File("brisko"), {"--list"}, kNoDisplay, 30000);
    EXPECT_EQ(byPath.exitStatus, 0) << byPath.errors;
    EXPECT_NE(byPath.output.find("*Home"), std::string::npos);

    // By name from the PATH: the folder of the program that ran, not of the link.
    TempDir config;  // and no good start remembered
    std::vector<std::string> env = kNoDisplay;
    env.push_back("XDG_CONFIG_HOME=" + config.path());
    const test::ProgramRun byName =
        test::RunProgram("/usr/bin/env", {"PATH=" + m.dir.path(), "brisko", "--list"}, env, 30000);
    char real[4096];
    ASSERT_TRUE(::realpath(BRISKO_PROGRAM, real));
    const std::string folder = std::string(real).substr(0, std::string(real).rfind('/'));
    EXPECT_EQ(byName.exitStatus, 1);
    EXPECT_EQ(byName.errors.substr(0, byName.errors.find('\n')),
              "brisko: Cannot find .EXE file :" + folder + "/EUDORA.EXE");
}

}  // namespace
}  // namespace brisko
