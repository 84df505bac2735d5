// The INI accessor over real files: what it reads, what it writes, and what it refuses.
#include "profiles/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "profiles/ini_errors.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kIni =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=\r\n\r\n[Brisko]\r\nA=x\r\nB=\r\n";

TEST(IniFile, ReadsValuesKeysAndPairs) {
    TempDir dir;
    WriteBytes(dir.File("e.ini"), kIni);
    const IniFile ini(dir.File("e.ini"));
    EXPECT_EQ(ini.GetValue("settings", "REALNAME", "dflt"), "Ann");
    EXPECT_EQ(ini.GetValue("Settings", "POPAccount", "dflt"), "");
    EXPECT_EQ(ini.GetValue("Settings", "Absent", "dflt"), "dflt");
    EXPECT_EQ(ini.GetValue("Absent", "RealName", "dflt"), "dflt");
    EXPECT_EQ(IniFile(dir.File("missing.ini")).GetValue("Settings", "RealName", "dflt"), "dflt");

    StringList keys;
    keys.AddLine("left over");
    ini.ListKeys("Brisko", keys);
    ASSERT_EQ(keys.LineCount(), 2);
    EXPECT_EQ(keys.LineAt(0), "A");
    ini.ListKeys("Absent", keys);
    EXPECT_EQ(keys.LineCount(), 0);

    // B's empty value adds no line; a line already there is replaced where it stands.
    StringList pairs;
    pairs.AddLine("a=old");
    pairs.AddLine("z=kept");
    ini.ListPairs("Brisko", pairs);
    ASSERT_EQ(pairs.LineCount(), 2);
    EXPECT_EQ(pairs.LineAt(0), "A=x");
    EXPECT_EQ(pairs.LineAt(1), "z=kept");
}

TEST(IniFile, WritesOnlyWhatItIsAskedTo) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    IniFile ini(path);
    ini.PutValue("Settings", "ReturnAddress", "");
    EXPECT_EQ(ReadBytes(path),
              "[Settings]\r\nRealName=Ann\r\nPOPAccount=\r\nReturnAddress=\r\n\r\n[Brisko]\r\nA="
              "x\r\nB=\r\n");
    ini.DropSection("Brisko");
    ini.DropSection("Brisko");  // absent: succeeds, changes nothing
    EXPECT_EQ(ReadBytes(path),
              "[Settings]\r\nRealName=Ann\r\nPOPAccount=\r\nReturnAddress=\r\n\r\n");

    // Several changes, one write; a write that changes nothing leaves the file alone.
    // A time long past: a write of any kind would make it now.
    const auto past = std::filesystem::last_write_time(path) - std::chrono::hours(24);
    std::filesystem::last_write_time(path, past);
    ini.Change([](IniDocument& d) {
        d.SetValue("Settings", "RealName", "Ann");
        d.SetValue("Settings", "POPAccount", "");
    });
    EXPECT_EQ(std::filesystem::last_write_time(path), past);
    ini.Change([](IniDocument& d) {
        d.SetValue("Settings", "RealName", "Bob");
        d.SetValue("Settings", "POPAccount", "bob");
    });
    EXPECT_EQ(ReadBytes(path),
              "[Settings]\r\nRealName=Bob\r\nPOPAccount=bob\r\nReturnAddress=\r\n\r\n");
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"e.ini"});
}

// A file goes out as pieces: long runs of what was read, with the changed lines between
// them. Changes near both ends and between long runs, of a growing and a shrinking file,
// each read back byte for byte.
TEST(IniFile, ALargeFileChangedHereAndThereIsWrittenInOrder) {
    std::string keys;
    for (int i = 0; i < 3000; ++i) keys += "Key" + std::to_string(i) + "=value\r\n";
    const std::string before = "[Settings]\r\nRealName=Ann\r\n" + keys + "POPAccount=ann\r\n" +
                               keys + "[Brisko]\r\nW=1\r\n";
    for (const std::string& value : {std::string(300, 'x'), std::string()}) {
        TempDir dir;
        const std::string path = dir.File("e.ini");
        WriteBytes(path, before);
        IniFile(path).Change([&](IniDocument& d) {
            d.SetValue("Settings", "RealName", value);
            d.SetValue("Settings", "POPAccount", value);
            d.SetValue("Brisko", "W", value);
        });
        EXPECT_EQ(ReadBytes(path), "[Settings]\r\nRealName=" + value + "\r\n" + keys +
                                       "POPAccount=" + value + "\r\n" + keys +
                                       "[Brisko]\r\nW=" + value + "\r\n")
            << value.size();
    }
}

TEST(IniFile, ARefusedWriteChangesNothing) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    IniFile ini(path);
    EXPECT_THROW(ini.PutValue("Settings", "RealName", "Evil\r\nPOPAccount=x"), IniRefusal);
    EXPECT_THROW(ini.Change([](IniDocument& d) {
        d.SetValue("Settings", "RealName", "fine");
        d.SetValue("Settings", "[x", "not fine");
    }),
                 IniRefusal);
    EXPECT_EQ(ReadBytes(path), kIni);
}

TEST(IniFile, CreatesAMissingFile) {
    TempDir dir;
    IniFile ini(dir.File("new.ini"));
    ini.PutValue("Settings", "RealName", "Ann");
    EXPECT_EQ(ReadBytes(dir.File("new.ini")), "[Settings]\r\nRealName=Ann\r\n");
}

}  // namespace
}  // namespace brisko
