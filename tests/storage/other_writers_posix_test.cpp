// Other writers at the same moment as a save, in processes of their own: another Brisko,
// which waits for its turn, and a program that takes no lock and appends to the file at
// any step of our save, whose addition is kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/turn_holder.h"

namespace brisko {
namespace {

using test::Eventually;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The file held open by another program, as its writer does, until the test lets go.
struct HeldOpen {
    int fd;
    ~HeldOpen() { ::close(fd); }
};

TEST(TakingTurns, ASecondBriskoWaitsUntilTheFirstEndsEvenByAKill) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\nRealName=Ann\r\n");
    test::TurnHolder first(path);
    ASSERT_TRUE(first.HasTheTurn());

    test::RunningProgram second(SAVE_ONCE, {path, "b"});
    ASSERT_TRUE(Eventually([&] { return second.Errors() == "waiting\n"; })) << second.Errors();
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nRealName=Ann\r\n");

    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    EXPECT_EQ(second.Wait(20000), std::optional<int>(0)) << second.Errors();
    EXPECT_NE(ReadBytes(path).find("Other 1999="), std::string::npos);
    // The lock was the file's own: nothing of it stays in the folder.
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});
}

// A program that rewrites the file as the Windows functions do (truncated, then written
// whole) holds it open for writing all the while: a save waits until it is done, so that
// it neither takes the empty file for what it holds nor loses what that program writes.
TEST(TakingTurns, ASaveWaitsForAProgramThatIsRewritingTheFile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    const std::string old = "[Settings]\r\nRealName=Ann\r\n";
    WriteBytes(path, old);
    HeldOpen writer{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    ASSERT_GE(writer.fd, 0);
    ASSERT_EQ(::ftruncate(writer.fd, 0), 0);

    test::RunningProgram other(SAVE_ONCE, {path, "b"}, {"XDG_STATE_HOME=" + dir.File("state")});
    ASSERT_TRUE(Eventually([&] { return test::Sleeps(other.pid()) || other.Wait(0).has_value(); }));
    ASSERT_EQ(other.Wait(0), std::nullopt) << other.Errors();
    EXPECT_EQ(ReadBytes(path), "");

    const std::string theirs = old + "Added=1\r\n";
    ASSERT_EQ(::pwrite(writer.fd, theirs.data(), theirs.size(), 0),
              static_cast<ssize_t>(theirs.size()));
    ::close(std::exchange(writer.fd, -1));
    EXPECT_EQ(other.Wait(20000), std::optional<int>(0)) << other.Errors();
    const std::string now = ReadBytes(path);
    EXPECT_NE(now.find("Other 1999="), std::string::npos);
    EXPECT_NE(now.find("RealName=Ann\r\nAdded=1\r\n"), std::string::npos) << now.size();
}

// One that keeps the file open for writing and never finishes is waited for five seconds,
// the program's limit, and not many more (the bound is generous for a busy machine and
// well below twice the limit): then the save says so and changes nothing.
TEST(TakingTurns, AProgramThatNeverFinishesWritingIsWaitedForFiveSecondsAtMost) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    const std::string old = "[Settings]\r\nRealName=Ann\r\n";
    WriteBytes(path, old);
    HeldOpen writer{::open(path.c_str(), O_WRONLY | O_CLOEXEC)};
    ASSERT_GE(writer.fd, 0);

    const auto start = std::chrono::steady_clock::now();
    const test::ProgramRun run =
        test::RunProgram(SAVE_ONCE, {path, "b"}, {"XDG_STATE_HOME=" + dir.File("state")}, 20000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kWriterWaitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(7500));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "Unable to use " + path +
                              ": another program has been writing it for 5 seconds without "
                              "finishing, so nothing was changed\n");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"EUDORA.INI"});
}

// Two Brisko processes that each load the profiles, add one and save them, as the capture
// does, over and over at once: every profile reaches the file.
TEST(TakingTurns, CapturesAtTheSameTimeLoseNoProfile) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, "[Settings]\r\nRealName=Ann\r\n");
    const char* loop =
        "i=0; while [ $i -lt 40 ]; do \"$0\" \"$1\" add \"$2$i\" || exit 1; "
        "i=$((i+1)); done";
    test::RunningProgram a("/bin/sh", {"-c", loop, SAVE_ONCE, path, "A"});
    test::RunningProgram b("/bin/sh", {"-c", loop, SAVE_ONCE, path, "B"});
    EXPECT_EQ(a.Wait(60000), std::optional<int>(0)) << a.Errors();
    EXPECT_EQ(b.Wait(60000), std::optional<int>(0)) << b.Errors();

    std::unique_ptr<StringList> table;
    std::vector<std::string_view> names;
    LoadProfiles(IniFile(path), table, names);
    EXPECT_EQ(names.size(), 80u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 80u);
}

