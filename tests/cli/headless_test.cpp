// The command line without a window, with the real program and no display at all: the
// options, what --list shows, what --use writes, --run with the stand-in client, the
// errors and their exit statuses, and Brisko's own folder when it is started by a link.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <chrono>

#include "support/child_process.h"
#include "support/client_record.h"
#include "support/temp_dir.h"
#include "support/turn_holder.h"

namespace brisko {
namespace {

using test::Eventually;
using test::ReadBytes;
using test::TempDir;
using test::TurnHolder;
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

// Every line of a text within 80 columns (all of it is ASCII).
bool FitsEightyColumns(const std::string& text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end - start > 80)
            return false;
    return true;
}

TEST(Headless, HelpAndVersionNeedNothing) {
    for (const char* help : {"--help", "-h"}) {
        const test::ProgramRun run = Brisko({help, "/no/such/EUDORA.EXE"});
        EXPECT_EQ(run.exitStatus, 0) << help;
        EXPECT_EQ(
            run.output.rfind("Usage: brisko [OPTION]... [EUDORA.EXE [EUDORA.INI [MAILDIR]]]", 0),
            0u);
        EXPECT_NE(run.output.find("--run NAME"), std::string::npos);
        EXPECT_NE(run.output.find("[Brisko]"), std::string::npos);  // where profiles are kept
        EXPECT_TRUE(FitsEightyColumns(run.output)) << run.output;
        for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  126 ", "\n  127 "})
            EXPECT_NE(run.output.find(status), std::string::npos) << "status" << status;
        EXPECT_EQ(run.errors, "");
    }
    const test::ProgramRun run = Brisko({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "brisko " BRISKO_VERSION);
    EXPECT_NE(run.output.find("\nLicense: MIT "), std::string::npos);
    EXPECT_TRUE(FitsEightyColumns(run.output));
}

// As coreutils' close_stdout: output that did not reach its file is a failure.
TEST(Headless, OutputThatCannotBeWrittenEndsWithOne) {
    MailFolder m;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list", m.exe}, {"--help"}, {"--version"}}) {
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" > /dev/full", BRISKO_PROGRAM};
        shell.insert(shell.end(), args.begin(), args.end());
        const test::ProgramRun run = test::RunProgram("/bin/sh", shell, kNoDisplay, 30000);
        EXPECT_EQ(run.exitStatus, 1) << args[0];
        EXPECT_EQ(run.errors, "brisko: write error: No space left on device\n") << args[0];
    }
}

// The command line's work is plain C++: it must not pay for loading the window's toolkit.
// The window's start (which ends at once here, its paths missing) shows that the check
// sees Qt when it is loaded.
TEST(Headless, TheCommandLineLoadsNoQt) {
    MailFolder m;
    const std::vector<std::string> traced = {"LD_DEBUG=libs", "QT_QPA_PLATFORM=offscreen",
                                             "BRISKO_TEST_MESSAGE_LOG=" + m.dir.File("log")};
    const struct {
        std::string program;
        std::vector<std::string> args;
        bool loadsQt;
    } cases[] = {
        {BRISKO_PROGRAM, {"--version"}, false},
        {BRISKO_PROGRAM, {"--help"}, false},
        {BRISKO_PROGRAM, {"--list", m.exe}, false},
        {BRISKO_PROGRAM, {"--use", "Work", m.exe}, false},
        {BRISKO_PROGRAM, {"--run", "Home", m.dir.File("none.exe")}, false},
        {BRISKO_ANSWERING_BOXES, {m.dir.File("none.exe")}, true},
    };
    for (const auto& c : cases) {
        const test::ProgramRun run = test::RunProgram(c.program, c.args, traced, 30000);
        ASSERT_TRUE(run.finished) << c.args[0];
        EXPECT_EQ(run.errors.find("libQt6") != std::string::npos, c.loadsQt) << c.args[0];
    }
}

