#include "startup/console.h"

#include <unistd.h>

namespace brisko {

void UseParentConsole() {}

bool ErrorsGoToTerminal() {
    return ::isatty(2) == 1;
}

}  // namespace brisko
