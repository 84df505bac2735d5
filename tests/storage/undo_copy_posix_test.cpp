// The copies of old bytes that a write in place keeps: only one that Brisko made of this
// very file is ever played back, and only over what a write cut short leaves; any other is
// set aside under a dated name, and the user is told where.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

const std::string kOld = "[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\n";
const std::string kNew = "[Settings]\r\nRealName=Bo Example\r\nPOPAccount=bo\r\n";

UndoRecord RecordFor(const std::string& path, const std::string& old, const std::string& neu) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    UndoRecord r;
    r.device = st.st_dev;
    r.inode = st.st_ino;
    r.path = path;
    r.old = old;
    r.first = 21;  // where "RealName=" has its value
    r.written = neu.substr(r.first);
    return r;
}

TEST(UndoCopy, OnlyWhatACutShortWriteLeavesIsJudgedSo) {
    UndoRecord longer;
    longer.old = kOld;
    longer.first = 21;
    longer.written = kNew.substr(21);
    UndoRecord shorter;
    shorter.old = kNew;
    shorter.first = 21;
    shorter.written = kOld.substr(21);
    const std::string tail = kNew.substr(kOld.size());
    const struct {
        const char* what;
        const UndoRecord& record;
        std::string file;
        WriteState state;
    } cases[] = {
        {"untouched", longer, kOld, WriteState::NotBegun},
        {"finished", longer, kNew, WriteState::Finished},
        {"longer: only the part beyond the old end in", longer, kOld + tail, WriteState::CutShort},
        {"longer: part of that in", longer, kOld + tail.substr(0, 3), WriteState::CutShort},
        {"longer: the start of the rest too", longer, kNew.substr(0, 25) + kOld.substr(25) + tail,
         WriteState::CutShort},
        {"shorter: the start written, the length not yet set", shorter,
         kOld.substr(0, 30) + kNew.substr(30), WriteState::CutShort},
        {"another program's key after it", longer, kOld + "Key=1\r\n", WriteState::Other},
        {"another program's change before the write's start", longer, "[settings]" + kOld.substr(10),
         WriteState::Other},
        {"emptied", longer, "", WriteState::Other},
        {"shorter: cut to another length", shorter, kNew.substr(0, kNew.size() - 2),
         WriteState::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeWrite(c.file, c.record), c.state) << c.what;

    const std::string bytes = UndoCopyBytes(longer);
    ASSERT_TRUE(ParseUndoCopy(bytes));
    EXPECT_EQ(ParseUndoCopy(bytes)->NewBytes(), kNew);
    std::string tampered = bytes;
    tampered[tampered.size() - 3] ^= 1;  // a byte of the new ones: its hash no longer matches
    EXPECT_FALSE(ParseUndoCopy(tampered));
    EXPECT_FALSE(ParseUndoCopy(bytes.substr(0, bytes.size() - 1)));
}

// The next Brisko opens the file: what it did with the copy, and what it said.
struct Opened {
    std::string file, said;
    std::vector<std::string> entries;
};
Opened Open(const TempDir& dir, const std::string& path) {
    const test::ProgramRun run =
        test::RunProgram(SAVE_ONCE, {path, "open"}, {"XDG_STATE_HOME=" + dir.File("state")}, 20000);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    return {ReadBytes(path), run.errors, test::FolderEntries(dir.File("mail"))};
}

TEST(UndoCopy, ACopyBriskoDidNotMakeOfThisFileIsSetAsideNeverPlayedBack) {
    const struct {
        const char* what;
        // Makes the copy at `copy` for the file at `path`, which holds kNew.
        void (*plant)(const std::string& copy, const std::string& path);
    } plants[] = {
        {"a hand-written header of the kind an older Brisko wrote",
         [](const std::string& copy, const std::string& path) {
             WriteBytes(copy, "Brisko undo 1 " + std::to_string(kOld.size()) + " " +
                                  std::to_string(kNew.size()) + " 0000000000000000 " +
                                  std::to_string(path.size()) + ":" + path + "\n" + kOld);
             ::chmod(copy.c_str(), 0600);
         }},
        {"a true copy that others may read",
         [](const std::string& copy, const std::string& path) {
             WriteBytes(copy, UndoCopyBytes(RecordFor(path, kOld, kNew)));
             ::chmod(copy.c_str(), 0644);
         }},
        {"a true copy with a second name",
         [](const std::string& copy, const std::string& path) {
             WriteBytes(copy, UndoCopyBytes(RecordFor(path, kOld, kNew)));
             ::chmod(copy.c_str(), 0600);
             ::link(copy.c_str(), (copy + "-link").c_str());
         }},
        {"a true copy of another file",
         [](const std::string& copy, const std::string& path) {
             UndoRecord r = RecordFor(path, kOld, kNew);
             r.inode += 1;
             WriteBytes(copy, UndoCopyBytes(r));
             ::chmod(copy.c_str(), 0600);
         }},
        {"another user's, in a folder everyone may write",
         [](const std::string& copy, const std::string& path) {
             WriteBytes(copy, UndoCopyBytes(RecordFor(path, kOld, kNew)));
             ::chmod(copy.c_str(), 0600);
             ::chmod(copy.substr(0, copy.rfind('/')).c_str(), 01777);
             ::chown(copy.c_str(), ::geteuid() + 4242, ::getegid());
         }},
    };
    for (const auto& plant : plants) {
        TempDir dir;
        ::mkdir(dir.File("mail").c_str(), 0755);
        const std::string path = dir.File("mail/EUDORA.INI"), copy = path + ".brisko-backup";
        // A write of kOld into kNew, cut short where it had begun: what a playback would undo.
        const std::string cut = kNew.substr(0, 25) + kOld.substr(25);
        WriteBytes(path, cut);
        plant.plant(copy, path);
        const Opened opened = Open(dir, path);
        EXPECT_EQ(opened.file, cut) << plant.what;
        EXPECT_EQ(opened.said.find("Brisko put back"), std::string::npos) << plant.what << opened.said;
        if (opened.said.find("Brisko set aside " + copy + " as " + copy + ".set-aside-") == 0) {
            EXPECT_NE(opened.said.find(": it is not a copy that Brisko made of this file, so it "
                                       "was not put back"),
                      std::string::npos)
                << opened.said;
        } else {
            // Another user's in a shared folder cannot be moved: it is left and not used.
            EXPECT_EQ(opened.said, "Brisko did not use " + copy +
                                       ": it is not a copy that Brisko made of this file\n")
                << plant.what;
        }
        // The next start finds nothing more to do with it.
        if (opened.said.find("set aside") != std::string::npos) {
            EXPECT_EQ(Open(dir, path).said, "") << plant.what;
        }
    }
}

// A save in place that was killed before it changed the file leaves its copy; the mail
// client then writes the file. The copy no longer fits the file: it is set aside, and the
// client's change stays.
TEST(UndoCopy, AStaleCopyNeverRevertsALaterChange) {
    TempDir dir;
    ::mkdir(dir.File("mail").c_str(), 0755);
    ::mkdir(dir.File("state").c_str(), 0700);
    const std::string path = dir.File("mail/EUDORA.INI");
    WriteBytes(path, kOld);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ::mkdir(dir.File("state/brisko").c_str(), 0700);
    const std::string copy = dir.File("state/brisko/EUDORA.INI-" + std::to_string(st.st_dev) + "-" +
                                      std::to_string(st.st_ino) + ".brisko-backup");
    WriteBytes(copy, UndoCopyBytes(RecordFor(path, kOld, kNew)));
    ::chmod(copy.c_str(), 0600);
    // The client's change: a key of its own, written the Windows way (the file rewritten).
    const std::string clients = kOld + "CheckMail=5\r\n";
    WriteBytes(path, clients);

    const Opened opened = Open(dir, path);
    EXPECT_EQ(opened.file, clients);
    EXPECT_EQ(opened.said.find("Brisko set aside " + copy + " as "), 0u) << opened.said;
    EXPECT_NE(opened.said.find(": the file was changed after the save it was made for was cut "
                               "short, so it was not put back"),
              std::string::npos)
        << opened.said;

    // A true copy over what a cut-short write left is played back.
    const std::string cut = kNew.substr(0, 25) + kOld.substr(25);
    WriteBytes(path, cut);
    WriteBytes(copy, UndoCopyBytes(RecordFor(path, kOld, kNew)));
    ::chmod(copy.c_str(), 0600);
    const Opened undone = Open(dir, path);
    EXPECT_EQ(undone.file, kOld);
    EXPECT_EQ(undone.said, "Brisko put back " + path + " as it was before a save that was cut short\n");
    EXPECT_FALSE(test::Exists(copy));
}

}  // namespace
}  // namespace brisko