TEST(Headless, ListMarksTheProfileTheWindowWouldSelectWithoutWriting) {
    MailFolder m;
    // The client has changed its password since: the window still selects Home.
    std::string ini = kIni;
    ini.replace(ini.find("SavePasswordText=pw-b"), 21, "SavePasswordText=new");
    WriteBytes(m.ini, ini);
    const test::ProgramRun run = Brisko({"--list", m.exe});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(
        run.output,
        "  Work\tAnn\tann\tann@x\n* Home\tBo\tbo\tbo@y\n  Caf\xC3\xA9\tCy\tcy\tcy@z\n");  // UTF-8
    EXPECT_EQ(run.output.find("pw-"), std::string::npos);  // never the password
    EXPECT_EQ(ReadBytes(m.ini), ini);
    EXPECT_EQ(test::FolderEntries(m.dir.path()),
              (std::vector<std::string>{"EUDORA.EXE", "EUDORA.INI"}));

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
    // With no paths and none remembered, a run is a start without paths, not a lost client.
    const test::ProgramRun noRun = Brisko({"--run", "Work"}, env);
    EXPECT_EQ(noRun.exitStatus, 1);
    EXPECT_EQ(noRun.errors, none.errors);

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

// Today's install in a prefix: the program in Program Files (x86), its settings in the
// user's data folder, which --paths names, --use switches and --run hands to the client.
// A start without paths that takes a remembered file says which, on a terminal only.
TEST(Headless, WithoutSettingsBesideTheClientItsDataFolderIsUsedAndSaid) {
    TempDir dir;
    TempDir config;
    const std::string program = dir.File("p/drive_c/Program Files (x86)/Qualcomm/Eudora");
    const std::string data = dir.File("p/drive_c/users/ann/AppData/Roaming/Qualcomm/Eudora");
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(data);
    WriteBytes(dir.File("p/system.reg"), "");
    const std::string exe = program + "/Eudora.exe", ini = data + "/Eudora.ini";
    ::symlink(STAND_IN_CLIENT, exe.c_str());
    WriteBytes(ini, kIni);
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path(), "EUDORA="};

    const test::ProgramRun paths = Brisko({"--paths", exe}, env);
    EXPECT_EQ(paths.exitStatus, 0) << paths.errors;
    EXPECT_EQ(paths.output, "executable\t" + exe + "\tgiven\nsettings\t" + ini +
                                "\tfound in a data folder\nmail\t" + data +
                                "/\tfound in a data folder\n");
    EXPECT_EQ(ReadBytes(ini), kIni);  // --paths changes nothing
    EXPECT_EQ(test::FolderEntries(config.path()), std::vector<std::string>{});

    const test::ProgramRun use = Brisko({"--use", "Work", exe}, env);
    EXPECT_EQ(use.exitStatus, 0) << use.errors;
    EXPECT_EQ(use.errors, "");
    EXPECT_NE(ReadBytes(ini).find("RealName=Ann\r\n"), std::string::npos);

    // Remembered: said on a terminal, not into a pipe.
    EXPECT_EQ(Brisko({"--list"}, env).errors, "");
    const test::ProgramRun terminal = test::RunProgram(
        "/usr/bin/script",
        {"-qec", std::string("'") + BRISKO_PROGRAM + "' --list >/dev/null", "/dev/null"},
        {"XDG_CONFIG_HOME=" + config.path()}, 30000);
    EXPECT_EQ(terminal.exitStatus, 0);
    EXPECT_EQ(terminal.output, "brisko: using " + ini + " (remembered)\r\n");
    const test::ProgramRun remembered = Brisko({"--paths"}, env);
    EXPECT_EQ(remembered.output.substr(0, remembered.output.find('\n')),
              "executable\t" + exe + "\tremembered");

    std::vector<std::string> client = env;
    client.insert(client.end(), {"STAND_IN_CLIENT_HEADLESS=1", "STAND_IN_CLIENT_RUN_MS=1",
                                 "STAND_IN_CLIENT_RECORD=" + dir.File("record")});
    EXPECT_EQ(Brisko({"--run", "Home", exe}, client).exitStatus, 0);
    EXPECT_EQ(test::ReadClientRecord(dir.File("record"))["argv1"], ini);

    // Found nowhere: one message that says where it looked.
    std::filesystem::remove(ini);
    const test::ProgramRun none = Brisko({"--list", exe}, env);
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.errors, "brisko: Cannot find .INI file :" + program +
                               "/EUDORA.INI; also looked in " + data + "\n");
    EXPECT_EQ(Brisko({"--paths", exe}, env).exitStatus, 1);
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

// What the file holds reaches the terminal with its control characters escaped, as ls
// escapes them: no tab splits a column, no escape sequence drives the terminal.
TEST(Headless, ListEscapesControlCharacters) {
    MailFolder m;
    WriteBytes(m.ini,
               "[Settings]\r\nRealName=x\r\n[Brisko]\r\n"
               "Tab\there={A\x1B[31m},{back\\slash},{bell\a\x7F},{}\r\n"
               "*star={\x81\x9D\x80},{},{},{}\r\n");
    const test::ProgramRun run = Brisko({"--list", m.exe});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output,
              "  Tab\\there\tA\\033[31m\tback\\\\slash\tbell\\a\\177\n"
              "  *star\t\\201\\235\xE2\x82\xAC\t\t\n");  // undefined bytes escaped, € shown
}