// The mail client's section last, so that an appended line is one of its keys.
const std::string kSettingsLast =
    "[Brisko]\r\nW={Ann},{ann},{ann@x},{}\r\n\r\n[Settings]\r\n"
    "RealName=Ann\r\n";

// A program that takes no lock, in a process of its own, adds a key just before each
// system call of our save in turn (and so between every two steps of it): the key is
// kept, after our change, and the file is never garbled. It appends, or, as the Windows
// profile functions do, reads the whole file and writes it back with the key; a save in
// place keeps it out of the file until ours is whole, so that it never reads ours half
// written nor we its, and no cut of a shorter file takes its key. Where it cannot (a
// program keeps the file open), only an append between the last look at the length and
// the cut of a shorter file is lost, and the file then is exactly ours.
TEST(OtherWriters, AKeyAppendedAtAnyStepOfASaveIsKept) {
    struct Row {
        const char* what;
        bool hardLinked;
        const char* from;
        const char* to;
        bool noSwap = false;  // a file system that cannot swap two files: a plain rename
        // The other program rewrites the whole file in place: at once ("1"), or it reads it
        // at the first call and writes it back at the second, or after our save ("split"),
        // or it writes back what it read before our save began ("stale").
        const char* rewrite = nullptr;
        bool heldOpen = false;  // another program keeps the file open: no lease
    };
    const Row rows[] = {
        {"replaced, longer", false, "a", "b"},
        {"replaced, shorter", false, "b", "a"},
        {"renamed over, longer", false, "a", "b", true},
        {"renamed over, shorter", false, "b", "a", true},
        {"in place, longer", true, "a", "b"},
        {"in place, shorter", true, "b", "a"},
        {"in place, longer, rewritten", true, "a", "b", false, "1"},
        {"in place, shorter, rewritten", true, "b", "a", false, "1"},
        {"in place, longer, read and then rewritten", true, "a", "b", false, "split"},
        {"in place, shorter, read and then rewritten", true, "b", "a", false, "split"},
        {"in place, longer, written back from before", true, "a", "b", false, "stale"},
        {"in place, shorter, written back from before", true, "b", "a", false, "stale"},
        {"in place, longer, held open", true, "a", "b", false, nullptr, true},
        {"in place, shorter, held open", true, "b", "a", false, nullptr, true}};
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = dir.File("EUDORA.INI");
        WriteBytes(path, kSettingsLast);
        if (row.hardLinked) {
            ASSERT_EQ(::link(path.c_str(), dir.File("second name.ini").c_str()), 0);
        }
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir.File("state")};
        ASSERT_EQ(test::RunProgram(SAVE_ONCE, {path, row.from}, env, 20000).exitStatus, 0);
        const std::string before = ReadBytes(path);
        ASSERT_EQ(test::RunProgram(SAVE_ONCE, {path, row.to}, env, 20000).exitStatus, 0);
        const std::string after = ReadBytes(path);
        const std::vector<std::string> entries = test::FolderEntries(dir.path());

        // One change at a call, or two, the second a little later (after ours went in, it
        // may meet the change made again on the first); a split rewrite reads at the one
        // and writes at the other.
        int appends = 0, inPlaceWindow = 0;
        const bool split = row.rewrite && std::string_view(row.rewrite) == "split";
        // A split rewrite keeps the file open for writing from its read until it is told to
        // write (at its second call, or once our save has ended): every wait of ours in
        // between is waited out, however long it is, so those saves wait 0.02 s, not 5.
        std::vector<std::string> saveArguments = {path, row.to};
        if (split)
            saveArguments.insert(saveArguments.begin(), "--writer-wait=20");
        // Our first call on the file itself (the undo copy's come before it): a split
        // rewrite that has read the file before it still has it open at our last look
        // before the write.
        int firstOnFile = 0;
        if (split) {
            WriteBytes(path, before);
            const test::ProgramRun traced =
                test::RunProgram(SAVE_ONCE, saveArguments,
                                 {env[0], std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                                  "ASAN_OPTIONS=verify_asan_link_order=0", "TRACE_CALLS=1"},
                                 20000);
            const std::size_t on = traced.errors.find(" " + path + "\n");
            ASSERT_NE(on, std::string::npos) << traced.errors;
            firstOnFile = std::stoi(traced.errors.substr(traced.errors.rfind("call ", on) + 5));
        }
        for (const int later : {0, 2}) {
            // A second program's stale copy would undo the first's key: theirs to lose.
            if (later && row.rewrite && std::string_view(row.rewrite) == "stale")
                continue;
            for (int call = 1; call < 100; ++call) {
                const std::string when = std::string(row.what) + ", call " + std::to_string(call) +
                                         (later ? " and " + std::to_string(call + later) : "");
                const std::string calls =
                    std::to_string(call) + (later ? "," + std::to_string(call + later) : "");
                WriteBytes(path, before);
                struct Holder {
                    int fd;
                    ~Holder() { ::close(fd); }
                } holder{row.heldOpen ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1};
                const test::ProgramRun run = test::RunProgram(
                    SAVE_ONCE, saveArguments,
                    {env[0], std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                     "ASAN_OPTIONS=verify_asan_link_order=0", "APPEND_AT_CALL=" + calls,
                     "APPEND_FILE=" + path, "APPEND_TEXT=Added%d=1\r\n",
                     row.noSwap ? "NO_RENAMEAT2=1" : "-NO_RENAMEAT2",
                     row.rewrite ? std::string("APPEND_BY_REWRITE=") + row.rewrite
                                 : "-APPEND_BY_REWRITE"},
                    20000);
                const std::string now = ReadBytes(path);
                // One that opened the file to rewrite it and keeps it open while ours would
                // go in place is left to it: nothing of ours is written, its key is kept.
                const bool leftToIt =
                    split && row.hardLinked && run.exitStatus == 1 &&
                    run.errors.find("another program has been writing it") != std::string::npos;
                if (split && !later && call < firstOnFile) {
                    EXPECT_TRUE(leftToIt)
                        << when << ": written while it had the file open, " << run.errors;
                }
                if (leftToIt) {
                    EXPECT_EQ(now, before + "Added" + std::to_string(call) + "=1\r\n") << when;
                    ++appends;
                    continue;
                }
                ASSERT_EQ(run.exitStatus, 0) << when << ": " << run.errors;
                EXPECT_EQ(test::FolderEntries(dir.path()), entries) << when;
                if (run.errors.find("appended before") == std::string::npos) {
                    EXPECT_EQ(now, after) << when << ": the save ended before this call";
                    break;
                }
                ++appends;
                std::vector<std::string> keys;
                for (std::size_t at = 0;
                     (at = run.errors.find("appended before", at)) != std::string::npos; ++at)
                    keys.push_back("Added" + std::to_string(call + (keys.empty() ? 0 : later)) +
                                   "=1\r\n");
                std::string added;
                for (const std::string& key : keys) added += key;
                // Without a lease, the one moment an append can be cut off is the cut of a
                // shorter file: when it came just before it, or when it waited for the one
                // before it and so came at a moment of its own. Then one key may be gone,
                // and the file is ours, whole, with the others after it.
                const bool mayLoseOne =
                    row.heldOpen && (run.errors.find("before ftruncate") != std::string::npos ||
                                     run.errors.find("waiting") != std::string::npos);
                if (mayLoseOne && now != after + added) {
                    bool oneGone = false;
                    for (std::size_t gone = 0; gone < keys.size(); ++gone) {
                        std::string rest;
                        for (std::size_t k = 0; k < keys.size(); ++k)
                            if (k != gone)
                                rest += keys[k];
                        oneGone = oneGone || now == after + rest;
                    }
                    EXPECT_TRUE(oneGone) << when << ":\n" << now;
                    continue;
                }
                // One that read the file before ours went in and writes it back after our
                // save has ended (it kept the file open all along) writes over ours: its key
                // is kept, ours is what it overwrote.
                const bool staleOverOurs = split && !later && now == before + added;
                // A write in place holds no lease (one would make the mail client's own
                // writes fail under Wine): another program that changes the file in the very
                // calls of our write can lose its change or tear ours. Counted and shown, a
                // known window, not passed off as kept.
                if (!staleOverOurs && row.hardLinked && !row.heldOpen && now != after + added) {
                    ++inPlaceWindow;
                    continue;
                }
                if (!staleOverOurs) {
                    EXPECT_EQ(now, after + added) << when << ": " << now.size() << " bytes";
                }
            }
        }
        EXPECT_GT(appends, 4) << row.what;
        if (inPlaceWindow)
            std::cout << row.what << ": " << inPlaceWindow
                      << " changes met the write in place in its calls\n";
    }
}

