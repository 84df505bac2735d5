// A save whose system calls fail, one at a time or from one on (a failing or full disk),
// and the order of its calls, in processes of their own: what a failed save leaves is the
// old file, put back, or its copy for the next start to put back; and the new bytes reach
// the disk before they take the old ones' place.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A settings file in a folder of its own, replaced by a save or, with a second name in
// another folder, written where it stands.
struct Saved {
    explicit Saved(bool hardLinked) : path(dir.File("mail/EUDORA.INI")) {
        ::mkdir(dir.File("mail").c_str(), 0755);
        ::mkdir(dir.File("other").c_str(), 0755);
        WriteBytes(path, "[Settings]\r\nRealName=Ann\r\n");
        if (hardLinked) {
            EXPECT_EQ(::link(path.c_str(), dir.File("other/EUDORA.INI").c_str()), 0);
        }
        entries = test::FolderEntries(dir.File("mail"));
    }
    test::ProgramRun Run(const std::string& what, std::vector<std::string> env = {}) const {
        env.push_back("XDG_STATE_HOME=" + dir.File("state"));
        return test::RunProgram(SAVE_ONCE, {path, what}, env, 20000);
    }
    test::ProgramRun RunWithSeam(const std::string& what, std::vector<std::string> env) const {
        env.push_back(std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY);
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        return Run(what, env);
    }
    // Nothing of ours is left: no copy, no temporary file, in either folder.
    void ExpectNothingLeft(const std::string& when) const {
        EXPECT_EQ(test::FolderEntries(dir.File("mail")), entries) << when;
        if (test::Exists(dir.File("state/brisko"))) {
            EXPECT_EQ(test::FolderEntries(dir.File("state/brisko")), std::vector<std::string>{})
                << when;
        }
    }

    TempDir dir;
    std::string path;
    std::vector<std::string> entries;
};

// The calls of one save as the seam saw them: name and file, in order.
struct Call {
    std::string name, file;
};
std::vector<Call> Calls(const std::string& trace) {
    std::vector<Call> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, number;
        Call call;
        if (words >> word >> number >> call.name && word == "call") {
            std::getline(words >> std::ws, call.file);
            calls.push_back(call);
        }
    }
    return calls;
}

