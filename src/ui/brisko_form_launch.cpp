// The launch sequence and the wait for the mail client.
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

#include "launcher/client_running.h"
#include "launcher/launch_error.h"
#include "sync/client_run.h"

#include "ui/brisko_form_private.h"
#include "ui/picture_button.h"
#include "ui/profile_list_box.h"

namespace brisko {

void TBriskoForm::RunClient(const std::string& argument) {
    // A client that cannot be run at all is reported before the window goes away, so
    // that it stays as it was; one whose start fails after all brings it back at once.
    const ClientCommand command =
        MakeClientCommand(d_->session.paths.clientExePath, argument, d_->session.paths.mailDir);
    const QPointer<QWidget> focusBefore = focusWidget();
    MinimiseApplication();
    try {
        Launch(command);
    } catch (...) {
        RestoreApplication(nullptr);
        throw;
    }
    RestoreApplication(focusBefore);
}

void TBriskoForm::MinimiseApplication() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized())
            window->showMinimized();
}

void TBriskoForm::RestoreApplication(QWidget* focus) {
    // A closed window stays closed: shown again, it would keep the program running. One
    // that the user has brought back already is left as the user has it, focus and all.
    if (d_->launch.Closing || !isVisible() || !isMinimized())
        return;
    showNormal();
    raise();
    activateWindow();
    // The focus goes back to the control that had it before the launch (disabling the run
    // button for the wait moved it on).
    if (focus && focus->isEnabled()) {
        focus->setFocus();
        d_->guard.RaiseNestedError();  // leaving the name box may have stored a rename, and failed
    }
}

void TBriskoForm::LaunchClient(const std::string& executable, const std::string& argument,
                               const std::string& directory) {
    Launch(MakeClientCommand(executable, argument, directory));
}

void TBriskoForm::Launch(const ClientCommand& command) {
    d_->launch.Closing = false;
    Exec->setEnabled(false);
    GetCurrent->setEnabled(false);
    try {
        d_->launcher.Start(command, d_->launch.ProcessInfo);
    } catch (const LaunchError&) {
        Exec->setEnabled(true);
        GetCurrent->setEnabled(true);
        throw;
    }
    d_->exitWatch.Watch(d_->launch.ProcessInfo);

    // Sleeps until an event arrives: a window event, or the client's end through its exit
    // descriptor. Handlers that run in here show their own errors, and the wait goes on.
    HandlerGuard::NewEventLoop eventLoop(d_->guard);
    ++d_->clientWaits;
    const auto waitEnds = qScopeGuard([this] { --d_->clientWaits; });
    while (true) {
        const std::optional<ClientStatus> status = d_->launcher.ReadStatus(d_->launch.ProcessInfo);
        if (status)
            d_->launch.ClientExitCode = status->exitCode;
        const bool running = status && status->running;
        QCoreApplication::processEvents(running && !d_->launch.Closing
                                            ? QEventLoop::WaitForMoreEvents
                                            : QEventLoop::AllEvents);
        if (!running || d_->launch.Closing)
            break;
    }

    if (d_->launch.Closing)
        return;
    Exec->setEnabled(true);
    GetCurrent->setEnabled(true);
    // A profile chosen during the wait goes in now, once the handler that started the
    // client has ended.
    if (d_->session.pendingProfile)
        QTimer::singleShot(0, this, [this] { CheckPendingProfile(); });
}

bool TBriskoForm::ClientRuns() const {
    return d_->clientWaits > 0 || ClientIsRunning(d_->session.paths.clientExePath);
}

void TBriskoForm::CheckPendingProfile() {
    if (!d_->session.pendingProfile || d_->formClosed || d_->clientWaits > 0)
        return;  // the end of the window's own wait comes back here
    // A handler under way holds positions in the list; a drag its entry: later.
    if (d_->guard.Busy() || ProfileList->Dragging() || QApplication::activeModalWidget())
        return;
    if (ClientIsRunning(d_->session.paths.clientExePath))
        return;
    Handle([this] {
        if (ApplyPendingProfile(d_->session, *d_) < 0)
            ShowWhatTheFileHolds();  // it has gone meanwhile: the file as it is
    });
}

void TBriskoForm::UpdatePendingLine() {
    d_->pendingLine->Show(d_->session.pendingProfile);
    if (!d_->session.pendingProfile)
        d_->pendingCheck.stop();
    else if (!d_->pendingCheck.isActive())
        d_->pendingCheck.start();
}

}  // namespace brisko
