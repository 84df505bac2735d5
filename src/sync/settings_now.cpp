#include "sync/settings_now.h"

#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "sync/profile_sync.h"

namespace brisko {

SettingsNow ReadSettingsNow(Session& session, std::string_view selected) {
    const IniDocument doc = IniFile(session.paths.clientIniPath).ReadDocument();
    std::unique_ptr<StringList> table;
    SettingsNow now;
    LoadProfiles(doc, table, now.names);
    const StringList identity = ReadIdentity(doc);
    now.identity = {"", identity.ValueOf(kIdentityKeys[0]), identity.ValueOf(kIdentityKeys[1]),
                    identity.ValueOf(kIdentityKeys[2])};
    now.match = FindMatchingProfile(*table, identity, selected);
    session.profileTable = std::move(table);
    return now;
}

}  // namespace brisko
