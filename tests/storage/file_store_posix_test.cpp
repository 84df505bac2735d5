// The INI accessor over real files on POSIX systems: every failure with its step and
// errno, a file its user cannot read, and what a save keeps: mode, owner, links.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "storage/file_store.h"
#include "storage/posix_file.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kIni =
    "[Settings]\r\nRealName=Ann\r\nPOPAccount=\r\n\r\n[Brisko]\r\nA=x\r\nB=\r\n";

struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Runs `body` as an unprivileged user (nobody) when we are root, so that the kernel's
// permission checks apply as they do for the program's real users. Gives body's result.
int AsUnprivilegedUser(const std::function<int()>& body) {
    if (::geteuid() != 0)
        return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

void GiveToNobody(const std::string& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
}

// The error a write ends in; a write that succeeds fails the test.
IniWriteError WriteError(const std::function<void()>& write) {
    try {
        write();
    } catch (const IniWriteError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return IniWriteError("", {});
}

// A failure leaves the file's bytes, mode and owner as they were, and no temporary file.
struct FailureRow {
    const char* what;
    std::function<std::string(TempDir&)> prepare;  // gives the accessor's path
    FileFailure::Step step;
    int error;
    bool noFile = false;  // removing a section from it is nothing to do, and succeeds
};

TEST(IniFileFailures, EveryFailedWriteReportsThePathAndChangesNothing) {
    const std::vector<FailureRow> rows = {
        {"read-only file, even for root",
         [](TempDir& d) {
             WriteBytes(d.File("e.ini"), kIni);
             ::chmod(d.File("e.ini").c_str(), 0444);
             return d.File("e.ini");
         },
         FileFailure::Step::NotWritable, EACCES},
        {"missing folder", [](TempDir& d) { return d.File("no such folder/e.ini"); },
         FileFailure::Step::CreateTemporary, ENOENT, true},
        {"a folder where the file should be",
         [](TempDir& d) {
             ::mkdir(d.File("e.ini").c_str(), 0755);
             return d.File("e.ini");
         },
         FileFailure::Step::NotWritable, EISDIR},
        {"a link to a read-only file",
         [](TempDir& d) {
             WriteBytes(d.File("target.ini"), kIni);
             ::chmod(d.File("target.ini").c_str(), 0444);
             ::symlink("target.ini", d.File("e.ini").c_str());
             return d.File("e.ini");
         },
         FileFailure::Step::NotWritable, EACCES},
        {"a dangling link",
         [](TempDir& d) {
             ::symlink("gone.ini", d.File("e.ini").c_str());
             return d.File("e.ini");
         },
         FileFailure::Step::Inspect, ENOENT, true},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const std::string path = row.prepare(dir);
        const std::vector<std::string> entries = test::FolderEntries(dir.path());
        const std::string bytes = ReadBytes(path);
        IniFile ini(path);
        const IniWriteError e = WriteError([&] { ini.PutValue("Settings", "RealName", "Bob"); });
        // The platform's words, then the system's reason.
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + path + ": " + std::strerror(row.error))
            << row.what;
        EXPECT_EQ(e.failure().step, row.step) << row.what;
        EXPECT_EQ(e.failure().error, row.error) << row.what;
        if (row.noFile)
            EXPECT_NO_THROW(ini.DropSection("Brisko")) << row.what;
        else
            EXPECT_THROW(ini.DropSection("Brisko"), IniWriteError) << row.what;
        EXPECT_EQ(ReadBytes(path), bytes) << row.what;
        EXPECT_EQ(test::FolderEntries(dir.path()), entries) << row.what;
    }
}

TEST(IniFileFailures, AnUnreadableFileReadsAsEmptyButIsNeverOverwrittenAndSaysSo) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    ::chmod(path.c_str(), 0200);  // its owner may write but not read
    GiveToNobody(path);
    GiveToNobody(dir.path());
    const int result = AsUnprivilegedUser([&] {
        IniFile ini(path);
        if (ini.GetValue("Settings", "RealName", "dflt") != "dflt")
            return 1;
        try {
            ini.PutValue("Settings", "RealName", "Bob");
            return 2;
        } catch (const IniReadError& e) {
            return std::string(e.what()) == "Unable to read " + path + ": Permission denied" ? 0
                                                                                             : 3;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), kIni);
}

TEST(IniFileSaving, KeepsModeOwnerLinksAndReplacesAtomically) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    ::chmod(path.c_str(), 0640);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
    }
    const ino_t inode = Stat(path).st_ino;

    IniFile(path).PutValue("Settings", "RealName", "Bob");
    const struct stat st = Stat(path);
    EXPECT_NE(st.st_ino, inode) << "written in place, not replaced";
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    EXPECT_EQ(IniFile(path).GetValue("Settings", "RealName", ""), "Bob");
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"e.ini"});
}

// The new file goes out straight from its pieces, several to a call and a long one over
// several calls: more pieces than one call takes, empty ones, and one that crosses the
// size of a call twice must all land in order.
TEST(IniFileSaving, EveryPieceLandsInOrderHoweverManyAndHowLong) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("Key" + std::to_string(i) + "=v\r\n");
    std::string longPiece(5 << 19, '\0');  // two and a half calls' worth
    for (std::size_t i = 0; i < longPiece.size(); ++i)
        longPiece[i] = static_cast<char>('a' + i % 23);
    BytePieces pieces = {std::string_view("[Settings]\r\n"), std::string_view()};
    for (std::size_t i = 0; i < 1500; ++i) pieces.push_back(texts[i]);
    pieces.push_back(longPiece);
    pieces.push_back({});
    for (std::size_t i = 1500; i < texts.size(); ++i) pieces.push_back(texts[i]);

    ASSERT_FALSE(ReplaceWholeFile(path, kIni, pieces));
    EXPECT_TRUE(ReadBytes(path) == Joined(pieces));
}

