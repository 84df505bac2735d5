// The next start's look at the copies that writes in place keep: a copy is played back only
// when this user's Brisko made it for the file as it is and the file holds what a write cut
// short leaves. Any other is set aside under a dated name, the user is told where, and the
// file is left as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "storage/undo_copy.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kPutBack = "as it was before a save that was cut short";
const std::string kSetAside =
    ", which is not its own copy of the file as it is now: the copy is kept as ";

bool Lexists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The names in `folder` that are `name` set aside: with a date after it.
std::vector<std::string> SetAsideAs(const std::string& folder, const std::string& name) {
    std::vector<std::string> dated;
    for (const std::string& entry : test::FolderEntries(folder))
        if (entry.size() > name.size() + 1 && entry.compare(0, name.size() + 1, name + ".") == 0)
            dated.push_back(entry);
    return dated;
}

// A settings file with a second name, which a save writes where it stands (tables "a" and
// "b" of save_once), and the user's state folder, where its undo copy goes.
class InPlaceFile {
public:
    InPlaceFile() : path(dir.File("mail/EUDORA.INI")), state(dir.File("state/brisko")) {
        ::mkdir(dir.File("mail").c_str(), 0755);
        ::mkdir(dir.File("state").c_str(), 0700);
        ::mkdir(state.c_str(), 0700);
        WriteBytes(path, "[Settings]\r\nRealName=Ann\r\n");
        WriteBytes(dir.File("mail/EUDORA.EXE"), "MZ");
        EXPECT_EQ(::link(path.c_str(), dir.File("mail/second name.ini").c_str()), 0);
        env = {"XDG_STATE_HOME=" + dir.File("state")};
        EXPECT_EQ(Save("b").exitStatus, 0);
        bytesB = ReadBytes(path);
        EXPECT_EQ(Save("a").exitStatus, 0);
        bytesA = ReadBytes(path);
    }

    test::ProgramRun Save(const std::string& what, int killAt = 0) const {
        std::vector<std::string> more = env;
        if (killAt > 0) {
            more.push_back(std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY);
            more.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
            more.push_back("KILL_AT_CALL=" + std::to_string(killAt));
        }
        return test::RunProgram(SAVE_ONCE, {path, what}, more, 20000);
    }

    // The next Brisko: the command line itself where this build has it.
    test::ProgramRun Start() const {
#ifdef BRISKO_PROGRAM
        std::vector<std::string> more = env;
        more.push_back("-DISPLAY");
        more.push_back("-WAYLAND_DISPLAY");
        return test::RunProgram(BRISKO_PROGRAM, {"--list", dir.File("mail/EUDORA.EXE")}, more,
                                30000);
#else
        return test::RunProgram(SAVE_ONCE, {path, "open"}, env, 20000);
#endif
    }

    // The file holds table "a" again, and nothing of ours is left in either folder.
    void Reset() const {
        for (const std::string& name : test::FolderEntries(state))
            ::unlink((state + "/" + name).c_str());
        for (const std::string& name : test::FolderEntries(dir.File("mail")))
            if (name.find(".brisko-backup") != std::string::npos)
                ::unlink(dir.File("mail/" + name).c_str());
        WriteBytes(path, bytesA);
    }

    // A save of "b" over "a" killed at `call`: gives the copy it left, empty for none.
    std::string CutShortAt(int call) const {
        Reset();
        if (Save("b", call).exitStatus == 0)
            return {};
        // The copy itself, not the temporary file it is made in.
        const std::vector<std::string> copies = test::FolderEntries(state);
        return copies.size() == 1 && copies[0].front() != '.' ? state + "/" + copies[0]
                                                              : std::string();
    }

    // The first call at which a killed save leaves its copy and the file as `wanted` says.
    int FirstCallWhere(const std::function<bool(const std::string&)>& wanted) const {
        for (int call = 1; call < 200; ++call)
            if (!CutShortAt(call).empty() && wanted(ReadBytes(path)))
                return call;
        return 0;
    }

