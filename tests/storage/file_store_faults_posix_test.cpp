// The settings file service with what only POSIX systems have: extended attributes and
// ACLs, a pipe in the file's place, and the locks that tell a live save's temporary file
// from a killed one's.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "storage/settings_lock.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(FileAttributes, ExtendedAttributesAndTheAclStayWithTheFile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\nRealName=A\r\n");
    ::chmod(path.c_str(), 0640);
    if (::setxattr(path.c_str(), "user.note", "mine", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    const bool acl =
        test::RunProgram("/usr/bin/setfacl", {"-m", "u:nobody:r", path}, {}, 10000).exitStatus == 0;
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

// They go when the file's turn is next taken, which every save takes first.
TEST(KilledSaves, TheirTemporaryFilesGoAtTheNextTurnButNotThoseOfASaveThatRuns) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\n");
    WriteBytes(dir.File(".EUDORA.INI.brisko-a1b2c3"), std::string(1000, 'x'));  // killed
    WriteBytes(dir.File(".OTHER.INI.brisko-a1b2c3"), "");                       // another file's
    WriteBytes(dir.File(".EUDORA.INI.brisko-live00"), "");
    const int live = ::open(dir.File(".EUDORA.INI.brisko-live00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);  // as a save that runs holds its own

    {
        SettingsLock lock;
        const SettingsLock::Turn turn = lock.Take(path);
        IniFile(path).PutValue("Settings", "RealName", "B");
    }
    ::close(live);
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (std::vector<std::string>{".EUDORA.INI.brisko-live00", ".OTHER.INI.brisko-a1b2c3",
                                        "EUDORA.INI"}));
}

}  // namespace
}  // namespace brisko
