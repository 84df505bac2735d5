// What the settings file service does when the file is not the plain one it expects, or
// others work on it too: UTF-16 files, extended attributes and ACLs, another writer, a
// pipe in its place, and what killed saves leave behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "support/bytes.h"
#include "support/child_process.h"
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

TEST(FileAttributes, ExtendedAttributesAndTheAclStayWithTheFile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\nRealName=A\r\n");
    ::chmod(path.c_str(), 0640);
    if (::setxattr(path.c_str(), "user.note", "mine", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    const bool acl = test::RunProgram("/usr/bin/setfacl", {"-m", "u:nobody:r", path}, {}, 10000)
                         .exitStatus == 0;
    char aclBefore[256];
    const ssize_t aclSize =
        acl ? ::getxattr(path.c_str(), "system.posix_acl_access", aclBefore, sizeof aclBefore) : -1;
    const ino_t inode = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }();

    IniFile(path).PutValue("Settings", "RealName", "B");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, inode) << "replaced, not written in place";
    char note[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_STREQ(note, "mine");
    if (acl) {
        char aclAfter[256];
        ASSERT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", aclAfter, sizeof aclAfter),
                  aclSize);
        EXPECT_EQ(std::string(aclAfter, aclSize), std::string(aclBefore, aclSize));
        // With an ACL the group bits are its mask: the group must not gain write access.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});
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
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nN=3\r\n");
}

TEST(NotAFile, APipeInThePlaceOfTheFileNeitherHangsNorIsWritten) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    IniFile ini(path);
    EXPECT_EQ(ini.GetValue("Settings", "RealName", "none"), "none");
    EXPECT_THROW(ini.PutValue("Settings", "RealName", "B"), IniWriteError);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(KilledSaves, TheirTemporaryFilesGoAtTheNextSaveButNotThoseOfASaveThatRuns) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\n");
    WriteBytes(dir.File(".EUDORA.INI.brisko-a1b2c3"), std::string(1000, 'x'));  // killed
    WriteBytes(dir.File(".OTHER.INI.brisko-a1b2c3"), "");  // another file's
    WriteBytes(dir.File(".EUDORA.INI.brisko-live00"), "");
    const int live = ::open(dir.File(".EUDORA.INI.brisko-live00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);  // as a save that runs holds its own

    IniFile(path).PutValue("Settings", "RealName", "B");
    ::close(live);
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (std::vector<std::string>{".EUDORA.INI.brisko-live00", ".OTHER.INI.brisko-a1b2c3",
                                        "EUDORA.INI"}));
}

}  // namespace
}  // namespace brisko
