/*
 * Answers a status read from the record of children, after Reap has had the chance to update it.
 */
#include "launcher/client_process.h"

namespace brisko {

std::optional<ClientStatus> ClientLauncher::ReadStatus(const ClientProcessInfo& info) {
    const auto it = children_.find(info.processId);
    if (it == children_.end())
        return std::nullopt;
    if (!Reap(info.processId))
        return ClientStatus{true, kStillActive};
    // The iterator still holds, because Reap changes the record but erases none.
    return ClientStatus{false, it->second.exitCode};
}

}  // namespace brisko
