#pragma once

#include <string>

#include "base/brisko_error.h"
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

// How it went: the exit status (0, or 2 for a name that is not there or that a profile
// cannot have) and what to tell the user.
struct CommandResult {
    int status = 0;
    Message message;
};

// Carries the command out on the session's settings file by the window's rules: the
// profiles read afresh into the session's table, names checked as the name box checks
// them, one turn on the file for the whole of it. Errors of the file (a failed write, one
// that cannot be read) are raised as they are.
CommandResult CarryOut(Session& session, const ProfileCommand& command);

// "no profile named "NAME" in PATH", with the profile meant when one is close to NAME.
Message NoProfileNamed(const StringList& table, const std::string& name, const std::string& path);

}  // namespace brisko
