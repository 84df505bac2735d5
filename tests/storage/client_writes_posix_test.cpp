// The mail client rewrites its settings file the Windows way (opened without waiting, cut
// to nothing, then written whole), at any moment of a save: the save never takes the empty
// file for what it holds, never makes the client's opening fail, and loses neither the
// client's change nor its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/turn_holder.h"

namespace brisko {
namespace {

using test::Eventually;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kClient =
    "[Brisko]\r\nWork={Ann at Work},{ann.example},{ann@work.example},{pw}\r\n"
    "Home={Ann},{ann},{ann@x},{h}\r\n\r\n[Settings]\r\nRealName=Ann\r\n"
    "SMTPServer=smtp.example\r\nCheckMail=5\r\nLeaveOnServer=1\r\n";
const std::string kClientsKey = "SavedPassword=1\r\n";

// The save's own result on kClient, with no one else about.
std::string SavedAlone(const std::vector<std::string>& save) {
    TempDir dir;
    const std::string path = dir.File("EUDORA.INI");
    WriteBytes(path, kClient);
    std::vector<std::string> arguments{path};
    arguments.insert(arguments.end(), save.begin(), save.end());
    test::RunningProgram alone(SAVE_ONCE, arguments, {"XDG_STATE_HOME=" + dir.File("state")});
    EXPECT_EQ(alone.Wait(20000), std::optional<int>(0)) << alone.Errors();
    return ReadBytes(path);
}

// A save that makes the file longer and one that makes it shorter, which in place end
// differently (the new end written first; the length set last), replacing the file or
// written in place: whichever came first, the file ends as the save made it with the
// client's key added, byte for byte. (Read in the middle of a write in place, the file
// holds ours with the old end still after it; a client that writes that back with its key
// must not leave it so, nor be cut short.)
TEST(ClientWrites, TheClientsRewriteAtEveryStepOfASaveLosesNothingAndNeverFails) {
    for (const std::vector<std::string>& save :
         {std::vector<std::string>{"add", "New"}, std::vector<std::string>{"delete", "Work"}}) {
        const std::string expected = SavedAlone(save) + kClientsKey;
        for (const bool hardLinked : {false, true}) {
            bool completed = false;
            for (int call = 1; call < 60 && !completed; ++call) {
                TempDir dir;
                const std::string path = dir.File("EUDORA.INI");
                WriteBytes(path, kClient);
                if (hardLinked) {
                    ASSERT_EQ(::link(path.c_str(), dir.File("second name.ini").c_str()), 0);
                }
                const std::string when = save[0] + (hardLinked ? ", in place" : ", replaced") +
                                         ", call " + std::to_string(call);
                std::vector<std::string> arguments{path};
                arguments.insert(arguments.end(), save.begin(), save.end());
                // Stopped at the call, and again at the next one.
                test::RunningProgram saving(
                    SAVE_ONCE, arguments,
                    {"XDG_STATE_HOME=" + dir.File("state"),
                     std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                     "ASAN_OPTIONS=verify_asan_link_order=0",
                     "STOP_AT_CALL=" + std::to_string(call) + "," + std::to_string(call + 1)});
                auto stops = [&] {
                    const std::string said = saving.Errors();
                    std::size_t n = 0;
                    for (std::size_t at = said.find("stopped"); at != std::string::npos;
                         at = said.find("stopped", at + 1))
                        ++n;
                    return n;
                };
                ASSERT_TRUE(Eventually([&] {
                    return (stops() == 1 && test::ProcessState(saving.pid()) == 'T') ||
                           saving.Wait(0);
                })) << when;
                if (saving.Wait(0)) {
                    completed = true;  // the save ended before this call
                    EXPECT_EQ(*saving.Wait(0), 0) << when << saving.Errors();
                    continue;
                }
                // The client opens the file as Wine does, reads it, and cuts it.
                const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(fd, 0) << when << ": the client's open failed: " << std::strerror(errno);
                std::string bytes(1 << 16, '\0');
                bytes.resize(static_cast<std::size_t>(::pread(fd, bytes.data(), bytes.size(), 0)));
                ASSERT_EQ(::ftruncate(fd, 0), 0);
                ::kill(static_cast<pid_t>(saving.pid()), SIGCONT);
                // The save goes on while the file is empty: it must wait for the client, which
                // writes then, or at the save's next call if it comes first.
                ASSERT_TRUE(Eventually([&] {
                    return (stops() == 2 && test::ProcessState(saving.pid()) == 'T') ||
                           test::Sleeps(saving.pid()) || saving.Wait(0);
                })) << when;
                const std::string written = bytes + kClientsKey;
                ASSERT_EQ(::pwrite(fd, written.data(), written.size(), 0),
                          static_cast<ssize_t>(written.size()));
                ::close(fd);
                // Let go wherever it stands (it may come to its next call only now).
                ASSERT_TRUE(Eventually([&] {
                    if (test::ProcessState(saving.pid()) == 'T')
                        ::kill(static_cast<pid_t>(saving.pid()), SIGCONT);
                    return saving.Wait(0).has_value();
                })) << when;
                ASSERT_EQ(saving.Wait(20000), std::optional<int>(0))
                    << when << ": " << saving.Errors();
                EXPECT_EQ(ReadBytes(path), expected) << when << "; the client read:\n" << bytes;
            }
            EXPECT_TRUE(completed) << save[0] << " " << hardLinked;
        }
    }
}

}  // namespace
}  // namespace brisko