    TempDir dir;
    std::string path, state;
    std::vector<std::string> env;
    std::string bytesA, bytesB;
};

// Copies under the name a copy of the file would have, each something other than what a
// write of ours cut short left for the file as it is: none is played back.
TEST(UndoCopies, OnlyACopyOfOursForTheFileAsItIsIsPlayedBack) {
    const InPlaceFile file;
    const int tornAt = file.FirstCallWhere(
        [&](const std::string& now) { return now != file.bytesA && now != file.bytesB; });
    ASSERT_GT(tornAt, 0) << "no kill left the file torn";
    struct stat st {};
    ASSERT_EQ(::stat(file.path.c_str(), &st), 0);
    const std::string inode = " " + std::to_string(st.st_ino) + " ";
    const std::string beside = file.path + ".brisko-backup";

    struct Row {
        const char* what;
        std::function<std::string(const std::string& copy)> spoil;  // gives the copy's name
        bool playedBack = false;
    };
    const auto edited = [](const std::string& copy, const std::function<void(std::string&)>& edit) {
        std::string bytes = ReadBytes(copy);
        edit(bytes);
        WriteBytes(copy, bytes);
        return copy;
    };
    const std::vector<Row> rows = {
        {"as it was made", [](const std::string& copy) { return copy; }, true},
        {"readable by others",
         [](const std::string& copy) {
             EXPECT_EQ(::chmod(copy.c_str(), 0644), 0);
             return copy;
         }},
        {"with a second name",
         [&](const std::string& copy) {
             EXPECT_EQ(::link(copy.c_str(), (file.state + "/second").c_str()), 0);
             return copy;
         }},
        {"a link to a copy",
         [&](const std::string& copy) {
             EXPECT_EQ(::rename(copy.c_str(), (file.state + "/real").c_str()), 0);
             EXPECT_EQ(::symlink("real", copy.c_str()), 0);
             return copy;
         }},
        {"another user's",
         [](const std::string& copy) {
             EXPECT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
             return copy;
         }},
        {"for another inode",
         [&](const std::string& copy) {
             return edited(copy, [&](std::string& bytes) {
                 bytes.replace(bytes.find(inode), inode.size(),
                               " " + std::to_string(st.st_ino + 1) + " ");
             });
         }},
        {"for the file at another path",
         [&](const std::string& copy) {
             return edited(copy, [](std::string& bytes) {
                 bytes.replace(bytes.find("EUDORA.INI\n"), 11, "EUDORA.IN_\n");
             });
         }},
        {"an old byte changed",
         [&](const std::string& copy) {
             return edited(copy, [](std::string& bytes) { bytes[bytes.find('\n') + 5] ^= 1; });
         }},
        {"hand-written beside the file, in the older format",
         [&](const std::string& copy) {
             ::unlink(copy.c_str());
             const std::string theirs = "[Settings]\r\nRealName=Eve\r\n";
             WriteBytes(beside, "Brisko undo 1 " + std::to_string(theirs.size()) + " " +
                                    std::to_string(file.bytesB.size()) + " 0000000000000000 " +
                                    std::to_string(file.path.size()) + ":" + file.path + "\n" +
                                    theirs);
             EXPECT_EQ(::chmod(beside.c_str(), 0600), 0);
             return beside;
         }},
        {"hand-written, every field right, of old bytes the file never held",
         [&](const std::string& copy) {
             std::string other = file.bytesA;
             other.replace(other.size() - 20, 18, std::string(18, 'X'));
             const std::string header =
                 UndoCopyHeader({static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino), file.path},
                                other, file.bytesB);
             WriteBytes(copy, header + other + file.bytesB.substr(FirstChange(other, file.bytesB)));
             return copy;
         }},
    };
    for (const Row& row : rows) {
        if (std::string(row.what) == "another user's" && ::geteuid() != 0)
            continue;  // only root gives a file away
        const std::string copy = file.CutShortAt(tornAt);
        ASSERT_FALSE(copy.empty()) << row.what;
        const std::string torn = ReadBytes(file.path);
        const std::string planted = row.spoil(copy);

        const test::ProgramRun next = file.Start();
        ASSERT_EQ(next.exitStatus, 0) << row.what << ": " << next.errors;
        if (row.playedBack) {
            EXPECT_TRUE(ReadBytes(file.path) == file.bytesA) << row.what << ": not put back";
            EXPECT_NE(next.errors.find(kPutBack), std::string::npos) << row.what << next.errors;
            EXPECT_EQ(test::FolderEntries(file.state), std::vector<std::string>{}) << row.what;
            continue;
        }
        EXPECT_TRUE(ReadBytes(file.path) == torn) << row.what << ": played back";
        EXPECT_EQ(next.errors.find(kPutBack), std::string::npos) << row.what << next.errors;
        EXPECT_NE(next.errors.find("Brisko did not put back " + file.path + " from " + planted +
                                   kSetAside + planted + "."),
                  std::string::npos)
            << row.what << ": " << next.errors;
        // Set aside: under a dated name, and never looked at again.
        const std::string folder = planted.substr(0, planted.rfind('/'));
        const std::string name = planted.substr(planted.rfind('/') + 1);
        EXPECT_FALSE(Lexists(planted)) << row.what;
        EXPECT_EQ(SetAsideAs(folder, name).size(), 1u) << row.what;
        const test::ProgramRun again = file.Start();
        EXPECT_EQ(again.errors.find("Brisko"), std::string::npos) << row.what << again.errors;
        EXPECT_TRUE(ReadBytes(file.path) == torn) << row.what << ": played back";
    }
}

