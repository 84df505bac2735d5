#include <unistd.h>

#include "startup/console.h"

namespace brisko {

void UseParentConsole() {}

bool ErrorsReachATerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace brisko
