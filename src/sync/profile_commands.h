#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/brisko_error.h"
#include "startup/instance_channel.h"
#include "sync/session.h"

namespace brisko {

// What the command line (or a window that it hands them to) asks of the profiles, with
// the names as the settings file holds them (Windows-1252).
struct ProfileCommand {
    enum class Kind {
        Capture,  // the tools button's capture; `name` for a new profile, or empty
        Rename,   // `name` becomes `newName`
        Delete,   // `name` goes; one in use has another put in its place
    };
    Kind kind = Kind::Capture;
    std::string name;
    std::string newName;
};

// How it went: the exit status (0; 2 for a name that is not there or that a profile
// cannot have; 1 for a change of the client's identity while it runs) and what to tell
// the user.
struct CommandResult {
    int status = 0;
    Message message;
};

// Carries the command out on the session's settings file by the window's rules: the
// profiles read afresh into the session's table, names checked as the name box checks
// them, one turn on the file for the whole of it. Errors of the file (a failed write, one
// that cannot be read) are raised as they are.
//
// A delete of the profile in use would write another's identity into the client's
// settings. While the client runs (`clientRuns`, asked only then) it keeps them in memory
// and writes them back, so that identity is not written: a window keeps it for the
// client's end (Session::pendingProfile); the command line, which cannot wait, changes
// nothing.
enum class WhileClientRuns { ChangeNothing, KeepForItsEnd };
CommandResult CarryOut(Session& session, const ProfileCommand& command,
                       const std::function<bool()>& clientRuns = {},
                       WhileClientRuns whileClientRuns = WhileClientRuns::ChangeNothing);

// The command that a --capture, --rename or --delete handed over to a window asks for.
ProfileCommand CommandOf(const HandOverRequest& request);

// The profile that NAME most likely means (another letter case or accent, a typo): the
// closest of the table's names, nothing when none is close.
std::optional<std::string> MeantProfile(const StringList& table, const std::string& name);

// "no profile named "NAME" in PATH", with the profile meant when one is close to NAME.
Message NoProfileNamed(const StringList& table, const std::string& name, const std::string& path);

}  // namespace brisko
