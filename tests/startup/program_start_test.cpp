// Runs the program with paths that are missing, the way a user would start it: a build of
// the real program whose message boxes answer themselves, and the real one without a
// display.
#include <gtest/gtest.h>

#include <sstream>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each message box as the test build of the program records it: caption, icon, buttons,
// text.
std::string Box(const std::string& text) {
    return "Zoravi Dodazov Azarid\tnone\tOK\t" + text;
}

TEST(ProgramStart, ReportsEveryMissingPathThenEndsWithoutItsWindow) {
    TempDir dir;
    const std::string log = dir.File("messages.log");
    const std::string exe = dir.File("EUDORA.EXE");
    const std::string ini = dir.File("EUDORA.INI");
    const std::string mail = dir.File("no mail here");

    const test::ProgramRun run =
        test::RunProgram(BRISKO_ANSWERING_BOXES, {exe, ini, mail},
                         {"QT_QPA_PLATFORM=offscreen", "BRISKO_TEST_MESSAGE_LOG=" + log}, 20000);

    ASSERT_TRUE(run.finished) << "the program kept running: it showed its window";
    EXPECT_EQ(run.exitStatus, 1);  // a failed start, for scripts as for the manual
    EXPECT_EQ(Lines(test::ReadBytes(log)),
              (std::vector<std::string>{Box("Cannot find .EXE file :" + exe),
                                        Box("Cannot find .INI file :" + ini),
                                        Box("Cannot find mail directory :" + mail + "/")}));
    // A failed start creates nothing: the folder holds only the test's own log.
    EXPECT_EQ(test::FolderEntries(dir.path()), (std::vector<std::string>{"messages.log"}));
}

TEST(ProgramStart, OneMissingFileIsReportedAlone) {
    TempDir dir;
    const std::string log = dir.File("messages.log");
    test::WriteBytes(dir.File("EUDORA.EXE"), "");

    // Given in full: the settings file is not looked for elsewhere (the program alone
    // would have the window ask for it).
    const test::ProgramRun run = test::RunProgram(
        BRISKO_ANSWERING_BOXES, {dir.File("EUDORA.EXE"), dir.File("EUDORA.INI")},
        {"QT_QPA_PLATFORM=offscreen", "BRISKO_TEST_MESSAGE_LOG=" + log}, 20000);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(Lines(test::ReadBytes(log)),
              (std::vector<std::string>{Box("Cannot find .INI file :" + dir.File("EUDORA.INI"))}));
    EXPECT_FALSE(test::Exists(dir.File("EUDORA.INI")));
}

TEST(ProgramStart, WithoutADisplaySaysSoInsteadOfCrashing) {
    const test::ProgramRun run = test::RunProgram(
        "/usr/bin/env",
        {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", BRISKO_PROGRAM}, {},
        20000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
}  // namespace brisko
