// The wait's wake-up on Windows: the process handle is signalled when the client ends.
// Built only in a Windows build of the window (not made by the tests here).
#include <QWinEventNotifier>
#include <algorithm>

#include "ui/client_exit_watch.h"

namespace brisko {

struct ClientExitWatch::Watcher {
    std::int64_t processId = 0;
    std::unique_ptr<QWinEventNotifier> notifier;
};

ClientExitWatch::ClientExitWatch(ClientLauncher& launcher) : launcher_(launcher) {}

ClientExitWatch::~ClientExitWatch() = default;

void ClientExitWatch::Watch(const ClientProcessInfo& client) {
    auto watcher = std::make_unique<Watcher>();
    Watcher* w = watcher.get();
    w->processId = client.processId;
    w->notifier = std::make_unique<QWinEventNotifier>(client.processHandle);
    QObject::connect(w->notifier.get(), &QWinEventNotifier::activated, [this, w] { Ended(w); });
    watchers_.push_back(std::move(watcher));
}

void ClientExitWatch::Ended(Watcher* watcher) {
    launcher_.Reap(watcher->processId);
    if (QWinEventNotifier* notifier = watcher->notifier.release()) {
        notifier->setEnabled(false);
        notifier->deleteLater();  // this runs inside its own signal
    }
    watchers_.erase(std::find_if(watchers_.begin(), watchers_.end(),
                                 [watcher](const auto& w) { return w.get() == watcher; }));
}

}  // namespace brisko
