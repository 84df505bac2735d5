#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "launcher/client_command.h"

namespace brisko {

// The status a client has while it runs (Windows' STILL_ACTIVE).
inline constexpr std::uint32_t kStillActive = 259;

// What identifies the client started last. Zero before any start, and after a start
// that failed: a status read then finds no process.
struct ClientProcessInfo {
    std::int64_t processId = 0;
    void* processHandle = nullptr;  // Windows only: what the wait there sleeps on
};

struct ClientStatus {
    bool running = false;
    std::uint32_t exitCode = 0;
};

// Starts mail clients and reads their status. Every client it started is reaped once it
// ends, so none is left behind as a zombie, and its status stays readable afterwards.
class ClientLauncher {
public:
    ClientLauncher() = default;
    ~ClientLauncher();
    ClientLauncher(const ClientLauncher&) = delete;
    ClientLauncher& operator=(const ClientLauncher&) = delete;

    // Starts the client as the command says: no shell, no quoting, no splitting; our
    // environment; none of our descriptors; a session (process group) of its own, so that
    // nothing aimed at us reaches it. Raises LaunchError with the system's reason when it
    // cannot be started; `info` then names no process.
    void Start(const ClientCommand& command, ClientProcessInfo& info);

    // Whether the client still runs, and its status: kStillActive while it runs, its exit
    // status once it ended (which may be 259 too: the end is known by itself, not from
    // the status). Nothing for a process that we did not start (or none).
    std::optional<ClientStatus> ReadStatus(const ClientProcessInfo& info);

    // Waits until the client has ended, and gives its status then.
    ClientStatus WaitForEnd(const ClientProcessInfo& info);

    // A descriptor that becomes readable when the client ends, or -1 where the system
    // has none (then Reap() must be called from time to time). It stays ours.
    int ExitDescriptor(const ClientProcessInfo& info) const;

    // Reaps the client if it has ended; gives true when it has.
    bool Reap(std::int64_t processId);

private:
    struct Child {
        int exitDescriptor = -1;
        bool ended = false;
        std::uint32_t exitCode = 0;
        void* handle = nullptr;
    };
    std::map<std::int64_t, Child> children_;
};

}  // namespace brisko
