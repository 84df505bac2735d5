// The channel's event, watched by Qt's event loop. No Qt network module: the pipes are
// the core's.
#include <windows.h>

#include <QWinEventNotifier>

#include "ui/single_instance.h"

namespace brisko {

QObject* SingleInstance::WatchChannel() {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(claim_.ReadyHandle()), this);
    connect(notifier, &QWinEventNotifier::activated, this, &SingleInstance::Serve);
    return notifier;
}

}  // namespace brisko
