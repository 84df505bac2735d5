// The settings file service on Windows (run under Wine here): the atomic replace and what
// it keeps, and the failures with their steps, as the POSIX tests have them where Windows
// has the same.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Runs settings saves through IniFile against real files in a fresh TempDir and judges them by
// what is left on disk. Each test sets up a folder, calls PutValue, then compares the folder's
// entries, so a temporary file left by a save shows up as an extra name. Refused saves must also
// leave the old bytes, and their exception carries the step and errno that WriteError hands back
// for checking. Handles opened with no sharing stand in for other programs, so when they are
// closed matters to the result.
const std::string kIni = "[Settings]\r\nRealName=Ann\r\n\r\n[Brisko]\r\nA=x\r\n";

DWORD Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

// The error a write ends in; a write that succeeds fails the test.
IniWriteError WriteError(IniFile& ini) {
    try {
        ini.PutValue("Settings", "RealName", "Bob");
    } catch (const IniWriteError& e) {
        return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned; its empty error then goes on to the caller's checks.
    ADD_FAILURE() << "no error";
    return IniWriteError("", {});
}

TEST(WindowsFileStore, ReplacesTheFileWholeAndKeepsItsAttributes) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kIni);
    // A newly made file would not be hidden by itself, so finding the flag after the save shows it
    // was carried over from the old file.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    IniFile(path).PutValue("Settings", "RealName", "Bob");
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nRealName=Bob\r\n\r\n[Brisko]\r\nA=x\r\n");
    EXPECT_TRUE(Attributes(path) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});

    // With no file there yet, the save creates one holding just the section and its key, with CRLF
    // line ends.
    IniFile(dir.File("NEW.INI")).PutValue("Settings", "RealName", "Cy");
    EXPECT_EQ(ReadBytes(dir.File("NEW.INI")), "[Settings]\r\nRealName=Cy\r\n");
}

TEST(WindowsFileStore, EveryFailedWriteReportsThePathAndChangesNothing) {
    struct Row {
        const char* what;
        std::function<std::string(TempDir&)> prepare;
        FileFailure::Step step;
        // An errno value, not a GetLastError code: the expected message is built from it with
        // strerror.
        int error;
    };
    const std::vector<Row> rows = {
        {"read-only file",
         [](TempDir& d) {
             WriteBytes(d.File("e.ini"), kIni);
             SetFileAttributesA(d.File("e.ini").c_str(), FILE_ATTRIBUTE_READONLY);
             return d.File("e.ini");
         },
         FileFailure::Step::NotWritable, EACCES},
        {"missing folder", [](TempDir& d) { return d.File("no such folder/e.ini"); },
         FileFailure::Step::CreateTemporary, ENOENT},
        {"a folder where the file should be",
         [](TempDir& d) {
             CreateDirectoryA(d.File("e.ini").c_str(), nullptr);
             return d.File("e.ini");
         },
         FileFailure::Step::NotWritable, EISDIR},
    };
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = row.prepare(dir);
        // Taken after prepare and before the write, so that only what the failed write did could
        // make a difference.
        const std::vector<std::string> entries = test::FolderEntries(dir.path());
        const std::string bytes = ReadBytes(path);
        IniFile ini(path);
        const IniWriteError e = WriteError(ini);
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + path + ": " + std::strerror(row.error))
            << row.what;
        EXPECT_EQ(e.failure().step, row.step) << row.what;
        EXPECT_EQ(e.failure().error, row.error) << row.what;
        EXPECT_EQ(ReadBytes(path), bytes) << row.what;
        EXPECT_EQ(test::FolderEntries(dir.path()), entries) << row.what;
        // Windows refuses to delete a read-only file, so the attribute is cleared before the
        // folder is cleaned up.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(WindowsFileStore, AFileThatCannotBeReadIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kIni);
    // Another program holds it, sharing it with nobody.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    IniFile ini(path);
    // A read falls back to the default, but a write must throw: a file built from that empty view
    // would lose [Brisko] and its key.
    EXPECT_EQ(ini.GetValue("Settings", "RealName", "none"), "none");
    EXPECT_THAT(
        [&] { ini.PutValue("Settings", "RealName", "Bob"); },
        testing::ThrowsMessage<IniReadError>(testing::StartsWith("Unable to read " + path)));
    // Closed before ReadBytes, whose own open the unshared handle would refuse.
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), kIni);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});
}

TEST(WindowsFileStore, KilledSavesLeaveNothingBehindButALiveSaveKeepsItsFile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kIni);
    WriteBytes(dir.File(".EUDORA.INI.brisko-a1b2c3"), "left by a killed save");
    WriteBytes(dir.File(".EUDORA.INI.brisko-live00"), "");
    // Share mode 0 keeps others from opening or deleting this file while the handle is open, which
    // sets it apart from the a1b2c3 one.
    HANDLE live = CreateFileA(dir.File(".EUDORA.INI.brisko-live00").c_str(), GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    IniFile(path).PutValue("Settings", "RealName", "Bob");
    // Closed only after the save; earlier, this file would be as free to delete as the abandoned
    // one.
    CloseHandle(live);
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (std::vector<std::string>{".EUDORA.INI.brisko-live00", "EUDORA.INI"}));
}

}  // namespace
}  // namespace brisko