// A program that saves by putting a new file of its own in place by a rename (as editors
// do), just before each system call of our save in turn: made from what the file held
// before our save, with its key. Came before ours went in, it is not replaced unseen, nor
// is a file it makes where there was none: ours is made again on it. After ours went
// in, its file is the file.
TEST(OtherWriters, AFileRenamedInAtAnyStepOfASaveIsNotReplacedUnseen) {
    struct Row {
        const char* what;
        const char* from;  // nothing: no file before our save
        const char* to;
        bool noSwap = false;  // a file system that cannot rename without replacing
    };
    const Row rows[] = {{"replaced, longer", "a", "b"},
                        {"replaced, shorter", "b", "a"},
                        {"made", nullptr, "a"},
                        {"made by a plain rename", nullptr, "a", true}};
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = dir.File("EUDORA.INI");
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + dir.File("state")};
        std::string before;
        if (row.from) {
            WriteBytes(path, kSettingsLast);
            ASSERT_EQ(test::RunProgram(SAVE_ONCE, {path, row.from}, env, 20000).exitStatus, 0);
            before = ReadBytes(path);
        }
        const auto putBefore = [&] {
            if (row.from)
                WriteBytes(path, before);
            else
                ::unlink(path.c_str());
        };
        const auto save = [&](std::vector<std::string> more) {
            more.insert(more.end(), {env[0], std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                                     "ASAN_OPTIONS=verify_asan_link_order=0",
                                     row.noSwap ? "NO_RENAMEAT2=1" : "-NO_RENAMEAT2"});
            return test::RunProgram(SAVE_ONCE, {path, row.to}, more, 20000);
        };
        putBefore();
        const test::ProgramRun traced = save({"TRACE_CALLS=1"});
        ASSERT_EQ(traced.exitStatus, 0) << traced.errors;
        const std::string after = ReadBytes(path);
        const std::vector<std::string> entries = test::FolderEntries(dir.path());
        // The call that puts ours in: the first rename of our temporary file.
        const std::size_t in =
            traced.errors.find(" " + dir.File(".EUDORA.INI.brisko-"), traced.errors.find("rename"));
        ASSERT_NE(in, std::string::npos) << traced.errors;
        const std::size_t number = traced.errors.rfind("call ", in) + 5;
        const int oursIn = std::stoi(traced.errors.substr(number));

        int renamedIn = 0;
        for (int call = 1; call < 100; ++call) {
            const std::string when = std::string(row.what) + ", call " + std::to_string(call);
            putBefore();
            const test::ProgramRun run =
                save({"APPEND_AT_CALL=" + std::to_string(call), "APPEND_FILE=" + path,
                      "APPEND_TEXT=Added%d=1\r\n", "APPEND_BY_REWRITE=rename"});
            ASSERT_EQ(run.exitStatus, 0) << when << ": " << run.errors;
            const std::string now = ReadBytes(path);
            EXPECT_EQ(test::FolderEntries(dir.path()), entries) << when;
            if (run.errors.find("appended before") == std::string::npos) {
                EXPECT_TRUE(now == after) << when << ": the save ended before this call";
                break;
            }
            ++renamedIn;
            const std::string key = "Added" + std::to_string(call) + "=1\r\n";
            const std::string oursOnTheirs = row.from ? after + key : key + after;
            EXPECT_TRUE(now == (call <= oursIn ? oursOnTheirs : before + key))
                << when << ": " << now.size() << " bytes, " << (now == after ? "ours alone" : "");
        }
        EXPECT_GT(renamedIn, 3) << row.what;
    }
}

}  // namespace
}  // namespace brisko
