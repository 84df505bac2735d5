#pragma once

// The claim of a settings file by a window, and the channel the window listens on for
// later starts on the same file: plain C++ on both systems, Unix sockets in the user's
// runtime folder on POSIX (instance_posix.cpp), named pipes on Windows (instance_win.cpp).
// The window only waits on ReadyHandle() in its event loop, calls Serve() when it is
// ready, and carries out what Serve() delivers (instance_channel.h has the protocol).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/brisko_error.h"
#include "startup/instance_channel.h"

namespace brisko {

class InstanceClaim {
public:
    enum class Outcome {
        Claimed,      // this process is the one for the file: its channel listens
        AnotherRuns,  // another window has the file, and has been asked to the front
        NoAnswer,     // another window has the file, and does not answer: problem() says so
        Unguarded,    // nothing safe to listen on: problem() says why
    };
    enum class Rebind {
        Unchanged,  // the file's names are those listened on, or none could be added
        Changed,    // the channel listens under the file's names as they are now
        Busy,       // another start holds the claim's turn: ask again a little later
    };
    // A request of a start for the window to carry out: Front, Use or Run. Checks,
    // requests for another file and ones that cannot be read are answered here.
    struct Request {
        std::uint64_t connection = 0;  // for Answer
        HandOverRequest request;
    };

    InstanceClaim();
    ~InstanceClaim();  // releases the claim
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    // Claims the settings file for this process, or asks the window that has it to the
    // front. Starts that claim at the same moment take turns; what a window that died
    // left behind is taken over.
    Outcome Claim(const std::string& settingsFile);
    const Message& problem() const;

    // What the window's event loop waits on once claimed, the same until the release: a
    // descriptor that is readable (POSIX) or an event handle that is set (Windows) while
    // Serve has something to do.
    std::intptr_t ReadyHandle() const;

    // Takes what has arrived: accepts starts, reads their requests, drops connections
    // that send too much or nothing whole in time, and answers what needs no window. The
    // requests read whole are given once each, to be answered with Answer.
    std::vector<Request> Serve();
    // The milliseconds until Serve must run for a connection's deadline, -1 for none.
    int NextDeadlineMs() const;
    // Sends the window's answer to the start that asked, and ends the connection.
    void Answer(std::uint64_t connection, const HandOverAnswer& answer);

    // Listens under the settings file's names as they are now: a save that replaced the
    // file gave it a new number, and a start through a hard link made since asks under
    // that one. Never waits for another start's turn. A name held by a window on the same
    // file is left to it; one held by a window on another file (named after a number its
    // file had before) is taken over.
    Rebind Follow();

    // Stops listening and removes what the claim made (its sockets), in the starts' turn,
    // so that a start at that moment never removes those of a window that has just
    // claimed the file. Connections not answered yet are ended.
    void Release();

private:
    struct Parts;  // the system's own
    std::unique_ptr<Parts> parts_;
};

}  // namespace brisko
