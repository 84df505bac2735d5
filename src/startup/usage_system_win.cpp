#include "startup/usage_system.h"

namespace brisko {

const SystemUsage& UsageOnThisSystem() {
    static constexpr SystemUsage kUsage{
        "paths of the last good start (%APPDATA%\\brisko\\last-start), else, in the\n"
        "window only, the client found in the program folders or chosen by hand. No\n"
        "EUDORA.INI beside the client: where the client keeps it (EUDORA, then\n"
        "%APPDATA%\\Qualcomm\\Eudora), its folder the mail's. In a console, brisko is\n"
        "brisko.com: it opens the window by starting brisko.exe beside it, and does not\n"
        "wait.\n",
        "no brisko.exe for the window",
        "the mail client is not there",
    };
    return kUsage;
}

}  // namespace brisko
