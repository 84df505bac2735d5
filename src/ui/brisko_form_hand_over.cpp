// What the window does with a --use or --run that the command line handed to it.
#include <QApplication>

#include "launcher/client_process.h"
#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "startup/instance_channel.h"
#include "sync/profile_commands.h"
#include "ui/brisko_form_private.h"

namespace brisko {

// The command line's --capture, --rename and --delete, by the rules it follows itself;
// the window then shows the file as the change left it.
HandOverAnswer TBriskoForm::ManageProfiles(const HandOverRequest& request) {
    ProfileCommand command;
    command.kind = request.kind == HandOverRequest::Kind::Capture  ? ProfileCommand::Kind::Capture
                   : request.kind == HandOverRequest::Kind::Rename ? ProfileCommand::Kind::Rename
                                                                   : ProfileCommand::Kind::Delete;
    command.name = request.profile;
    command.newName = request.newName;
    if (command.kind == ProfileCommand::Kind::Delete)
        d_->nameBoxShowsProfile = false;  // its position may be gone
    const CommandResult result = CarryOut(d_->session, command);
    std::vector<std::string> names;
    for (int i = 0; i < d_->session.profileTable->LineCount(); ++i)
        names.push_back(d_->session.profileTable->NameAt(i));
    d_->SetProfileNames(names);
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
            // The list as the file holds it now, as the command line saw it; a name that
            // has gone meanwhile leaves the window as it was.
            const IniDocument doc = IniFile(ini).ReadDocument();
            std::unique_ptr<StringList> table;
            std::vector<std::string> names;
            LoadProfiles(doc, table, names);
            const int index = table->IndexOfName(request.profile);
            if (index < 0) {
                answer = {
                    2,
                    Message("no profile named \"").Name(request.profile).Text("\" in ").Path(ini)};
                return;
            }
            d_->session.profileTable = std::move(table);
            d_->SetProfileNames(names);
            d_->SelectProfile(index);
            ShowProfile(index);
            ApplyProfile(d_->session.currentProfile);
            if (request.kind != HandOverRequest::Kind::Run)
                return;
            RunClient(ini);
            // A window closed during the wait leaves the client running: nothing to tell.
            if (d_->launch.ClientExitCode != kStillActive)
                answer.status = static_cast<int>(d_->launch.ClientExitCode);
        } catch (const BriskoError& e) {
            answer = {1, e.message()};
        } catch (const std::exception& e) {
            answer = {1, Message(e.what())};
        }
    });
    return answer;
}

}  // namespace brisko
