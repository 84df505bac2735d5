#include "startup/usage_system.h"

namespace brisko {

const SystemUsage& UsageOnThisSystem() {
    static constexpr SystemUsage kUsage{
        "paths of the last good start (~/.config/brisko/last-start), else, in the\n"
        "window only, the client found in the user's Wine prefixes or chosen by hand.\n"
        "No EUDORA.INI beside the client: where the client keeps it (EUDORA, then the\n"
        "user's data folder Qualcomm/Eudora in AppData/Roaming), its folder the mail's.\n"
        "A Windows EUDORA.EXE runs through Wine (WINE), in the Wine prefix it lies in\n"
        "(else WINEPREFIX).\n",
        "no display for the window",
        "the mail client (or Wine) is not there",
    };
    return kUsage;
}

}  // namespace brisko
