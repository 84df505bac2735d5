// What the settings file service does when the file is not the plain one it expects, or
// others work on it too: UTF-16 files, and another writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// UTF-16LE bytes of a text, with the byte-order mark that makes it a Unicode file.
std::string Utf16File(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(Utf16Files, AreReadAndChangedAsTheUnicodeFilesTheyAre) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    // "张" has no Windows-1252 byte; "é" has one (0xE9).
    WriteBytes(path, Utf16File(u"; \u5F20\r\n[Settings]\r\nRealName=Ren\u00E9\r\n"
                               u"Signature=\u5F20\r\nPOPAccount=ren\r\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.GetValue("Settings", "RealName", ""), "Ren\xE9");
    EXPECT_EQ(ini.GetValue("Settings", "POPAccount", ""), "ren");

    ini.PutValue("Settings", "POPAccount", "ren\xE9");
    ini.PutValue("Settings", "ReturnAddress", "r@x");
    EXPECT_EQ(ReadBytes(path), Utf16File(u"; \u5F20\r\n[Settings]\r\nRealName=Ren\u00E9\r\n"
                                         u"Signature=\u5F20\r\nPOPAccount=ren\u00E9\r\n"
                                         u"ReturnAddress=r@x\r\n"));

    // What Windows-1252 cannot hold is never written as something else.
    const std::string before = ReadBytes(path);
    const std::string signature = ini.GetValue("Settings", "Signature", "");
    EXPECT_THROW(ini.PutValue("Settings", "RealName", signature), IniRefusal);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(Utf16Files, AUtf8ByteOrderMarkIsJustBytesOfTheFirstLine) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "\xEF\xBB\xBF[Settings]\r\nRealName=A\r\n");
    IniFile(path).PutValue("Settings", "RealName", "B");
    // The first line is no header for Windows: a new section goes at the end.
    EXPECT_EQ(ReadBytes(path),
              "\xEF\xBB\xBF[Settings]\r\nRealName=A\r\n[Settings]\r\nRealName=B\r\n");
}

TEST(OtherWriters, AChangeMadeMeanwhileIsKeptAndOursMadeOnTopOfIt) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\nRealName=A\r\n");
    int edits = 0;
    IniFile(path).Change([&](IniDocument& doc) {
        // The mail client writes the file between our reading and our rename.
        if (++edits == 1)
            WriteBytes(path, "[Settings]\r\nRealName=A\r\nCheckMail=5\r\n");
        doc.SetValue("Settings", "RealName", "B");
    });
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nRealName=B\r\nCheckMail=5\r\n");
}

TEST(OtherWriters, AFileThatKeepsChangingIsGivenUpWithoutLosingTheirChange) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\n");
    int edits = 0;
    EXPECT_THAT(
        [&] {
            IniFile(path).Change([&](IniDocument& doc) {
                WriteBytes(path, "[Settings]\r\nN=" + std::to_string(++edits) + "\r\n");
                doc.SetValue("Settings", "RealName", "B");
            });
        },
        testing::ThrowsMessage<IniWriteError>(testing::StrEq(
            "Unable to write to " + path +
            ": another program kept changing it while Brisko saved it")));
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nN=10\r\n");
}

}  // namespace
}  // namespace brisko
