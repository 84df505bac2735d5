#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "launcher/client_process.h"

namespace brisko {

// Wakes the window's event loop when a client it started ends, and has the launcher reap
// it then, so that no client is left behind as a zombie and the wait sleeps until there
// is something to do. On Linux it listens on the client's process descriptor (a copy of
// its own, so that the launcher closing its descriptor never pulls one from under a live
// notifier); on Windows on the process handle; elsewhere it looks every 10 ms.
class ClientExitWatch {
public:
    explicit ClientExitWatch(ClientLauncher& launcher);
    ~ClientExitWatch();
    ClientExitWatch(const ClientExitWatch&) = delete;
    ClientExitWatch& operator=(const ClientExitWatch&) = delete;

    void Watch(const ClientProcessInfo& client);

private:
    struct Watcher;
    void Ended(Watcher* watcher);

    ClientLauncher& launcher_;
    std::vector<std::unique_ptr<Watcher>> watchers_;
};

}  // namespace brisko