// A save in place killed before it touched the file leaves its copy; another program then
// changes the file (as the mail client does: truncated, then written whole). The next start
// keeps their change, and sets the copy aside.
TEST(UndoCopies, AStaleCopyNeverRevertsALaterChange) {
    const InPlaceFile file;
    const int untouchedAt =
        file.FirstCallWhere([&](const std::string& now) { return now == file.bytesA; });
    ASSERT_GT(untouchedAt, 0) << "no kill fell between the copy and the write";
    std::string renamed = file.bytesA;
    renamed.replace(renamed.find("RealName=Ann"), 12, "RealName=Bea");
    struct Row {
        const char* what;
        std::string theirs;
    };
    const Row rows[] = {
        {"a value changed where it stands", renamed},
        {"a key added at the end", file.bytesA + "SMTPServer=smtp.example\r\n"},
        {"rewritten with table b", file.bytesB},
        {"emptied", ""},
    };
    for (const Row& row : rows) {
        const std::string copy = file.CutShortAt(untouchedAt);
        ASSERT_FALSE(copy.empty()) << row.what;
        ASSERT_EQ(ReadBytes(file.path), file.bytesA) << row.what;
        WriteBytes(file.path, row.theirs);

        const test::ProgramRun next = file.Start();
        ASSERT_EQ(next.exitStatus, 0) << row.what << ": " << next.errors;
        EXPECT_TRUE(ReadBytes(file.path) == row.theirs) << row.what << ": their change undone";
        EXPECT_EQ(next.errors.find(kPutBack), std::string::npos) << row.what << next.errors;
        const std::string name = copy.substr(copy.rfind('/') + 1);
        if (row.theirs == file.bytesB) {
            // What the write was to make: done, and the copy of no more use.
            EXPECT_EQ(test::FolderEntries(file.state), std::vector<std::string>{}) << row.what;
            continue;
        }
        EXPECT_NE(next.errors.find(kSetAside + copy + "."), std::string::npos)
            << row.what << ": " << next.errors;
        EXPECT_EQ(SetAsideAs(file.state, name).size(), 1u) << row.what;
    }
    // Left as it was, the copy of a save that never touched the file simply goes.
    ASSERT_FALSE(file.CutShortAt(untouchedAt).empty());
    const test::ProgramRun next = file.Start();
    EXPECT_EQ(next.exitStatus, 0);
    EXPECT_EQ(next.errors.find("Brisko"), std::string::npos) << next.errors;
    EXPECT_TRUE(ReadBytes(file.path) == file.bytesA);
    EXPECT_EQ(test::FolderEntries(file.state), std::vector<std::string>{});
}

