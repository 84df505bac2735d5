#pragma once

// The single-instance channel's parts that only POSIX systems have: the user's private
// runtime folder, and the claim of a settings file by a window. Plain C++: the window's
// side (ui/single_instance_posix.cpp) watches the sockets claimed here with Qt's event
// loop, without Qt's network module.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/brisko_error.h"
#include "startup/instance_channel.h"

namespace brisko {

// The folder for the user's runtime files: XDG_RUNTIME_DIR when it is a folder of the
// user's own that nobody else may enter, else /tmp/runtime-USER, made when missing (as
// the desktop's libraries do). A folder of another user, a link, or one that others may
// read or enter is never taken. Nothing, and why in `problem`, when none can be had.
std::optional<std::string> RuntimeFolder(Message& problem);

// What a window's start found for its settings file.
struct InstanceClaim {
    enum class Outcome {
        Claimed,      // this process is the one: `listening` holds its sockets
        AnotherRuns,  // another window has the file, and has been asked to the front
        Unguarded,    // no private place for the sockets: `problem` says why
    };
    enum class Rebind {
        Unchanged,  // the file's names are those listened on, or none could be added
        Changed,    // `listening` and `sockets` are the file's names as they are now
        Busy,       // another start holds the claim lock: ask again a little later
    };
    Outcome outcome = Outcome::Claimed;
    std::vector<int> listening;        // non-blocking, listening, close-on-exec
    std::vector<std::string> sockets;  // their paths, removed by ReleaseInstance
    std::vector<ino_t> socketFiles;    // what each path held when it was made
    // The window's own socket, whatever file it is on (one of the WindowSockets): a start
    // that finds no window under the file's names asks each of these.
    int windowListening = -1;
    std::string windowSocket;
    ino_t windowSocketFile = 0;
    std::string claimLock;
    Message problem;
};

// Claims the settings file for this process, or asks the window that has it to the front.
// Starts that claim at the same moment take turns on a lock in the runtime folder (an
// flock, let go by the system when a process dies); a socket left by a Brisko that died
// refuses connections and is taken over.
InstanceClaim ClaimInstance(const std::string& settingsFile);

// Listens under the settings file's names as they are now: a save that replaced the file
// gave it a new number, and a start through a hard link made since asks under that one.
// Under the claim lock, never waited for. A name already held by a window on the same file
// is left to it; one held by a window on another file (named after a number its file had
// before) is taken over. Names given up are closed by the caller, after it stopped watching
// them: their descriptors are added to `retired`, and their socket files removed while
// they are the ones this claim made.
InstanceClaim::Rebind RebindInstance(InstanceClaim& claim, const std::string& settingsFile,
                                     std::vector<int>& retired);

// Closes the claim's sockets and removes them, under the same lock, so that a start at
// that moment never removes the socket of a window that has just claimed the file.
void ReleaseInstance(InstanceClaim& claim);

// The sockets of the user's windows in `runtimeFolder`, one for each, whatever file it is
// on: a window hears of another program's replace of its file (which gives the file a new
// number) a moment later, and listens under the new number only then.
std::vector<std::string> WindowSockets(const std::string& runtimeFolder);

// Connects to the window listening at `socketPath`: the descriptor, or -1 with errno set.
int ConnectToWindow(const std::string& socketPath);

// Sends the request on a connected socket and reads the answer to the end; nothing when
// the window closed the connection without a whole answer. A window that has not answered
// within `timeoutMs` (-1: no limit) is given up on with status 1.
std::optional<HandOverAnswer> Exchange(int socket, const HandOverRequest& request,
                                       int timeoutMs = -1);

}  // namespace brisko
