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
        // A failure with no terminal to read it shows the window's error box.
        {BRISKO_ANSWERING_BOXES, {"--run", "Home", m.dir.File("none.exe")}, true},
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
    // --use, and the options that change the profiles, each in its turn.
    const struct {
        std::vector<std::string> args;
        std::string written;  // in the file once it has had its turn
    } cases[] = {
        {{"--use", "Work"}, "RealName=Ann\r\n"},
        {{"--rename", "Work", "Job"}, "\r\nJob={Ann}"},
        {{"--delete", "Work"}, "[Brisko]\r\nHome="},
        {{"--capture"}, "Profile 4={Ann}"},
    };
    for (const auto& c : cases) {
        MailFolder m;
        if (c.args[0] == "--capture")
            WriteBytes(m.ini,
                       "[Settings]\r\nRealName=Ann\r\n" + kIni.substr(kIni.find("[Brisko]")));
        auto holder = std::make_unique<TurnHolder>(m.ini);
        ASSERT_TRUE(holder->HasTheTurn());
        const std::string before = ReadBytes(m.ini);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {m.exe, m.ini});
        test::RunningProgram use(BRISKO_PROGRAM, args, kNoDisplay);
        const std::string waiting =
            "brisko: waiting for another Brisko to finish with " + m.ini + " ...\n";
        ASSERT_TRUE(Eventually([&] { return use.Errors() == waiting; })) << use.Errors();
        EXPECT_EQ(ReadBytes(m.ini), before);

        holder.reset();  // killed: its turn is free
        EXPECT_EQ(use.Wait(20000), std::optional<int>(0)) << use.Errors();
        EXPECT_EQ(use.Errors().substr(0, waiting.size()), waiting);
        EXPECT_NE(ReadBytes(m.ini).find(c.written), std::string::npos) << c.args[0];
    }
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

// The client keeps its settings in memory while it runs: found running (started by
// anyone, here not by Brisko), it keeps its identity, and --use, --run and a --delete of
// the profile in use (which would put another in its place) say why.
TEST(Headless, UseAndRunChangeNothingWhileTheClientRuns) {
    MailFolder m;
    const std::string record = m.dir.File("record");
    {
        test::RunningProgram client(m.exe, {m.ini},
                                    {"STAND_IN_CLIENT_HEADLESS=1", "STAND_IN_CLIENT_RECORD=" + record,
                                     "STAND_IN_CLIENT_STOP_FILE=" + m.dir.File("stop")});
        ASSERT_TRUE(Eventually([&] { return test::Exists(record); }));
        for (const auto& [action, profile] :
             {std::pair{"--use", "Work"}, {"--run", "Work"}, {"--delete", "Home"}}) {
            const test::ProgramRun run = Brisko({action, profile, m.exe, m.ini});
            EXPECT_EQ(run.exitStatus, 1) << action;
            EXPECT_EQ(run.errors, "brisko: the mail client " + m.exe +
                                      " is running: its identity is not changed while it runs, "
                                      "so nothing was changed; try again once it has ended\n")
                << action;
            EXPECT_EQ(ReadBytes(m.ini), kIni) << action;
        }
        // A profile not in use goes, as at any time: only Brisko's section changes.
        EXPECT_EQ(Brisko({"--delete", "Work", m.exe, m.ini}).exitStatus, 0);
        EXPECT_EQ(ReadBytes(m.ini).find("Work="), std::string::npos);
        EXPECT_EQ(ReadBytes(m.ini).substr(0, kIni.find("[Brisko]")),
                  kIni.substr(0, kIni.find("[Brisko]")));
        // Another link to the same program is another client.
        MailFolder other;
        EXPECT_EQ(Brisko({"--use", "Work", other.exe, other.ini}).exitStatus, 0);
        WriteBytes(m.dir.File("stop"), "");
        ASSERT_TRUE(client.Wait(10000));
    }
    const test::ProgramRun after = Brisko({"--use", "Caf\xC3\xA9", m.exe, m.ini});
    EXPECT_EQ(after.exitStatus, 0) << after.errors;
    EXPECT_NE(ReadBytes(m.ini).find("RealName=Cy\r\n"), std::string::npos);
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
        {{"--list", "--run", "Work"}, 2, "brisko: --list and --run cannot be given together"},
        {{"--version", "--list"}, 2, "brisko: --version and --list cannot be given together"},
        {{"--lst", m.exe}, 2, "brisko: unknown option --lst; did you mean --list?"},
        // Letter case, accents and typos: the profile meant is offered.
        {{"--use", "Cafe", m.exe},
         2,
         "brisko: no profile named \"Cafe\" in " + m.ini +
             " (did you mean \"Caf\xC3\xA9\"?); profiles: Work, Home, Caf\xC3\xA9"},
        {{"--run", "Hmoe", m.exe},
         2,
         "brisko: no profile named \"Hmoe\" in " + m.ini +
             " (did you mean \"Home\"?); profiles: Work, Home, Caf\xC3\xA9"},
        // A settings file as the only path stands where the client's program belongs.
        {{"--run", "Work", m.ini},
         2,
         "brisko: " + m.ini +
             " is a settings file, not the mail client's program: name the client's program "
             "(EUDORA.EXE) first, then the settings file, as in brisko EUDORA.EXE EUDORA.INI"},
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
    // The headers that tell a Windows program: MZ, and at 0x40 a 64-bit PE.
    std::string image =
        std::string("MZ") + std::string(62, '\0') + std::string("PE\0\0\x64\x86", 6);
    image[0x3C] = 0x40;
    WriteBytes(windowsExe, image);
    const test::ProgramRun noWine = Brisko({"--run", "Work", windowsExe, m.ini, m.dir.path()},
                                           {"WINE=" + m.dir.File("no-wine")});
    // No Wine is a client that cannot be had, as one not there (127); a WINE that names a
    // file that is no program, one that is there but cannot run (126). Either way the
    // identity is not written: a failed --run changes nothing.
    const std::string before = ReadBytes(m.ini);
    const struct {
        std::vector<std::string> environment;
        int status;
        std::string end;
    } wines[] = {
        {{"WINE=" + m.dir.File("no-wine")}, 127, ", was not found\n"},
        {{"WINE=/etc/passwd"}, 126, "WINE names, /etc/passwd, is not a program\n"},
        {{"-WINE", "PATH=" + m.dir.path()},
         127,
         "name its command in the WINE environment "
         "variable\n"},
    };
    for (const auto& w : wines) {
        const test::ProgramRun run =
            Brisko({"--run", "Home", windowsExe, m.ini, m.dir.path()}, w.environment);
        EXPECT_EQ(run.exitStatus, w.status) << run.errors;
        EXPECT_TRUE(run.errors.size() > w.end.size() &&
                    run.errors.compare(run.errors.size() - w.end.size(), w.end.size(), w.end) == 0)
            << run.errors;
        EXPECT_EQ(ReadBytes(m.ini), before);
    }
}

