#pragma once

// Windows only: what the system's error codes mean.
#include <string>

namespace brisko {

// FormatMessage's text for the code, without its closing full stop and line break, as
// our messages add their own.
std::string WindowsErrorText(unsigned long code);

// The errno value that says the same, for the reasons the file service carries: EACCES,
// ENOENT, EBUSY (another program holds the file), ENOSPC, EROFS, EEXIST; EIO for the rest.
int ErrnoOf(unsigned long code);

}  // namespace brisko
