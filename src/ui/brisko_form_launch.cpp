// The launch sequence and the wait for the mail client.
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "ui/brisko_form.h"
#include "ui/picture_button.h"

namespace brisko {

void TBriskoForm::RunClient(const std::string& argument) {
    MinimiseApplication();
    LaunchClient(session_.paths.clientExePath, argument, session_.paths.mailDir);
    RestoreApplication();
}

void TBriskoForm::MinimiseApplication() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized())
            window->showMinimized();
}

void TBriskoForm::RestoreApplication() {
    // A closed window stays closed: shown again, it would keep the program running.
    if (launch_.Closing || !isVisible() || !isMinimized())
        return;
    showNormal();
    raise();
    activateWindow();
}

void TBriskoForm::WatchForExit(const ClientProcessInfo& client) {
    const int descriptor = launcher_.ExitDescriptor(client);
    if (descriptor < 0) {
        exitPoll_->start();
        return;
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    const std::int64_t id = client.processId;
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, id] {
        notifier->setEnabled(false);
        launcher_.Reap(id);
        notifier->deleteLater();
    });
}

void TBriskoForm::LaunchClient(const std::string& executable, const std::string& argument,
                               const std::string& directory) {
    launch_.Closing = false;
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    Exec->setEnabled(false);
    GetCurrent->setEnabled(false);

    if (launcher_.Start(executable, argument, directory, launch_.ProcessInfo))
        WatchForExit(launch_.ProcessInfo);

    // Sleeps until an event arrives: a window event, or the client's end through its exit
    // descriptor. Handlers that run in here show their own errors, and the wait goes on.
    HandlerGuard::NewEventLoop eventLoop(guard_);
    while (true) {
        std::uint32_t status = 0;
        const bool read = launcher_.ReadStatus(launch_.ProcessInfo, status);
        if (read)
            launch_.ClientExitCode = status;
        const bool running = read && status == kStillActive;
        QCoreApplication::processEvents(running && !launch_.Closing ? QEventLoop::WaitForMoreEvents
                                                                    : QEventLoop::AllEvents);
        if (!running || launch_.Closing)
            break;
    }

    if (launch_.Closing)
        return;
    Exec->setEnabled(true);
    GetCurrent->setEnabled(true);
    if (focusBefore && focusBefore->isEnabled()) {
        focusBefore->setFocus();
        guard_.RaiseNestedError();  // leaving the name box may have stored a rename, and failed
    }
}

}  // namespace brisko