// Long names and fields are shown a word at a time: what needs an escape or UTF-8 may lie
// anywhere in one, or straddle two.
TEST(Headless, ListShowsLongFieldsWholeWithEveryEscape) {
    MailFolder m;
    const std::string a(20, 'a'), b(10, 'b'), x(30, 'x'), z(16, 'z');
    WriteBytes(m.ini,
               "[Settings]\r\nRealName=x\r\n[Brisko]\r\n"
               "Long name with a tab\there and more text={Caf\xE9 " +
                   a + "\\" + b + "},{" + x + "\x01y},{\x80" + z + "\x7F},{}\r\n");
    const test::ProgramRun run = Brisko({"--list", m.exe});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "  Long name with a tab\\there and more text\tCaf\xC3\xA9 " + a + "\\\\" +
                              b + "\t" + x + "\\001y\t\xE2\x82\xAC" + z + "\\177\n");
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

    // Overlong UTF-8 for "W" names nothing, however it would decode.
    const test::ProgramRun overlong = Brisko({"--use", "\xC1\x97ork", m.exe});
    EXPECT_EQ(overlong.exitStatus, 2);
    EXPECT_EQ(overlong.errors, "brisko: --use NAME \"\\301\\227ork\" is not UTF-8 text\n");

    const test::ProgramRun unknown = Brisko({"--use=Nobody", m.exe});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.errors, "brisko: no profile named \"Nobody\" in " + m.ini +
                                  "; profiles: Work, Home, Caf\xC3\xA9\n");
    EXPECT_EQ(ReadBytes(m.ini), expected);
}

// NAME names the profile the window would show under that name: a key without a value
// is none, and a repeat of an earlier name is the one loaded as "name (2)".
TEST(Headless, UseFindsTheProfileALoadWouldNameSo) {
    struct Case {
        const char* name;
        const char* realName;
    };
    for (const Case& c : {Case{"WORK", "Ann"}, Case{"work (2)", "Cy"}, Case{"Home", "Bo"}}) {
        MailFolder m;
        WriteBytes(m.ini,
                   "[Settings]\r\nRealName=Xy\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\n"
                   "Home=\r\nwork={Cy},{cy},{cy@z},{}\r\nHome={Bo},{bo},{bo@y},{}\r\n");
        const test::ProgramRun run = Brisko({"--use", c.name, m.exe, m.ini});
        EXPECT_EQ(run.exitStatus, 0) << c.name << ": " << run.errors;
        EXPECT_NE(ReadBytes(m.ini).find(std::string("RealName=") + c.realName + "\r\n"),
                  std::string::npos)
            << c.name;
    }
}

// A Brisko that waits for another one says so once, after about a second, and goes on as
// soon as the other one has finished.
TEST(Headless, AUseThatWaitsForAnotherBriskoSaysSoOnceAndThenApplies) {
    MailFolder m;
    auto holder = std::make_unique<TurnHolder>(m.ini);
    ASSERT_TRUE(holder->HasTheTurn());
    std::vector<std::string> environment = kNoDisplay;
    test::RunningProgram use(BRISKO_PROGRAM, {"--use", "Work", m.exe, m.ini}, environment);
    const std::string waiting =
        "brisko: waiting for another Brisko to finish with " + m.ini + " ...\n";
    ASSERT_TRUE(Eventually([&] { return use.Errors() == waiting; })) << use.Errors();
    EXPECT_EQ(ReadBytes(m.ini), kIni);

    holder.reset();  // killed: its turn is free
    EXPECT_EQ(use.Wait(20000), std::optional<int>(0)) << use.Errors();
    EXPECT_EQ(use.Errors(), waiting);
    EXPECT_NE(ReadBytes(m.ini).find("RealName=Ann\r\n"), std::string::npos);
}

