#include <cstdlib>

#include "startup/end_signals.h"

namespace brisko {

EndSignals::EndSignals() = default;
EndSignals::~EndSignals() = default;

void EndSignals::EndAsAsked() {
    std::_Exit(1);  // never called: there is nothing to watch
}

}  // namespace brisko
