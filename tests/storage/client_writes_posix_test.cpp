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
    "[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\n\r\n[Settings]\r\nRealName=Ann\r\n"
    "SMTPServer=smtp.example\r\n";

TEST(ClientWrites, TheClientsRewriteAtEveryStepOfASaveLosesNothingAndNeverFails) {
    for (const bool hardLinked : {false, true}) {
        bool completed = false;
        for (int call = 1; call < 60 && !completed; ++call) {
            TempDir dir;
            const std::string path = dir.File("EUDORA.INI");
            WriteBytes(path, kClient);
            if (hardLinked) {
                ASSERT_EQ(::link(path.c_str(), dir.File("second name.ini").c_str()), 0);
            }
            const std::string when =
                std::string(hardLinked ? "in place" : "replaced") + ", call " + std::to_string(call);
            test::RunningProgram save(SAVE_ONCE, {path, "add", "New"},
                                      {"XDG_STATE_HOME=" + dir.File("state"),
                                       std::string("LD_PRELOAD=") + KILL_AT_CALL_LIBRARY,
                                       "ASAN_OPTIONS=verify_asan_link_order=0",
                                       "STOP_AT_CALL=" + std::to_string(call)});
            ASSERT_TRUE(Eventually([&] { return test::ProcessState(save.pid()) == 'T' || save.Wait(0); }))
                << when;
            if (save.Wait(0)) {
                completed = true;  // the save ended before this call
                EXPECT_EQ(*save.Wait(0), 0) << when << save.Errors();
                continue;
            }
            // The client opens the file as Wine does, and cuts it.
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fd, 0) << when << ": the client's open failed: " << std::strerror(errno);
            std::string bytes(1 << 16, '\0');
            bytes.resize(static_cast<std::size_t>(::pread(fd, bytes.data(), bytes.size(), 0)));
            ASSERT_EQ(::ftruncate(fd, 0), 0);
            ::kill(static_cast<pid_t>(save.pid()), SIGCONT);
            // The save goes on while the file is empty: it must wait for the client.
            ASSERT_TRUE(Eventually([&] { return test::Sleeps(save.pid()) || save.Wait(0); })) << when;
            const std::string written = bytes + "CheckMail=5\r\n";
            ASSERT_EQ(::pwrite(fd, written.data(), written.size(), 0),
                      static_cast<ssize_t>(written.size()));
            ::close(fd);
            ASSERT_EQ(save.Wait(20000), std::optional<int>(0)) << when << ": " << save.Errors();
            const std::string now = ReadBytes(path);
            // Whichever came first, both changes are in, and nothing else was lost.
            for (const char* kept : {"[Brisko]\r\n", "Work={Ann},{ann},{ann@x},{pw}\r\n",
                                     "New={New},{x},{x@y},{}\r\n", "[Settings]\r\n",
                                     "RealName=Ann\r\n", "SMTPServer=smtp.example\r\n",
                                     "CheckMail=5\r\n"})
                EXPECT_NE(now.find(kept), std::string::npos) << when << ": " << kept << "\n" << now;
            EXPECT_EQ(now.find("[Settings]"), now.rfind("[Settings]")) << when << "\n" << now;
        }
        EXPECT_TRUE(completed) << hardLinked;
    }
}

}  // namespace
}  // namespace brisko