// One that never finishes (stopped while it had its turn) holds the others up for a
// bounded time only: they end with a message, status 1, and the file as it was.
TEST(Headless, ABriskoThatNeverFinishesIsWaitedForThirtySecondsAtMost) {
    MailFolder m;
    TurnHolder holder(m.ini);
    ASSERT_TRUE(holder.HasTheTurn());
    ASSERT_EQ(::kill(static_cast<pid_t>(holder.program.pid()), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramRun run = [&] {
        std::vector<std::string> environment = kNoDisplay;
        return test::RunProgram(BRISKO_PROGRAM, {"--use", "Work", m.exe, m.ini}, environment,
                                60000);
    }();
    ASSERT_TRUE(run.finished);
    // Thirty seconds, and not many more: the message alone would read the same after sixty.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(30));
    EXPECT_LT(waited, std::chrono::seconds(40));
    // Should the holder have ended meanwhile (killed from outside), the test shows nothing.
    ASSERT_EQ(holder.program.Wait(0), std::nullopt) << "the stopped Brisko ended";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "brisko: waiting for another Brisko to finish with " + m.ini +
                              " ...\nbrisko: Unable to use " + m.ini +
                              ": another Brisko has been working on it for 30 seconds without "
                              "finishing, so nothing was changed\n");
    EXPECT_EQ(ReadBytes(m.ini), kIni);
    EXPECT_EQ(test::FolderEntries(m.dir.path()),
              (std::vector<std::string>{"EUDORA.EXE", "EUDORA.INI"}));
}

TEST(Headless, RunAppliesStartsTheClientAndEndsWithItsStatus) {
    MailFolder m;
    const std::string record = m.dir.File("record");
    // Started from another folder, with the settings file named relative to it.
    const test::ProgramRun run =
        Brisko({"--run", "work", m.exe, m.ini.substr(1), m.dir.path()},
               {"STAND_IN_CLIENT_HEADLESS=1", "STAND_IN_CLIENT_RUN_MS=1",
                "STAND_IN_CLIENT_EXIT_CODE=5", "STAND_IN_CLIENT_RECORD=" + record},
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
        // An empty NAME is no NAME: it does not let the next word take its place.
        {{"--use", "", m.dir.path()}, 2, "brisko: --use needs the NAME of a profile"},
        {{"--run", "", "Work", m.exe}, 2, "brisko: --run needs the NAME of a profile"},
        {{"--use", "Work\xC3", m.exe}, 2, "brisko: --use NAME \"Work\\303\" is not UTF-8 text"},
        {{"--use", "\xED\xA0\x80", m.exe},
         2,  // a surrogate
         "brisko: --use NAME \"\\355\\240\\200\" is not UTF-8 text"},
        {{"--use", "\xE0\x81\x81", m.exe},
         2,  // overlong, three bytes
         "brisko: --use NAME \"\\340\\201\\201\" is not UTF-8 text"},
        {{"--use", "No\x1B[2J", m.exe},
         2,
         "brisko: no profile named \"No\\033[2J\" in " + m.ini +
             "; profiles: Work, Home, Caf\xC3\xA9"},
        {{"--list", "--run", "Work"}, 2, "brisko: only one of --list, --use and --run at a time"},
        {{"--list", m.dir.File("none.exe")},
         1,
         "brisko: Cannot find .EXE file :" + m.dir.File("none.exe")},
        {{"--use", "Work", m.exe, m.dir.File("none.ini")},
         1,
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

// A client that cannot be started is told apart from one that ran and ended with 1 or 2,
// as env and timeout do it.
TEST(Headless, RunEndsWith127ForAMissingClientAnd126ForOneThatCannotRun) {
    MailFolder m;
    const std::string locked = m.dir.File("locked.exe");
    WriteBytes(locked, "#!/bin/sh\n");
    ::chmod(locked.c_str(), 0644);
    const std::string dangling = m.dir.File("gone.exe");
    ::symlink(m.dir.File("nowhere").c_str(), dangling.c_str());
    const struct {
        std::string exe;
        int status;
        std::string firstLine;
    } cases[] = {
        {m.dir.File("none.exe"), 127, "brisko: Cannot find .EXE file :" + m.dir.File("none.exe")},
        {dangling, 127, "brisko: Cannot find .EXE file :" + dangling},
        {locked, 126, "brisko: Cannot start " + locked + ": Permission denied"},
    };
    for (const auto& c : cases) {
        const test::ProgramRun run = Brisko({"--run", "Work", c.exe, m.ini, m.dir.path()});
        EXPECT_EQ(run.exitStatus, c.status) << c.exe;
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), c.firstLine);
    }
    // A Wine command that is not there: the client is there, what runs it is not.
    const std::string windowsExe = m.dir.File("WIN.EXE");
    WriteBytes(windowsExe, std::string("MZ") + std::string(62, '\0'));
    const test::ProgramRun noWine = Brisko({"--run", "Work", windowsExe, m.ini, m.dir.path()},
                                           {"WINE=" + m.dir.File("no-wine")});
    EXPECT_TRUE(noWine.exitStatus == 127 || noWine.exitStatus == 126) << noWine.errors;
}

TEST(Headless, AnEmptyWordBeforeThePathsStillCountsForNothing) {
    MailFolder m;
    EXPECT_EQ(Brisko({"", "--list", "", m.exe}).exitStatus, 0);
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
    const test::ProgramRun byPath =
        test::RunProgram(m.dir.File("brisko"), {"--list"}, kNoDisplay, 30000);
    EXPECT_EQ(byPath.exitStatus, 0) << byPath.errors;
    EXPECT_NE(byPath.output.find("* Home"), std::string::npos);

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
