#pragma once

#include <cstdint>

#include "launcher/client_process.h"

namespace brisko {

// The window's record of its launches.
struct LaunchState {
    ClientProcessInfo ProcessInfo;     // the client started last
    std::uint32_t ClientExitCode = 0;  // kStillActive while it ran at the last status read
    bool Closing = false;              // the window is closing: a running wait ends
};

}  // namespace brisko
