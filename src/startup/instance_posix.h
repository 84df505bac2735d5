#pragma once

// What the two sides of the single-instance channel share on POSIX systems: the user's
// private runtime folder, where the windows' sockets are, and asking a window on one.
// The claim is startup/instance.h; the command line's hand-over, instance_channel.h.
#include <sys/un.h>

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

// The sockets of the user's windows in `runtimeFolder`, one for each, whatever file it is
// on: a window hears of another program's replace of its file (which gives the file a new
// number) a moment later, and listens under the new number only then.
std::vector<std::string> WindowSockets(const std::string& runtimeFolder);

// The address of the socket at `path`; false when the path is too long for one.
bool FillSocketAddress(const std::string& path, sockaddr_un& address);

// Connects to the window listening at `socketPath`: the descriptor, or -1 with errno set
// (ETIMEDOUT: the window took nobody in for kAnswerMs).
int ConnectToWindow(const std::string& socketPath);

// Sends the request on a connected socket and reads the answer to the end; nothing when
// the window closed the connection without a whole answer. A window that has not replied
// within `timeoutMs` (-1: no limit), or not answered an acknowledged use in kUseAnswerMs,
// is given up on: status 1, `unanswered`.
std::optional<HandOverAnswer> Exchange(int socket, const HandOverRequest& request,
                                       int timeoutMs = -1);

// Asks the window at `socketPath` `kind` for the file whose keys are `keys`, waiting
// kAnswerMs for its answer: the answer, or nothing. `refused`: no connection could be
// made, and why (an errno), else 0.
std::optional<HandOverAnswer> AskWindow(const std::string& socketPath,
                                        const std::vector<std::string>& keys,
                                        HandOverRequest::Kind kind, int& refused);

}  // namespace brisko