// The last look at the old file reads it to its end, asking for a byte more than it should
// hold: a file that grew or shrank after its fstat is never taken for the bytes a change was
// made from, whatever its size against the reads' (one of exactly a read's size among them).
TEST(IniFileSaving, AFileThatGrewOrShrankSinceItsLookIsNotWhatTheChangeWasMadeFrom) {
    using Step = FileFailure::Step;
    TempDir dir;
    const std::string path = dir.File("e.ini");
    for (const std::size_t size :
         {std::size_t{10}, std::size_t{1} << 16, (std::size_t{1} << 17) + 7}) {
        std::string basis(size, '\0');
        for (std::size_t i = 0; i < size; ++i) basis[i] = static_cast<char>('a' + i % 19);
        WriteBytes(path, basis);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        struct stat look {};
        ASSERT_EQ(::fstat(fd, &look), 0);
        EXPECT_FALSE(posix::CheckHolds(fd, look, basis)) << size;
        const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(::write(writer, "z", 1), 1);
        ::close(writer);
        EXPECT_EQ(posix::CheckHolds(fd, look, basis).step, Step::Changed) << size << ", grown";
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size - 1)), 0);
        EXPECT_EQ(posix::CheckHolds(fd, look, basis).step, Step::Changed) << size << ", shrunk";
        ::close(fd);
    }
}

TEST(IniFileSaving, ASymlinkStaysALinkAndItsTargetChanges) {
    TempDir dir;
    ::mkdir(dir.File("real").c_str(), 0755);
    WriteBytes(dir.File("real/EUDORA.INI"), kIni);
    ASSERT_EQ(::symlink("real/EUDORA.INI", dir.File("link.ini").c_str()), 0);

    IniFile(dir.File("link.ini")).PutValue("Settings", "RealName", "Bob");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(IniFile(dir.File("real/EUDORA.INI")).GetValue("Settings", "RealName", ""), "Bob");
    EXPECT_EQ(test::FolderEntries(dir.File("real")), std::vector<std::string>{"EUDORA.INI"});
}

TEST(IniFileSaving, AHardLinkedFileIsWrittenInPlaceSoTheLinksStayOneFile) {
    TempDir dir;
    WriteBytes(dir.File("a.ini"), kIni);
    ASSERT_EQ(::link(dir.File("a.ini").c_str(), dir.File("b.ini").c_str()), 0);
    const ino_t inode = Stat(dir.File("a.ini")).st_ino;

    IniFile(dir.File("a.ini")).PutValue("Settings", "RealName", "Bob");
    EXPECT_EQ(Stat(dir.File("a.ini")).st_ino, inode);
    EXPECT_EQ(Stat(dir.File("b.ini")).st_nlink, 2u);
    EXPECT_EQ(ReadBytes(dir.File("b.ini")), ReadBytes(dir.File("a.ini")));
    EXPECT_EQ(IniFile(dir.File("b.ini")).GetValue("Settings", "RealName", ""), "Bob");
}

// A folder that takes no new file: the file is written in place, with its old bytes kept in
// the state folder until the write has ended; without a place for that copy, not at all.
TEST(IniFileSaving, WithoutRoomForATemporaryFileAWritableFileIsWrittenInPlaceOnlyWithACopy) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.File("locked");
    const std::string state = dir.File("state");
    ::mkdir(folder.c_str(), 0755);
    ::mkdir(state.c_str(), 0700);
    GiveToNobody(state);
    const std::string path = folder + "/e.ini";
    WriteBytes(path, kIni);
    ::chmod(path.c_str(), 0666);
    GiveToNobody(path);
    ::chmod(folder.c_str(), 0555);  // no new entries in this folder
    struct Row {
        const char* stateHome;
        int result;  // 0 written, 1 refused with the copy's reason, 2 anything else
    };
    for (const Row& row : {Row{"/nonexistent/state", 1}, Row{state.c_str(), 0}}) {
        const int result = AsUnprivilegedUser([&] {
            ::setenv("XDG_STATE_HOME", row.stateHome, 1);
            try {
                IniFile(path).PutValue("Settings", "RealName", "Bob");
            } catch (const IniWriteError& e) {
                return e.failure().step == FileFailure::Step::KeepCopy &&
                               std::string(e.what()).find(
                                   ": no copy of its content could be kept to undo the write "
                                   "with (") != std::string::npos
                           ? 1
                           : 2;
            }
            return 0;
        });
        EXPECT_EQ(result, row.result) << row.stateHome;
        if (row.result == 1) {
            EXPECT_EQ(ReadBytes(path), kIni);
        }
    }
    EXPECT_EQ(ReadBytes(path),
              "[Settings]\r\nRealName=Bob\r\nPOPAccount=\r\n\r\n[Brisko]\r\nA=x\r\nB=\r\n");
    EXPECT_EQ(test::FolderEntries(folder), std::vector<std::string>{"e.ini"});
    EXPECT_EQ(test::FolderEntries(state + "/brisko"), std::vector<std::string>{});
}

// A write the file system refuses names the system's reason.
TEST(IniFileFailures, AFailedWriteSaysWhy) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    WriteBytes(path, kIni);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Files may grow no larger than 100 bytes: the write fails with EFBIG.
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            IniFile(path).PutValue("Settings", "RealName", std::string(200, 'x'));
        } catch (const IniWriteError& e) {
            ::_exit(std::string(e.what()) == "Unable to write to " + path + ": File too large" ? 0
                                                                                               : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(path), kIni);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"e.ini"});
}

}  // namespace
}  // namespace brisko
