// The command line's side of the channel on POSIX systems, against a window that takes a
// request and then does not answer (stopped, say), or acknowledges a run and answers when
// its client has ended, long after.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "startup/instance_posix.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

// The test plays the window itself, with a bare socket and a thread, while HandOver runs in a
// second thread so that its wait can be timed from outside.
TEST(InstanceChannelPosix, AWindowThatDoesNotAnswerIsGivenUpOn) {
    struct Case {
        HandOverRequest::Kind kind;
        bool acknowledges;  // then answers 6 s later
        int status;
    };
    for (const Case& c :
         {Case{HandOverRequest::Kind::Use, false, 1}, Case{HandOverRequest::Kind::Run, false, 1},
          Case{HandOverRequest::Kind::Run, true, 7}}) {
        SCOPED_TRACE(c.acknowledges ? "an acknowledged run" : "no reply");
        test::TempDir dir;
        const std::string runtime = dir.File("run");
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        struct Environment {
            std::string before;
            bool had;
            explicit Environment(const std::string& folder) {
                const char* value = std::getenv("XDG_RUNTIME_DIR");
                // The old value is copied before setenv, which may invalidate the pointer getenv
                // gave. An unset variable is remembered apart from an empty one, so that it can be
                // unset again.
                had = value != nullptr;
                before = value ? value : "";
                ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            }
            ~Environment() {
                had ? ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1)
                    : ::unsetenv("XDG_RUNTIME_DIR");
            }
        } environment(runtime);
        const std::string ini = dir.File("EUDORA.INI");
        test::WriteBytes(ini, "[Settings]\r\n");

        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        ASSERT_TRUE(FillSocketAddress(AddressesFor(ini).names[0], address));
        ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
        // Listening starts before either thread does, so a client that connects before accept4 is
        // called waits in the backlog instead of being refused.
        ASSERT_EQ(::listen(listening, 4), 0);
        int connection = -1;
        std::thread window([&] {
            connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            char buffer[256];
            if (connection < 0 || ::read(connection, buffer, sizeof buffer) <= 0 || !c.acknowledges)
                return;  // the connection stays open, and silent, until the test ends
            ::send(connection, kTaken.data(), kTaken.size(), MSG_NOSIGNAL);
            // One second past kAnswerMs: status 7 can only arrive if the acknowledgement lifted
            // the usual limit on the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerMs + 1000));
            const std::string answer = EncodeAnswer({7, Message("the client ended")});
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::shutdown(connection, SHUT_RDWR);
        });
        // Declared before the Join below and so destroyed after it. The destructor of a future
        // from std::async blocks until its task ends, so the sockets must be closed first. Both go
        // before the Environment, which keeps XDG_RUNTIME_DIR in place while HandOver runs.
        std::future<std::optional<HandOverAnswer>> handedOver;
        // Closing the window's end ends a hand-over that still waits, so the test ends
        // either way.
        struct Join {
            std::thread& thread;
            // A reference, because the window's thread sets it after this object is made; it is
            // read only after the join.
            int& connection;
            int listening;
            ~Join() {
                thread.join();
                if (connection >= 0)
                    ::close(connection);
                ::close(listening);
            }
        } join{window, connection, listening};
        // Without launch::async the task could be deferred, and wait_for would then report that
        // instead of ready.
        handedOver = std::async(std::launch::async, [&] {
            return HandOver(ini, {c.kind, "Work", {}});
        });
        ASSERT_EQ(handedOver.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << "it waits for a window that does not answer";
        const std::optional<HandOverAnswer> answer = handedOver.get();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->message.Bytes(),
                  c.acknowledges ? "the client ended"
                                 : "The Brisko window open on " + ini + " does not answer");
    }
}

}  // namespace
}  // namespace brisko
