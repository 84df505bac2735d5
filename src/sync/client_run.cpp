/*
 * Writes a chosen profile into the client's identity at once, or keeps its name in the session
 * until the client has ended. The name is kept rather than the position, because
 * ApplyPendingProfile reads the file afresh and looks it up there.
 */
#include "sync/client_run.h"

#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "profiles/profile_value.h"
#include "sync/profile_sync.h"

namespace brisko {

Message ClientRunsMessage(const std::string& executable) {
    return Message("the mail client ")
        .Path(executable)
        .Text(
            " is running: its identity is not changed while it runs, so nothing was changed; "
            "try again once it has ended");
}

bool ApplyOrKeepProfile(Session& session, int index, bool clientRuns) {
    if (clientRuns) {
        session.pendingProfile = session.profileTable->NameAt(index);
        return true;
    }
    ApplyProfile(session, index);
    // Reached only when ApplyProfile did not throw; after an error the earlier choice is still
    // kept.
    session.pendingProfile.reset();
    return false;
}

int ApplyPendingProfile(Session& session, ProfileView& view) {
    if (!session.pendingProfile)
        return -1;
    const std::string name = std::move(*session.pendingProfile);
    session.pendingProfile.reset();
    const auto turn = session.SettingsTurn();
    // The profiles as the file holds them now: the client may have written it as it ended,
    // and another program may have renamed or deleted profiles meanwhile.
    IniDocument doc = IniFile(session.paths.clientIniPath).ReadDocument();
    std::unique_ptr<StringList> table;
    std::vector<std::string_view> names;
    LoadProfiles(doc, table, names);
    const int index = table->IndexOfName(name);
    if (index < 0)
        return -1;
    // The new table stays local until the name is found, so a vanished profile leaves the
    // session's table and the view alone.
    session.profileTable = std::move(table);
    view.SetProfileNames(names);
    view.SelectProfile(index);
    ShowProfile(session, index, view);
    ApplyProfile(session, index, std::move(doc));
    return index;
}

bool IdentityIsProfile(const IniDocument& doc, const std::string& value) {
    const auto values = doc.FirstValues(
        kClientSettings, std::vector<std::string_view>(kIdentityKeys.begin(), kIdentityKeys.end()));
    // Key k is compared with field k + 1, so the order of kIdentityKeys matters; a missing key
    // counts as a difference.
    for (std::size_t k = 0; k < kIdentityKeys.size(); ++k)
        if (!values[k] || *values[k] != ProfileField(static_cast<int>(k) + 1, value))
            return false;
    return true;
}

}  // namespace brisko
