#include "startup/display_check.h"

namespace brisko {

// A Windows program always has its desktop.
bool DisplayAvailable() {
    return true;
}

void SayNoDisplay() {}

}  // namespace brisko
