#pragma once

// What the two sides of the single-instance channel share on Windows: asking a window on
// its pipe, and the turn that the user's starts take to claim a file. The claim is
// startup/instance.h; the command line's hand-over, instance_channel.h.
#include <windows.h>

#include <string>
#include <utility>

#include "startup/instance_channel.h"

namespace brisko {

// What came back on a pipe: `reached` when a window listens there; `bytes`, what it sent
// before it closed the connection; `timedOut` when it had not closed it in time.
struct PipeExchange {
    bool reached = false;
    bool timedOut = false;
    std::string bytes;
};

// Sends `request` on the pipe `name` and reads what comes back: its first reply within
// `timeoutMs` (-1: no limit), then, once a use is acknowledged, the answer within
// kUseAnswerMs, or that of a run without a limit. A window whose instances of the pipe
// stay busy all that time has timed out too.
PipeExchange ExchangeOnPipe(const std::string& name, const HandOverRequest& request, int timeoutMs);

// One read or write on a handle opened for overlapped use, waited for `timeoutMs` at most
// (-1: no limit): the bytes moved, or -1 when it failed (`timedOut` set when the time ran
// out; the operation is cancelled then).
long long TransferOnPipe(HANDLE handle, bool write, void* data, DWORD size, int timeoutMs,
                         bool& timedOut);

// The starts' turn to claim a file: a file that its holder alone has open (denying others
// writing and deleting) and that goes when it is closed, also by the system when the
// holder dies. Given up when this goes; empty when not had.
class ClaimTurn {
public:
    ClaimTurn() = default;
    explicit ClaimTurn(HANDLE file) : file_(file) {}
    ClaimTurn(ClaimTurn&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    ClaimTurn& operator=(ClaimTurn&&) = delete;
    ~ClaimTurn() {
        if (file_)
            CloseHandle(file_);
    }
    explicit operator bool() const { return file_ != nullptr; }

private:
    HANDLE file_ = nullptr;
};

// The turn, waited for `waitMs` at most; empty when another start held it all that time.
ClaimTurn TakeClaimTurn(const std::string& path, int waitMs);

}  // namespace brisko
