// What the window does with a --use or --run that the command line handed to it.
#include <QApplication>

#include "launcher/client_process.h"
#include "startup/instance_channel.h"
#include "sync/hand_over.h"
#include "sync/profile_commands.h"
#include "ui/brisko_form_private.h"

namespace brisko {

std::optional<int> TBriskoForm::Private::Run(const std::string& argument) {
    window.RunClient(argument);
    // A window closed during the wait leaves the client running: nothing to tell.
    if (launch.ClientExitCode == kStillActive)
        return std::nullopt;
    return static_cast<int>(launch.ClientExitCode);
}

bool TBriskoForm::Private::Runs() {
    return window.ClientRuns();
}

// The command line's --capture, --rename and --delete, by the rules it follows itself;
// the window then shows the file as the change left it.
HandOverAnswer TBriskoForm::ManageProfiles(const HandOverRequest& request) {
    const ProfileCommand command = CommandOf(request);
    if (command.kind == ProfileCommand::Kind::Delete)
        d_->nameBoxShowsProfile = false;  // its position may be gone
    const CommandResult result = CarryOut(
        d_->session, command, [this] { return ClientRuns(); }, WhileClientRuns::KeepForItsEnd);
    d_->SetProfileNames(d_->session.profileTable->NameViews());
    ShowWhatTheFileHolds();
    return {result.status, result.message};
}

HandOverAnswer TBriskoForm::ApplyHandedOver(const HandOverRequest& request) {
    const std::string& ini = d_->session.paths.clientIniPath;
    if (d_->formClosed)
        return {1, Message("The Brisko window on ").Path(ini).Text(" is closing")};
    // The question of a delete is about an entry of the list as it is: nothing may move
    // under it.
    if (QApplication::activeModalWidget())
        return {1,
                Message("The Brisko window on ")
                    .Path(ini)
                    .Text(" is waiting for an answer in a message box; answer it and try again")};
    HandOverAnswer answer;
    // Inside the guard, so that a handler that runs nested (the name box's exit, when the
    // launch gives the focus back) raises its error here; ours goes to the command line.
    d_->guard.Run([&] {
        try {
            if (request.kind == HandOverRequest::Kind::Capture ||
                request.kind == HandOverRequest::Kind::Rename ||
                request.kind == HandOverRequest::Kind::Delete) {
                answer = ManageProfiles(request);
                return;
            }
            answer = CarryOutHandOver(d_->session, request, *d_, *d_);
        } catch (const BriskoError& e) {
            answer = {1, e.message()};
        } catch (const std::exception& e) {
            answer = {1, Message(e.what())};
        }
    });
    UpdatePendingLine();
    return answer;
}

}  // namespace brisko
