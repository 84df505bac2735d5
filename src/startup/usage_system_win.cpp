#include "startup/usage_system.h"

namespace brisko {

const SystemUsage& UsageOnThisSystem() {
    static constexpr SystemUsage kUsage{
        "paths of the last good start (%APPDATA%\\brisko\\last-start), else, in the\n"
        "window only, the client chosen by hand. In a console, brisko is brisko.com:\n"
        "it opens the window by starting brisko.exe beside it, and does not wait.\n",
        "no brisko.exe for the window",
        "the mail client is not there",
    };
    return kUsage;
}

}  // namespace brisko
