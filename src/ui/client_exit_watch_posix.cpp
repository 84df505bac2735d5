#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/client_exit_watch.h"

namespace brisko {

struct ClientExitWatch::Watcher {
    std::int64_t processId = 0;
    int descriptor = -1;  // our own copy of the launcher's
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> poll;

    ~Watcher() {
        notifier.reset();  // the notifier goes before its descriptor is closed
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

ClientExitWatch::ClientExitWatch(ClientLauncher& launcher) : launcher_(launcher) {}

ClientExitWatch::~ClientExitWatch() = default;

void ClientExitWatch::Watch(const ClientProcessInfo& client) {
    auto watcher = std::make_unique<Watcher>();
    Watcher* w = watcher.get();
    w->processId = client.processId;
    const int own = launcher_.ExitDescriptor(client);
    w->descriptor = own < 0 ? -1 : ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (w->descriptor >= 0) {
        w->notifier = std::make_unique<QSocketNotifier>(w->descriptor, QSocketNotifier::Read);
        QObject::connect(w->notifier.get(), &QSocketNotifier::activated, [this, w] { Ended(w); });
    } else {
        w->poll = std::make_unique<QTimer>();
        w->poll->setInterval(10);
        QObject::connect(w->poll.get(), &QTimer::timeout, [this, w] {
            if (launcher_.Reap(w->processId))
                Ended(w);
        });
        w->poll->start();
    }
    watchers_.push_back(std::move(watcher));
}

void ClientExitWatch::Ended(Watcher* watcher) {
    launcher_.Reap(watcher->processId);
    // This runs inside the notifier's or the timer's own signal: they go once control is
    // back in the event loop, and the descriptor only after its notifier.
    if (QSocketNotifier* notifier = watcher->notifier.release()) {
        notifier->setEnabled(false);
        const int descriptor = std::exchange(watcher->descriptor, -1);
        QObject::connect(notifier, &QObject::destroyed, [descriptor] { ::close(descriptor); });
        notifier->deleteLater();
    }
    if (QTimer* poll = watcher->poll.release()) {
        poll->stop();
        poll->deleteLater();
    }
    watchers_.erase(std::find_if(watchers_.begin(), watchers_.end(),
                                 [watcher](const auto& w) { return w.get() == watcher; }));
}

}  // namespace brisko
