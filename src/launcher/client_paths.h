#pragma once

#include <functional>

#include "base/brisko_error.h"
#include "startup/start_paths.h"

namespace brisko {

// Whether the mail client can be given the start paths as they are. A Windows client run
// through Wine opens what Wine's drives make of them, and a name that holds a character
// which Windows does not allow in a name (a backslash, " < > | ? * : or a control
// character) would open another file, or none. Each such path is reported and the start
// fails, before anything is written or started. Opens no file but the executable's
// header; always true where the client is a program of this system.
bool CheckClientPaths(const StartPaths& paths, const std::function<void(const Message&)>& report);

// Why such a path cannot be used, `character` being the first one in it that Windows
// refuses: "cannot be given PATH: it holds ...".
Message UnfitPathMessage(const std::string& path, char character);

}  // namespace brisko
