// The command line's side of the channel on Windows: the pipe a window listens on, found
// by every name of the settings file, and the answer read back whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "startup/instance_channel.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

TEST(InstanceChannelWin, EveryHardLinkSharesTheFilesName) {
    test::TempDir dir;
    const std::string ini = dir.File("EUDORA.INI"), link = dir.File("other.ini");
    test::WriteBytes(ini, "[Settings]\r\n");
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), ini.c_str(), nullptr));
    const InstanceAddresses a = AddressesFor(ini), b = AddressesFor(link);
    // The first name comes from the place of the file and the second from the file itself, so a
    // hard link changes the first alone.
    ASSERT_EQ(a.names.size(), 2u);
    ASSERT_EQ(b.names.size(), 2u);
    EXPECT_NE(a.names[0], b.names[0]);                               // two places
    EXPECT_EQ(a.names[1], b.names[1]);                               // one file
    EXPECT_EQ(AddressesFor(dir.File("eudora.ini")).names, a.names);  // names ignore case
}

TEST(InstanceChannelWin, TheRequestReachesTheWindowsPipeAndItsAnswerComesBack) {
    test::TempDir dir;
    const std::string ini = dir.File("EUDORA.INI");
    test::WriteBytes(ini, "[Settings]\r\n");
    // With nobody listening the result is empty, which a caller can tell from an answer with a
    // status.
    EXPECT_FALSE(HandOver(ini, {HandOverRequest::Kind::Use, "Work"})) << "no window is open";

    // The pipe gets the file's own name and not the place's, so HandOver can reach it only if it
    // tries more than the first name.
    const std::string pipeName = "\\\\.\\pipe\\" + AddressesFor(ini).names[1];
    // Made before the thread starts and before HandOver is called, so the client finds the name
    // whichever of the two runs first.
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string request;
    std::thread window([&] {
        // A client may open the pipe between its creation and this call. The call then fails with
        // ERROR_PIPE_CONNECTED, which still means a client is there.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[256];
        DWORD n = 0;
        // A byte pipe keeps no borders between writes, so one read may bring part of a request.
        // The newline tells when it is complete.
        while (request.find('\n') == std::string::npos &&
               ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
            request.append(buffer, n);
        const std::string answer =
            EncodeAnswer({2, Message("no profile named \"").Name("Work").Text("\"")});
        DWORD written = 0;
        WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
        // Disconnecting throws away what the client has not read yet. The flush waits until it has
        // read everything, so it must come first.
        FlushFileBuffers(pipe);
        DisconnectNamedPipe(pipe);
    });
    // A window still waiting for a client when a check fails is let go, so the test ends.
    struct Join {
        std::thread& thread;
        const std::string& name;
        HANDLE pipe;
        ~Join() {
            HANDLE client = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            thread.join();
            if (client != INVALID_HANDLE_VALUE)
                CloseHandle(client);
            // The thread works with this handle until it ends, so the close has to follow the
            // join.
            CloseHandle(pipe);
        }
    } join{window, pipeName, pipe};

    const std::optional<HandOverAnswer> answer =
        HandOver(ini, {HandOverRequest::Kind::Run, "Work"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 2);
    EXPECT_EQ(answer->message.Bytes(), "no profile named \"Work\"");
    EXPECT_EQ(answer->message.Pieces()[1].kind, Message::Kind::Name);
    const InstanceAddresses addresses = AddressesFor(ini);
    // The caller gave a kind and a NAME but no keys: HandOver fills in both from the path, the
    // place's first.
    EXPECT_EQ(request, "brisko1 " + addresses.keys[0] + "," + addresses.keys[1] + " run Work\n");
}

// A window that takes a request and then does not answer (stopped, say) is given up on
// after 5 s with a message and status 1; a run that it has acknowledged is waited for as
// long as the client runs.
TEST(InstanceChannelWin, AWindowThatDoesNotAnswerIsGivenUpOn) {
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
        const std::string ini = dir.File("EUDORA.INI");
        test::WriteBytes(ini, "[Settings]\r\n");
        const std::string pipeName = "\\\\.\\pipe\\" + AddressesFor(ini).names[0];
        HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096,
                                       4096, 0, nullptr);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        std::thread window([&] {
            if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
                return;
            char buffer[256];
            DWORD n = 0;
            ReadFile(pipe, buffer, sizeof buffer, &n, nullptr);
            if (!c.acknowledges)
                return;  // the pipe stays open, and silent, until the test ends
            DWORD written = 0;
            WriteFile(pipe, kTaken.data(), static_cast<DWORD>(kTaken.size()), &written, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerMs + 1000));
            const std::string answer = EncodeAnswer({7, Message("the client ended")});
            WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
            FlushFileBuffers(pipe);
            DisconnectNamedPipe(pipe);
        });
        std::future<std::optional<HandOverAnswer>> handedOver;
        // Closing the pipe ends a hand-over that still waits, so the test ends either way.
        struct Join {
            std::thread& thread;
            HANDLE pipe;
            ~Join() {
                thread.join();
                CloseHandle(pipe);
            }
        } join{window, pipe};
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
