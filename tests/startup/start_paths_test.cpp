/*
 * Checks how the start-up paths follow from the program's own path and its arguments, and how
 * paths that do not exist are reported. Two tables, one for each path flavour, go through a shared
 * helper that compares paths as text and needs no files. The last test makes real files in a
 * temporary folder, because the check looks at the disk.
 */
#include "startup/start_paths.h"

#include <gtest/gtest.h>

#include "startup/file_probe.h"
#include "startup/startup_checks.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

struct ResolveCase {
    std::string own;
    std::vector<std::string> args;
    StartPaths expected;  // mail directory with its closing separator
};

// The null last argument leaves out the look-up of names on disk, so the default names are
// expected in capitals, as EUDORA.EXE and EUDORA.INI.
void ExpectResolved(const std::vector<ResolveCase>& cases, PathFlavour flavour) {
    for (const auto& c : cases) {
        StartPaths p = ResolveStartPaths(c.own, c.args, flavour, nullptr);
        // The mail directory can come back without its closing separator, so it is closed here:
        // "E:\Mail" and "E:\Mail\" then share one expected value.
        p.mailDir = WithClosingSeparator(p.mailDir, flavour);
        const std::string what = c.args.empty() ? c.own : c.args[0];
        EXPECT_EQ(p.clientExePath, c.expected.clientExePath) << what;
        EXPECT_EQ(p.clientIniPath, c.expected.clientIniPath) << what;
        EXPECT_EQ(p.mailDir, c.expected.mailDir) << what;
    }
}

// The mail directory follows the executable, not the settings file: with F:\any\name.ini it stays
// D:\Mail\. At a drive's root the directory part keeps its separator and the join adds another,
// which gives C:\\EUDORA.EXE.
TEST(ResolveStartPaths, WindowsTable) {
    ExpectResolved(
        {
            {"C:\\Mail\\BRISKO.EXE",
             {},
             {"C:\\Mail\\EUDORA.EXE", "C:\\Mail\\EUDORA.INI", "C:\\Mail\\"}},
            {"C:\\BRISKO.EXE", {}, {"C:\\\\EUDORA.EXE", "C:\\\\EUDORA.INI", "C:\\"}},
            {"X",
             {"D:\\Mail\\EUDORA.EXE"},
             {"D:\\Mail\\EUDORA.EXE", "D:\\Mail\\EUDORA.INI", "D:\\Mail\\"}},
            {"X", {"D:EUDORA.EXE"}, {"D:EUDORA.EXE", "D:\\EUDORA.INI", "D:\\"}},
            {"X",
             {"D:\\Mail\\EUDORA.EXE", "F:\\any\\name.ini"},
             {"D:\\Mail\\EUDORA.EXE", "F:\\any\\name.ini", "D:\\Mail\\"}},
            {"X",
             {"D:\\a\\E.EXE", "D:\\b.ini", "E:\\Mail"},
             {"D:\\a\\E.EXE", "D:\\b.ini", "E:\\Mail\\"}},
            {"X",
             {"D:\\a\\E.EXE", "D:\\b.ini", "E:\\Mail\\", "ignored"},
             {"D:\\a\\E.EXE", "D:\\b.ini", "E:\\Mail\\"}},
            // No directory part: the current directory, not the drive's root.
            {"X", {"EUDORA.EXE"}, {"EUDORA.EXE", ".\\EUDORA.INI", ".\\"}},
            {"X", {"EUDORA.EXE", "my.ini"}, {"EUDORA.EXE", "my.ini", ".\\"}},
        },
        PathFlavour::Windows);
}

// For "/brisko" the directory is "/", so the joined names begin with two slashes, while the mail
// directory, already closed, stays "/".
TEST(ResolveStartPaths, PosixTable) {
    ExpectResolved(
        {
            {"/home/ann/mail/brisko",
             {},
             {"/home/ann/mail/EUDORA.EXE", "/home/ann/mail/EUDORA.INI", "/home/ann/mail/"}},
            {"/brisko", {}, {"//EUDORA.EXE", "//EUDORA.INI", "/"}},
            {"x", {"/mail/eudora"}, {"/mail/eudora", "/mail/EUDORA.INI", "/mail/"}},
            {"x",
             {"/mail/eudora", "/etc/elsewhere.ini"},
             {"/mail/eudora", "/etc/elsewhere.ini", "/mail/"}},
            {"x", {"/a/e", "/b.ini", "/mail"}, {"/a/e", "/b.ini", "/mail/"}},
            {"x", {"/a/e", "/b.ini", "/mail/", "ignored"}, {"/a/e", "/b.ini", "/mail/"}},
            {"x", {"eudora"}, {"eudora", "./EUDORA.INI", "./"}},
        },
        PathFlavour::Posix);
}

TEST(CheckStartPaths, ReportsEachMissingPathInOrder) {
    TempDir dir;
    test::WriteBytes(dir.File("EUDORA.EXE"), "");
    test::WriteBytes(dir.File("EUDORA.INI"), "");
    test::WriteBytes(dir.File("plainfile"), "");
    const std::string d = dir.path();
    struct Case {
        StartPaths paths;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {{d + "/EUDORA.EXE", d + "/EUDORA.INI", d}, {}},
        {{d + "/none.exe", d + "/none.ini", d},
         {"Cannot find .EXE file :" + d + "/none.exe",
          "Cannot find .INI file :" + d + "/none.ini"}},
        {{d, d + "/EUDORA.INI", d + "/nowhere"},  // a folder is not a file
         {"Cannot find .EXE file :" + d, "Cannot find mail directory :" + d + "/nowhere/"}},
        {{d + "/EUDORA.EXE", d, d + "/plainfile"},  // nor a file a folder
         {"Cannot find .INI file :" + d, "Cannot find mail directory :" + d + "/plainfile/"}},
    };
    // Each case is copied because the check changes the paths it is given.
    for (auto c : cases) {
        std::vector<std::string> messages;
        const bool good = CheckStartPaths(c.paths, PathFlavour::Posix,
                                          [&](const Message& m) { messages.push_back(m.Bytes()); });
        // Comparing the whole list also proves the order, and that one missing path does not stop
        // the later checks.
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(good, c.messages.empty());
        // The mail directory gets its closing separator even when a check fails.
        EXPECT_EQ(c.paths.mailDir.back(), '/');
    }
}

}  // namespace
}  // namespace brisko
