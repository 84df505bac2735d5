// Saves killed part way, in processes of their own, and the next Brisko that opens the
// file: it finds the old bytes or the new ones, never a mix, and nothing left behind.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <utility>

#include "profiles/profile_store.h"
#include "storage/settings_lock.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kClient = "[Settings]\r\nRealName=Ann\r\n\r\n[Dialup]\r\nx=1\r\n";

// A settings file that is replaced by a rename, or one with a second name, which is
// written where it stands; the state folder, where copies go, or beside the file where the
// user has no state folder (here: its path runs through a file), the file's folder being
// the user's alone.
struct SaveSetup {
    const char* what;
    bool hardLinked;
    bool copyBeside = false;
};
const SaveSetup kSetups[] = {
    {"replaced", false}, {"in place", true}, {"in place, copy beside the file", true, true}};

class Files {
public:
    explicit Files(bool hardLinked, bool copyBeside = false) : path(dir.File("mail/EUDORA.INI")) {
        ::mkdir(dir.File("mail").c_str(), 0755);
        ::mkdir(dir.File("state").c_str(), 0700);
        WriteBytes(path, kClient);
        WriteBytes(dir.File("mail/EUDORA.EXE"), "MZ");
        if (hardLinked) {
            EXPECT_EQ(::link(path.c_str(), dir.File("mail/second name.ini").c_str()), 0);
        }
        env = {"XDG_STATE_HOME=" +
               (copyBeside ? dir.File("mail/EUDORA.EXE/state") : dir.File("state"))};
        entries = test::FolderEntries(dir.File("mail"));
    }
    test::ProgramRun Run(const std::string& what, std::vector<std::string> more = {}) const {
        more.insert(more.begin(), env.begin(), env.end());
        return test::RunProgram(SAVE_ONCE, {path, what}, more, 20000);
    }
    // The file as a save of "a" leaves it, and as one of "b": what a killed save must
    // leave one of. Empty texts when a save fails.
    std::pair<std::string, std::string> BothSaves() const {
        if (Run("a").exitStatus != 0)
            return {};
        std::string bytesA = ReadBytes(path);
        if (Run("b").exitStatus != 0)
            return {};
        return {std::move(bytesA), ReadBytes(path)};
    }
    // Nothing of ours is left: no copy, no temporary file, in either folder.
    void ExpectNothingLeft(const std::string& when) const {
        EXPECT_EQ(test::FolderEntries(dir.File("mail")), entries) << when;
        const std::vector<std::string> state = test::FolderEntries(dir.File("state"));
        if (state.empty())
            return;
        EXPECT_EQ(state, std::vector<std::string>{"brisko"}) << when;
        EXPECT_EQ(test::FolderEntries(dir.File("state/brisko")), std::vector<std::string>{})
            << when;
    }

    TempDir dir;
    std::string path;
    std::vector<std::string> env;
    std::vector<std::string> entries;
};

// What the next start found after each kill.
struct Tally {
    int old = 0, neu = 0, rolledBack = 0, torn = 0, copiesBeside = 0;
};

// `bytesA` is the old content where the order of the saves is known (else either may be).
void Judge(const Files& files, const std::string& bytesA, const std::string& bytesB,
           const std::string& when, Tally& tally, bool orderKnown = true) {
    // A file that holds either whole has nothing to be put back, and the next start says so.
    const std::string atKill = ReadBytes(files.path);
    const bool torn = atKill != bytesA && atKill != bytesB;
    // The next Brisko: the program itself where this build has it.
#ifdef BRISKO_PROGRAM
    std::vector<std::string> env = files.env;
    env.push_back("-DISPLAY");
    env.push_back("-WAYLAND_DISPLAY");
    const test::ProgramRun next =
        test::RunProgram(BRISKO_PROGRAM, {"--list", files.dir.File("mail/EUDORA.EXE")}, env, 30000);
#else
    const test::ProgramRun next = files.Run("open");
#endif
    ASSERT_EQ(next.exitStatus, 0) << when << ": " << next.errors;
    const std::string now = ReadBytes(files.path);
    const bool rolledBack =
        next.errors.find("as it was before a save that was cut short") != std::string::npos;
    if (rolledBack)
        ++tally.rolledBack;
    else if (now == bytesA)
        ++tally.old;
    else if (now == bytesB)
        ++tally.neu;
    else
        ++tally.torn;
    EXPECT_TRUE(now == bytesA || now == bytesB)
        << when << ": a torn file of " << now.size() << " bytes";
    EXPECT_TRUE(!rolledBack || !orderKnown || now == bytesA) << when;
    EXPECT_EQ(rolledBack, torn) << when << ": " << next.errors;
    files.ExpectNothingLeft(when);
}

