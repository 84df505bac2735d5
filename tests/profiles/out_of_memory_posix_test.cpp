// A settings file larger than the memory the system lets Brisko have: the real program,
// under a limit on its address space, says so in one line and changes nothing, on the
// command line and in the window alike.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A sparse file of 2 GB (a few real bytes, then zeros that take no disk) beside a client
// and a mail folder, and a limit of 512 MB on the address space of the program run.
struct HugeSettings {
    TempDir dir;
    std::string exe = dir.File("EUDORA.EXE"), ini = dir.File("EUDORA.INI");
    struct stat before {};
    HugeSettings() {
        test::WriteBytes(exe, "");
        test::WriteBytes(ini, "[Settings]\r\nRealName=A\r\n[Brisko]\r\nWork={B},{},{},{}\r\n");
        EXPECT_EQ(::truncate(ini.c_str(), 2LL << 30), 0);
        ::stat(ini.c_str(), &before);
    }
    std::vector<std::string> Limited(const std::string& program,
                                     const std::vector<std::string>& args) const {
        std::vector<std::string> all = {"-c", "ulimit -v 524288 && exec \"$0\" \"$@\"", program};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {exe, ini, dir.path()});
        return all;
    }
    void ExpectUnchanged() const {
        struct stat after {};
        ASSERT_EQ(::stat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
};

TEST(OutOfMemory, TheCommandLineSaysSoWithStatusOneAndWritesNothing) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"--list"}, {"--use", "Work"}, {"--run", "Work"}}) {
        HugeSettings s;
        const test::ProgramRun run =
            test::RunProgram("/bin/sh", s.Limited(BRISKO_PROGRAM, action),
                             {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}, 30000);
        EXPECT_EQ(run.exitStatus, 1) << action[0];
        EXPECT_EQ(run.errors, "brisko: Not enough memory to read " + s.ini + "\n") << action[0];
        EXPECT_EQ(run.output, "") << action[0];
        s.ExpectUnchanged();
        EXPECT_EQ(test::FolderEntries(s.dir.path()),
                  (std::vector<std::string>{"EUDORA.EXE", "EUDORA.INI"}));
    }
}

TEST(OutOfMemory, TheWindowSaysSoInItsErrorBoxAndWritesNothing) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
    HugeSettings s;
    const std::string log = s.dir.File("messages.log");
    test::RunningProgram window("/bin/sh", s.Limited(BRISKO_ANSWERING_BOXES, {}),
                                {"QT_QPA_PLATFORM=offscreen", "BRISKO_TEST_MESSAGE_LOG=" + log});
    // The capture at the window's first activation reads the file and fails; its error
    // box is the event we wait for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto box = [&] { return test::Exists(log) ? test::ReadBytes(log) : std::string(); };
    while ((box().empty() || box().back() != '\n') && std::chrono::steady_clock::now() < deadline &&
           !window.Wait(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(box(), "") << "no box; errors: " << window.Errors();
    EXPECT_EQ(box(),
              "Zoravi Dodazov Azarid\tcritical\tOK\tNot enough memory to read " + s.ini + ".\n");
    s.ExpectUnchanged();
}

}  // namespace
}  // namespace brisko
