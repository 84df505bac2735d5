/*
 * Carries out a handed-over request in two stages: checks against a freshly read file, which can
 * still refuse, then the changes to session, view and identity, and for Run the client's start.
 */
#include "sync/hand_over.h"

#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "sync/client_run.h"
#include "sync/profile_commands.h"
#include "sync/profile_sync.h"

namespace brisko {

HandOverAnswer CarryOutHandOver(Session& session, const HandOverRequest& request, ProfileView& view,
                                ClientRunner& client) {
    const std::string& ini = session.paths.clientIniPath;
    const IniDocument doc = IniFile(ini).ReadDocument();
    std::unique_ptr<StringList> table;
    std::vector<std::string_view> names;
    LoadProfiles(doc, table, names);
    const int index = table->IndexOfName(request.profile);
    if (index < 0)
        return {2, NoProfileNamed(*table, request.profile, ini)};
    // Asked after the name is looked up, so an unknown name answers 2 even while the client runs.
    if (client.Runs())
        return {1, ClientRunsMessage(session.paths.clientExePath)};
    session.profileTable = std::move(table);
    view.SetProfileNames(names);
    view.SelectProfile(index);
    ShowProfile(session, index, view);
    ApplyProfile(session, session.currentProfile);
    HandOverAnswer answer;
    // Without an exit status from the client, the answer keeps the status it was made with.
    if (request.kind == HandOverRequest::Kind::Run)
        if (const std::optional<int> status = client.Run(ini))
            answer.status = *status;
    return answer;
}

}  // namespace brisko