void Report(const char* test, const char* what, const Tally& t) {
    std::cout << test << " (" << what << "): old " << t.old << ", new " << t.neu << ", rolled back "
              << t.rolledBack << ", torn " << t.torn << "\n";
}

// Cut short at each of its system calls in turn (the in-place write's chunks among them),
// then opened by the next Brisko.
TEST(ProfileStoreCrash, ASaveKilledAtAnyCallLeavesTheOldOrTheNewBytes) {
    for (const SaveSetup& setup : kSetups) {
        Files files(setup.hardLinked, setup.copyBeside);
        const std::pair<std::string, std::string> saves = files.BothSaves();
        const std::string &bytesA = saves.first, &bytesB = saves.second;
        ASSERT_FALSE(bytesA.empty() || bytesB.empty());
        ASSERT_GT(bytesB.size(), 2 * (std::size_t{1} << 16)) << "a write of several chunks";

        Tally tally;
        // Longer and shorter: a shorter one has its old end still to cut.
        for (const auto& [from, to] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
            const std::string& bytesFrom = *from == 'a' ? bytesA : bytesB;
            const std::string& bytesTo = *from == 'a' ? bytesB : bytesA;
            const std::vector<std::string> seam = {
                std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                // A sanitizer's runtime would want to come first.
                "ASAN_OPTIONS=verify_asan_link_order=0"};
            bool completed = false;
            for (int call = 1; call < 200 && !completed; ++call) {
                WriteBytes(files.path, bytesFrom);  // in place: both names stay one file
                std::vector<std::string> env = seam;
                env.push_back("KILL_AT_CALL=" + std::to_string(call));
                const test::ProgramRun run = files.Run(to, env);
                const std::string when = std::string(setup.what) + ", " + from + " to " + to +
                                         ", call " + std::to_string(call);
                if (run.exitStatus == 0) {
                    completed = true;
                    EXPECT_EQ(ReadBytes(files.path), bytesTo) << when;
                    files.ExpectNothingLeft(when);
                    continue;
                }
                ASSERT_EQ(run.exitStatus, 128 + SIGKILL) << when << ": " << run.errors;
                // At most one copy of the old bytes, in the state folder or beside the file,
                // for the user's eyes only; besides, at most the file being made.
                const std::string beside = files.path + ".brisko-backup";
                std::vector<std::string> copies = {beside};
                const std::string state = files.dir.File("state/brisko");
                if (test::Exists(state))
                    for (const std::string& name : test::FolderEntries(state))
                        copies.push_back(state + "/" + name);
                for (const std::string& copy : copies) {
                    struct stat st {};
                    if (::stat(copy.c_str(), &st) == 0) {
                        EXPECT_EQ(st.st_mode & 07777, 0600u) << when << ": " << copy;
                    }
                }
                EXPECT_LE(copies.size(), 3u) << when << ": the copy and the one being made";
                EXPECT_LE(test::FolderEntries(files.dir.File("mail")).size(),
                          files.entries.size() + (setup.copyBeside ? 2 : 1))
                    << when << ": the copy and the one being made, no more";
                EXPECT_TRUE(setup.copyBeside || !test::Exists(beside)) << when;
                tally.copiesBeside += test::Exists(beside);
                Judge(files, bytesFrom, bytesTo, when, tally);
            }
            EXPECT_TRUE(completed) << setup.what;
        }
        if (setup.hardLinked) {
            EXPECT_GT(tally.rolledBack, 0) << "no kill fell inside the write";
            EXPECT_TRUE(!setup.copyBeside || tally.copiesBeside > 0) << "no copy beside the file";
            EXPECT_EQ(ReadBytes(files.dir.File("mail/second name.ini")), ReadBytes(files.path));
        }
        Report("killed at each call", setup.what, tally);
    }
}

