#pragma once

#include <string>

namespace brisko {

// Whether the mail client at `executable` runs now, started by whoever: a process of this
// user's whose program is that very file. On POSIX systems a Windows client runs under
// Wine, whose processes name the program they run as it was given to Wine (a POSIX path,
// or the Windows path of it in the prefix they run in, which must then be the client's).
// Best effort: processes that cannot be looked at (another user's) are not seen.
bool ClientIsRunning(const std::string& executable);

}  // namespace brisko
