// The channel's descriptor, watched by Qt's event loop. No Qt network module: it would
// add its libraries to every start of the window.
#include <QSocketNotifier>

#include "ui/single_instance.h"

namespace brisko {

QObject* SingleInstance::WatchChannel() {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(claim_.ReadyHandle()),
                                         QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::Serve);
    return notifier;
}

}  // namespace brisko