// The position of the first call from `from` on that `is` picks, or -1.
template <typename Pick>
int Find(const std::vector<Call>& calls, int from, Pick is) {
    for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i)
        if (is(calls[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

// Every call of a save from the bytes of "a" to those of "b" fails in turn: alone, as a
// disk error does, or with every call after it, as a full disk does. A save that fails
// says so and leaves the old bytes: put back at once where they could be written, else
// kept in a copy that the next start puts back (and says so) unless the new bytes are in
// whole. A save that goes on despite a failed call has its bytes in the file. Nothing
// stays behind after the next start.
TEST(FailingCalls, ASaveThatFailsPartWayLeavesTheOldBytesOrPutsThemBackNextTime) {
    struct Row {
        const char* what;
        bool hardLinked;
        const char* after;  // "" one call alone, "+" every one from it on
        int error;
    };
    const Row rows[] = {{"replaced, one call", false, "", EIO},
                        {"replaced, full disk", false, "+", ENOSPC},
                        {"in place, one call", true, "", EIO},
                        {"in place, one call, no room", true, "", ENOSPC},
                        {"in place, full disk", true, "+", ENOSPC},
                        {"in place, failing disk", true, "+", EIO}};
    for (const Row& row : rows) {
        Saved saved(row.hardLinked);
        ASSERT_EQ(saved.Run("a").exitStatus, 0);
        const std::string bytesA = ReadBytes(saved.path);
        ASSERT_EQ(saved.Run("b").exitStatus, 0);
        const std::string bytesB = ReadBytes(saved.path);
        WriteBytes(saved.path, bytesA);
        const std::vector<Call> traced = Calls(saved.RunWithSeam("b", {"TRACE_CALLS=1"}).errors);
        const std::size_t count = traced.size();
        ASSERT_GE(count, 5u) << row.what;  // a replaced save: write, flush, swap, unlink, flush
        int failed = 0;
        for (int call = 1; call <= static_cast<int>(count); ++call) {
            const std::string when = std::string(row.what) + ", call " + std::to_string(call);
            WriteBytes(saved.path, bytesA);  // in place: both names stay one file
            const test::ProgramRun run =
                saved.RunWithSeam("b", {"FAIL_AT_CALL=" + std::to_string(call) + row.after,
                                        "FAIL_ERRNO=" + std::to_string(row.error)});
            const std::string atFailure = ReadBytes(saved.path);
            if (run.exitStatus == 0) {
                EXPECT_TRUE(atFailure == bytesB) << when;
            } else {
                ++failed;
                ASSERT_EQ(run.exitStatus, 1) << when << ": " << run.errors;
                EXPECT_NE(run.errors.find("Unable to write to " + saved.path), std::string::npos)
                    << when << ": " << run.errors;
                // The folder's flush comes after the swap: ours is in, and its failure is
                // told all the same.
                const bool folderFlush = traced[call - 1].name == "fsync" &&
                                         traced[call - 1].file == saved.dir.File("mail");
                if (*row.after == '\0' && !folderFlush) {
                    EXPECT_TRUE(atFailure == bytesA) << when << ": not put back";
                }
                if (folderFlush) {
                    EXPECT_TRUE(atFailure == bytesB) << when;
                }
            }
            const test::ProgramRun next = saved.Run("open");
            ASSERT_EQ(next.exitStatus, 0) << when << ": " << next.errors;
            const bool putBack =
                next.errors.find("as it was before a save that was cut short") != std::string::npos;
            EXPECT_EQ(putBack, atFailure != bytesA && atFailure != bytesB) << when;
            // Where not even the put-back could be written, the next start cannot tell the
            // new bytes, whole in the file, from those of a save killed after its last write.
            const std::string now = ReadBytes(saved.path);
            EXPECT_TRUE(now == (run.exitStatus == 0 || atFailure == bytesB ? bytesB : bytesA))
                << when << ": " << run.errors << next.errors;
            saved.ExpectNothingLeft(when);
        }
        EXPECT_GE(failed, 3) << row.what;
        if (row.hardLinked) {
            EXPECT_EQ(ReadBytes(saved.dir.File("other/EUDORA.INI")), ReadBytes(saved.path))
                << row.what;
        }
    }
}

bool IsWrite(const Call& call) {
    return call.name.rfind("pwrite", 0) == 0 || call.name == "write" ||
           call.name.rfind("ftruncate", 0) == 0;
}

// Replaced: the temporary file is written, flushed, and only then swapped in; the folder
// is flushed after the swap.
TEST(CallOrder, TheNewFileIsFlushedBeforeItTakesTheOldOnesPlace) {
    Saved saved(false);
    const test::ProgramRun run = saved.RunWithSeam("b", {"TRACE_CALLS=1"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<Call> calls = Calls(run.errors);
    const std::string temporary = saved.dir.File("mail/.EUDORA.INI.brisko-");
    const auto onTemporary = [&](const Call& c) { return c.file.rfind(temporary, 0) == 0; };
    const int swap = Find(
        calls, 0, [&](const Call& c) { return c.name.rfind("rename", 0) == 0 && onTemporary(c); });
    ASSERT_GE(swap, 0) << run.errors;
    int lastWrite = -1;
    for (int i = 0; i < swap; ++i)
        if (IsWrite(calls[i]) && onTemporary(calls[i]))
            lastWrite = i;
    ASSERT_GE(lastWrite, 0) << run.errors;
    const int flush =
        Find(calls, lastWrite, [&](const Call& c) { return c.name == "fsync" && onTemporary(c); });
    EXPECT_TRUE(flush > lastWrite && flush < swap) << run.errors;
    EXPECT_GT(
        Find(calls, swap,
             [&](const Call& c) { return c.name == "fsync" && c.file == saved.dir.File("mail"); }),
        swap)
        << run.errors;
}

// In place: the copy of the old bytes (in the state folder, named after the file) is whole
// on the disk, under its final name, before the first byte of the file is written; it goes
// only once the file is flushed.
TEST(CallOrder, AWriteInPlaceStartsOnlyOnceItsCopyIsOnTheDisk) {
    Saved saved(true);
    const test::ProgramRun run = saved.RunWithSeam("b", {"TRACE_CALLS=1"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::vector<Call> calls = Calls(run.errors);
    const std::string copies = saved.dir.File("state/brisko/");
    const std::string temporary = copies + ".EUDORA.INI-";
    const auto onTemporary = [&](const Call& c) { return c.file.rfind(temporary, 0) == 0; };
    const auto onFile = [&](const Call& c) { return c.file == saved.path; };
    const int firstWrite = Find(calls, 0, [&](const Call& c) { return IsWrite(c) && onFile(c); });
    ASSERT_GE(firstWrite, 0) << run.errors;
    const int copyWritten =
        Find(calls, 0, [&](const Call& c) { return IsWrite(c) && onTemporary(c); });
    const int copyFlushed = Find(
        calls, copyWritten, [&](const Call& c) { return c.name == "fsync" && onTemporary(c); });
    const int copyNamed = Find(calls, copyFlushed,
                               [&](const Call& c) { return c.name == "rename" && onTemporary(c); });
    EXPECT_TRUE(copyWritten >= 0 && copyWritten < copyFlushed && copyFlushed < copyNamed &&
                copyNamed < firstWrite)
        << run.errors;
    const int copyGone = Find(calls, firstWrite, [&](const Call& c) {
        return c.name == "unlink" && c.file.rfind(copies + "EUDORA.INI-", 0) == 0 &&
               c.file.size() > 14 && c.file.compare(c.file.size() - 14, 14, ".brisko-backup") == 0;
    });
    ASSERT_GT(copyGone, firstWrite) << run.errors;
    int lastWrite = firstWrite;
    for (int i = firstWrite; i < copyGone; ++i)
        if (IsWrite(calls[i]) && onFile(calls[i]))
            lastWrite = i;
    const int flushed =
        Find(calls, lastWrite, [&](const Call& c) { return c.name == "fsync" && onFile(c); });
    EXPECT_TRUE(flushed > lastWrite && flushed < copyGone) << run.errors;
}

}  // namespace
}  // namespace brisko
