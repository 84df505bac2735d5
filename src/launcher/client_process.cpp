#include "launcher/client_process.h"

namespace brisko {

bool ClientLauncher::PollEnded() {
    bool running = false;
    for (auto& entry : children_)
        if (!Reap(entry.first))
            running = true;
    return running;
}

}  // namespace brisko