// --capture, --rename and --delete without a window, by the rules of the window's boxes.
TEST(Headless, ProfilesAreManagedByTheWindowsRules) {
    MailFolder m;
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errors;
        std::string section;  // the profile section afterwards
    } steps[] = {
        // The client is Home already: the capture updates it, under its own name.
        {{"--capture", "Other"},
         0,
         "brisko: profile \"Home\" holds the client's identity: updated it, under its own "
         "name\n",
         "Work={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\nCaf\xE9={Cy},{cy},{cy@"
         "z},"
         "{}\r\n"},
        {{"--rename", "work", "Job"},
         0,
         "",
         "Job={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\nCaf\xE9={Cy},{cy},{cy@"
         "z},"
         "{}\r\n"},
        {{"--rename", "Job", "CAF\xC3\x89"},
         2,
         "brisko: There is already a profile named \"Caf\xC3\xA9\"\n",
         ""},
        {{"--rename", "Job", "a=b"}, 2, "brisko: A profile name cannot hold \"=\"\n", ""},
        {{"--rename", "Job", "[x"}, 2, "brisko: A profile name cannot start with \"[\"\n", ""},
        {{"--rename", "Job", "\xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x98\x80"},
         2,
         "brisko: --rename NAME \"\xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x98\x80\" holds a character "
         "that the "
         "settings file cannot hold\n",
         ""},
        {{"--delete", "Jb"},
         2,
         "brisko: no profile named \"Jb\" in " + m.ini + " (did you mean \"Job\"?)\n",
         ""},
        // Not the client's identity: deleted, nothing else changes.
        {{"--delete", "Job"},
         0,
         "",
         "Home={Bo},{bo},{bo@y},{pw-b}\r\nCaf\xE9={Cy},{cy},{cy@z},{}\r\n"},
        // The client's: the next one takes its place.
        {{"--delete", "Home"},
         0,
         "brisko: profile \"Caf\xC3\xA9\" is now the client's identity, in the place of \"Home\"\n",
         "Caf\xE9={Cy},{cy},{cy@z},{}\r\n"},
        // The last one: the client keeps it.
        {{"--delete", "caf\xC3\xA9"},
         0,
         "brisko: profile \"Caf\xC3\xA9\" was the last one: the client keeps its identity, and the "
         "next start of Brisko stores it again\n",
         ""},
        {{"--capture", "B\xC3\xBCro"},
         0,
         "brisko: the client's identity is stored as profile \"B\xC3\xBCro\"\n",
         "B\xFCro={Cy},{cy},{cy@z},{}\r\n"},
    };
    for (const auto& step : steps) {
        const std::string before = ReadBytes(m.ini);
        std::vector<std::string> args = step.args;
        args.push_back(m.exe);
        const test::ProgramRun run = Brisko(args);
        EXPECT_EQ(run.exitStatus, step.status) << args[0] << " " << args[1];
        EXPECT_EQ(run.errors, step.errors);
        EXPECT_EQ(run.output, "");
        const std::string after = ReadBytes(m.ini);
        if (step.status != 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        const std::size_t section = after.find("[Brisko]\r\n");
        EXPECT_EQ(section == std::string::npos ? "" : after.substr(section + 10), step.section)
            << args[1];
    }
    // The identity that the deletes left: Café's, which took Home's place.
    EXPECT_NE(ReadBytes(m.ini).find("RealName=Cy\r\nPOPAccount=cy\r\nReturnAddress=cy@z\r\n"
                                    "SavePasswordText=\r\nCheckMail=5\r\n"),
              std::string::npos);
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

// The README's desktop shortcut, as a launcher runs it: standard error goes nowhere that
// anyone reads, so a failed --run or --use shows its error in the window's box as well
// (the test build's boxes record themselves), with the exit status unchanged. At a
// terminal, and after a success, no box and no window toolkit.
TEST(Headless, AShortcutThatFailsSaysSoInTheErrorBox) {
    MailFolder m;
    std::string readme = ReadBytes(BRISKO_SOURCE_DIR "/README.md");
    const std::size_t entry = readme.find("    [Desktop Entry]\n");
    ASSERT_NE(entry, std::string::npos);
    std::string desktop;
    for (std::size_t at = entry; readme.compare(at, 4, "    ") == 0;) {
        const std::size_t end = readme.find('\n', at);
        desktop += readme.substr(at + 4, end + 1 - at - 4);
        at = end + 1;
    }
    const std::string execKey = "\nExec=";
    const std::size_t execAt = desktop.find(execKey);
    ASSERT_NE(execAt, std::string::npos);
    const std::string exec = desktop.substr(
        execAt + execKey.size(), desktop.find('\n', execAt + 1) - execAt - execKey.size());
    ASSERT_EQ(exec.substr(0, 17), "brisko --run Work") << exec;
    // The entry as it stands is a valid one.
    const std::string file = m.dir.File("eudora-work.desktop");
    WriteBytes(file, desktop);
    EXPECT_EQ(test::RunProgram("/usr/bin/desktop-file-validate", {file}, {}, 30000).exitStatus, 0);

    // Its command on this mail folder, whose profiles have no Work.
    std::string ini = kIni;
    ini.replace(ini.find("Work="), 5, "Job=");
    WriteBytes(m.ini, ini);
    const std::string log = m.dir.File("boxes");
    const std::vector<std::string> display = {"QT_QPA_PLATFORM=offscreen",
                                              "BRISKO_TEST_MESSAGE_LOG=" + log, "LD_DEBUG=libs"};
    const std::vector<std::string> args = {"--run", "Work", m.exe};
    const test::ProgramRun failed = test::RunProgram(BRISKO_ANSWERING_BOXES, args, display, 30000);
    EXPECT_EQ(failed.exitStatus, 2);
    const std::string said =
        "no profile named \"Work\" in " + m.ini + "; profiles: Job, Home, Caf\xC3\xA9";
    EXPECT_NE(failed.errors.find("brisko: " + said + "\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(log), "Zoravi Dodazov Azarid\tcritical\tOK\t" + said + ".\n");
    EXPECT_EQ(ReadBytes(m.ini), ini);
    ::unlink(log.c_str());

    // At a terminal the line there is enough.
    const test::ProgramRun atTerminal = test::RunProgram(
        "/usr/bin/script",
        {"-qec", std::string(BRISKO_ANSWERING_BOXES) + " --use Work " + m.exe, "/dev/null"},
        display, 30000);
    EXPECT_EQ(atTerminal.exitStatus, 2);
    EXPECT_NE(atTerminal.output.find("brisko: " + said), std::string::npos);
    EXPECT_FALSE(test::Exists(log));
    // No display: nothing to show it on.
    EXPECT_EQ(Brisko({"--use", "Work", m.exe}).exitStatus, 2);

    // A success loads nothing of the window.
    const test::ProgramRun good =
        test::RunProgram(BRISKO_ANSWERING_BOXES, {"--use", "Home", m.exe}, display, 30000);
    EXPECT_EQ(good.exitStatus, 0);
    EXPECT_EQ(good.errors.find("libQt6"), std::string::npos);
    EXPECT_FALSE(test::Exists(log));
}

}  // namespace
}  // namespace brisko
