#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/brisko_error.h"

namespace brisko {

// The channel between the one Brisko window open on a settings file and a later start on
// the same file: another window asks it to come to the front; the command line hands it a
// --use or --run, which the window applies as a click in its list would, and answers with
// the exit status the command line ends with.
//
// Each request is one line, "brisko1 KEYS front", "brisko1 KEYS use NAME", "brisko1 KEYS
// run NAME", "brisko1 KEYS capture" or "... capture NAME", "... rename OLD=NEW" (a name
// holds no "="), "... delete NAME", or "brisko1 KEYS check" (KEYS: the file's AddressKeys
// as the start sees them, joined by ","; NAME: the profile's name as the settings file
// holds it), ended by a line feed, at most
// kMaxRequestBytes in all: the window reads no more of a connection and drops it. The
// answer is the status in decimal and a line feed, then the pieces of a message, each a
// kind letter (T, P or N, as Message::Kind), the length in decimal, ":" and the bytes; or
// "x" and a line feed from a window that is not on that file (its socket may be named
// after a file number that a save has freed and another file has taken since). A check
// only asks which of the two: a window on that file answers "0", and does nothing. The
// window closes the connection after its answer.
//
// Every wait has an end. A window answers within kAnswerMs; a use or run that it takes it
// acknowledges at once with kTaken (carrying out nothing for a start that has given up),
// and then answers when it is done: a run when the client has ended, a use within
// kUseAnswerMs. A start that sends nothing whole within kIdleMs is dropped, as the oldest
// such one is when kMaxWaitingStarts others wait.
struct HandOverRequest {
    enum class Kind { Front, Use, Run, Check, Capture, Rename, Delete };
    Kind kind = Kind::Front;
    std::string profile;  // for a rename its OLD name, for a capture empty or its NAME
    std::vector<std::string> keys = {};  // which file the start means
    std::string newName = {};            // NEW of a rename
};

struct HandOverAnswer {
    int status = 0;
    Message message;          // empty when there is nothing to say
    bool otherFile = false;   // the window is on another file: nothing was done
    bool unanswered = false;  // the window did not answer in time (not sent)
};

inline constexpr std::size_t kMaxRequestBytes = 4096;
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// How long a start waits for a window's answer, or for the acknowledgement of a use or a
// run.
inline constexpr int kAnswerMs = 5000;
// How long a use waits for its answer once acknowledged: longer than any wait of the
// window's own on the way (the settings file's turn ends after 30 s).
inline constexpr int kUseAnswerMs = 60000;
inline constexpr int kIdleMs = 1000;
inline constexpr std::size_t kMaxWaitingStarts = 16;
inline constexpr std::string_view kTaken = "+\n";

std::string EncodeRequest(const HandOverRequest& request);
// The request in `line` (without its line feed); nothing for anything else.
std::optional<HandOverRequest> DecodeRequest(std::string_view line);
std::string EncodeAnswer(const HandOverAnswer& answer);
std::optional<HandOverAnswer> DecodeAnswer(std::string_view bytes);

// Where the window open on a settings file listens. A file has two names, and the window
// listens on both: one of the folder that holds it and its name there (which stays when a
// save replaces the file by a new one), and one of the file itself, the same through every
// hard link (a file with more than one link is written in place, so it stays too).
struct InstanceAddresses {
    std::vector<std::string> keys;   // the file's AddressKeys, one for each name
    std::vector<std::string> names;  // socket paths (POSIX) or pipe names (Windows)
    std::string claimLock;           // serialises the claims of the user's starts
    // Windows: one more pipe for each window of the user, whatever file it is on. A start
    // that finds no window under the file's names asks each of these: a window hears of
    // another program's replace of its file (which gives the file a new number) only a
    // moment later, and listens under the new number only then. Empty on POSIX, where
    // the runtime folder lists them (WindowSockets in instance_posix.h).
    std::vector<std::string> windows;
    std::optional<Message> problem;  // why no address can be had safely
};
InstanceAddresses AddressesFor(const std::string& settingsFile);

// Hands `request` to the window open on `settingsFile`, waits for its answer and gives it;
// nothing when no window is open on the file. Plain C++: the command line loads no Qt.
// Raises BriskoError when a window took the request but ended before it answered. A
// window that does not answer in time is given up on with status 1 and NoAnswer's message.
std::optional<HandOverAnswer> HandOver(const std::string& settingsFile,
                                       const HandOverRequest& request);

// "The Brisko window open on FILE does not answer".
Message NoAnswer(const std::string& settingsFile);

// The answer in what a window sent, after its acknowledgement if any: nothing when it is
// not whole. `taken`: the acknowledgement was there.
std::optional<HandOverAnswer> AnswerIn(std::string_view bytes, bool* taken = nullptr);

// A short, fixed-length name for a file's identity: a socket's path has little room.
std::string AddressKey(std::string_view identity);

// Whether a request means the file whose keys are `own`, as they are now.
bool MeansFile(const HandOverRequest& request, const std::vector<std::string>& own);

// The answer of a window on `settingsFile` to a request that needs no window: one that
// cannot be read, one for another file, a check. Nothing for one the window carries out.
std::optional<HandOverAnswer> AnswerWithoutWindow(const std::optional<HandOverRequest>& request,
                                                  const std::string& settingsFile);

}  // namespace brisko
