#include "startup/console.h"

namespace brisko {

void UseParentConsole() {}

}  // namespace brisko