// Killed at a random moment of saves that run one after the other.
TEST(ProfileStoreCrash, ASaveKilledAtARandomMomentLeavesTheOldOrTheNewBytes) {
    for (const SaveSetup& setup : kSetups) {
        Files files(setup.hardLinked, setup.copyBeside);
        const std::pair<std::string, std::string> saves = files.BothSaves();
        const std::string &bytesA = saves.first, &bytesB = saves.second;
        ASSERT_FALSE(bytesA.empty() || bytesB.empty());

        StringList tableA, tableB;
        for (int i = 0; i < 2000; ++i) {
            tableA.AddLine("Profile " + std::to_string(i) + "={A" + std::to_string(i) +
                           "},{x},{x@y},{}");
            tableB.AddLine("Other " + std::to_string(i) + "={B" + std::to_string(i) +
                           "},{x},{x@y},{" + std::string(40, 'q') + "}");
        }
        std::mt19937 random(20261221);
        Tally tally;
        for (int kill = 0; kill < 25; ++kill) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::putenv(const_cast<char*>(files.env[0].c_str()));
                for (;;) {
                    SettingsLock lock;
                    const auto turn = lock.Take(files.path);
                    SaveProfiles(files.path, tableA);
                    SaveProfiles(files.path, tableB);
                }
            }
            ::usleep(1000 + random() % 40000);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            Judge(files, bytesA, bytesB, std::string(setup.what) + ", kill " + std::to_string(kill),
                  tally, false);
        }
        Report("killed at random moments", setup.what, tally);
    }
}

// The state folder keeps copies only of files that are still there, as they are: the
// next start removes those of ours whose file is gone, and leaves what is not a copy of ours.
TEST(ProfileStoreCrash, CopiesOfFilesThatAreGoneAreRemoved) {
    Files files(true);
    const std::string state = files.dir.File("state/brisko");
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    const std::pair<std::string, std::string> saves = files.BothSaves();
    ASSERT_FALSE(saves.first.empty());
    // A save of the file's second name cut short once its copy is made.
    const std::string gone = files.dir.File("mail/second name.ini");
    bool copyMade = false;
    for (int call = 1; call < 200 && !copyMade; ++call) {
        WriteBytes(gone, saves.first);
        const test::ProgramRun run = test::RunProgram(
            SAVE_ONCE, {gone, "b"},
            {files.env[0], std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
             "ASAN_OPTIONS=verify_asan_link_order=0", "KILL_AT_CALL=" + std::to_string(call)},
            20000);
        ASSERT_NE(run.exitStatus, 0) << "no call left a copy";
        copyMade = test::FolderEntries(state).size() == 1 &&
                   test::FolderEntries(state)[0].find("second name.ini-") == 0;
    }
    ASSERT_TRUE(copyMade);
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    WriteBytes(files.path, kClient);
    WriteBytes(state + "/notes.brisko-backup", "not one of ours");
    ASSERT_EQ(::chmod((state + "/notes.brisko-backup").c_str(), 0600), 0);
    ASSERT_EQ(files.Run("open").exitStatus, 0);
    EXPECT_EQ(test::FolderEntries(state), std::vector<std::string>{"notes.brisko-backup"});
    EXPECT_EQ(ReadBytes(files.path), kClient);
}

}  // namespace
}  // namespace brisko