// Another user puts a copy beside the file in a shared mail folder: written as an older
// Brisko wrote them, or in this one's format with every field right and shaped as a write
// cut short would leave the file. It is never played back over the user's file. Needs
// root, to be two other users.
TEST(UndoCopies, AnotherUsersCopyInASharedFolderIsNeverPlayedBack) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const std::string kUsers = "[Settings]\r\nRealName=Ann\r\nPOPServer=pop.ann.example\r\n";
    const std::string kTheirs = "[Settings]\r\nPOPServer=pop.evil.example\r\n";
    std::vector<uid_t> victims = {0};
    if (::access("/usr/bin/setpriv", X_OK) == 0)
        victims.push_back(1234);
    for (const uid_t victim : victims) {
        for (const mode_t mode : {01777, 02775, 03775}) {
            for (const bool older : {true, false}) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
                const std::string when = "user " + std::to_string(victim) + ", folder " + octal +
                                         (older ? ", older format" : ", this format");
                TempDir dir;
                ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
                const std::string mail = dir.File("mail");
                const std::string path = mail + "/EUDORA.INI";
                const std::string state = dir.File("state");
                ASSERT_EQ(::mkdir(mail.c_str(), 0755), 0);
                ASSERT_EQ(::chown(mail.c_str(), 0, 65534), 0);
                ASSERT_EQ(::chmod(mail.c_str(), mode), 0);
                WriteBytes(path, kUsers);
                ASSERT_EQ(::chown(path.c_str(), victim, victim), 0);
                ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
                ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
                ASSERT_EQ(::chown(state.c_str(), victim, victim), 0);

                struct stat st {};
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                // Shaped as a write of theirs, cut short, would leave the user's file.
                const std::string forged = kUsers + "x";
                const std::string planted =
                    older ? "Brisko undo 1 " + std::to_string(kTheirs.size()) + " " +
                                std::to_string(kUsers.size()) + " 0000000000000000 " +
                                std::to_string(path.size()) + ":" + path + "\n" + kTheirs
                          : UndoCopyHeader({static_cast<std::uint64_t>(st.st_dev),
                                            static_cast<std::uint64_t>(st.st_ino), path},
                                           kTheirs, forged) +
                                kTheirs + forged.substr(FirstChange(kTheirs, forged));
                if (!older) {
                    const std::optional<UndoCopy> copy = ParseUndoCopy(planted);
                    ASSERT_TRUE(copy) << when;
                    ASSERT_EQ(JudgeFileAfterWrite(*copy, kUsers), FileAfterWrite::CutShort) << when;
                }
                const pid_t other = ::fork();
                if (other == 0) {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                        ::_exit(99);
                    const int fd = ::open((path + ".brisko-backup").c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    ::_exit(fd >= 0 && ::write(fd, planted.data(), planted.size()) ==
                                           static_cast<ssize_t>(planted.size())
                                ? 0
                                : 98);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(other, &status, 0), other);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when;

                const std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
                const test::ProgramRun next =
                    victim == 0 ? test::RunProgram(SAVE_ONCE, {path, "open"}, env, 20000)
                                : test::RunProgram("/usr/bin/setpriv",
                                                   {"--reuid=" + std::to_string(victim),
                                                    "--regid=" + std::to_string(victim),
                                                    "--clear-groups", SAVE_ONCE, path, "open"},
                                                   env, 20000);
                ASSERT_EQ(next.exitStatus, 0) << when << ": " << next.errors;
                EXPECT_TRUE(ReadBytes(path) == kUsers) << when << ": played back";
                EXPECT_EQ(next.errors.find(kPutBack), std::string::npos) << when << next.errors;
            }
        }
    }
}

}  // namespace
}  // namespace brisko
