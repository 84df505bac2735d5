#include "sync/profile_sync.h"

#include <new>

#include "profiles/ini_errors.h"
#include "profiles/ini_file.h"
#include "profiles/profile_store.h"
#include "profiles/profile_value.h"
#include "sync/client_run.h"
#include "sync/profile_edit.h"

namespace brisko {

namespace {

// A value holding the delimiter would come back out of the profile shifted, never match
// again, and be stored anew at every start.
void CheckStorable(const StringList& identity) {
    for (std::string_view key : kIdentityKeys) {
        if (identity.ValueOf(key).find(kFieldDelimiter) != std::string::npos)
            throw IdentityRefusal("The client's " + std::string(key) + " holds \"" +
                                  std::string(kFieldDelimiter) +
                                  "\", which a profile cannot store, so it was not captured");
    }
}

std::string CapturedValue(const StringList& identity) {
    return MakeProfileValue(identity.ValueOf(kIdentityKeys[0]), identity.ValueOf(kIdentityKeys[1]),
                            identity.ValueOf(kIdentityKeys[2]), identity.ValueOf(kIdentityKeys[3]));
}

std::string ValueOfLine(const StringList& table, int index) {
    return table.ValueOf(table.NameAt(index));
}

}  // namespace

// One pass over the client's section, however many keys of its own it holds.
void WriteIdentity(IniDocument& doc, const std::string& value) {
    std::string fields[4];
    std::vector<KeyView> keys;
    // ProfileField counts from 1 and the arrays from 0: field 1 goes with kIdentityKeys[0],
    // RealName, and field 4 with kIdentityKeys[3], SavePasswordText.
    for (int field = 1; field <= 4; ++field) {
        fields[field - 1] = ProfileField(field, value);
        keys.emplace_back(kIdentityKeys[field - 1], fields[field - 1]);
    }
    doc.SetValues(kClientSettings, keys);
}

bool ProfileHoldsIdentity(std::string_view value, const StringList& identity) {
    return ProfileFieldsAre(value, identity.ValueOf(kIdentityKeys[0]),
                            identity.ValueOf(kIdentityKeys[1]), identity.ValueOf(kIdentityKeys[2]));
}

void ApplyProfile(const Session& session, int index) {
    const auto turn = session.SettingsTurn();
    const std::string value = ValueOfLine(*session.profileTable, index);
    IniFile(session.paths.clientIniPath).Change([&](IniDocument& doc) {
        WriteIdentity(doc, value);
    });
}

void ApplyProfile(const Session& session, int index, IniDocument read) {
    ApplyProfileValue(session, ValueOfLine(*session.profileTable, index), std::move(read));
}

void ApplyProfileValue(const Session& session, const std::string& value, IniDocument read) {
    IniFile(session.paths.clientIniPath).Change(std::move(read), [&](IniDocument& doc) {
        WriteIdentity(doc, value);
    });
}

StringList ReadIdentity(const IniDocument& doc) {
    const auto values = doc.FirstValues(
        kClientSettings, std::vector<std::string_view>(kIdentityKeys.begin(), kIdentityKeys.end()));
    StringList identity;
    for (std::size_t k = 0; k < kIdentityKeys.size(); ++k) {
        // A missing key and an empty value are treated alike: neither adds a line to the identity.
        if (values[k] && !values[k]->empty())
            identity.AddLine(std::string(kIdentityKeys[k]) + "=" + std::string(*values[k]));
    }
    return identity;
}

void ShowProfile(Session& session, int index, ProfileView& view) {
    session.currentProfile = index;
    const StringList& table = *session.profileTable;
    ProfileDetails details;
    details.name = table.NameAt(index);
    const std::string value = table.ValueOf(details.name);
    details.realName = ProfileField(1, value);
    details.popAccount = ProfileField(2, value);
    details.returnAddress = ProfileField(3, value);
    view.ShowDetails(details);
}

int FindMatchingProfile(const StringList& table, const StringList& identity,
                        std::string_view preferred) {
    const std::string realName = identity.ValueOf(kIdentityKeys[0]);
    const std::string popAccount = identity.ValueOf(kIdentityKeys[1]);
    const std::string returnAddress = identity.ValueOf(kIdentityKeys[2]);
    // Each line read where it stands, with no list of them all.
    const bool distinct = table.NamesAreDistinct();
    int last = -1;
    int picked = -1;
    for (int i = 0; i < table.LineCount(); ++i) {
        const auto [name, value] = NameAndValueAt(table, i, distinct);
        if (!ProfileFieldsAre(value, realName, popAccount, returnAddress))
            continue;
        last = i;
        if (picked < 0 && !preferred.empty() && name == preferred)
            picked = i;
    }
    return picked >= 0 ? picked : last;
}

CaptureOutcome Capture(Session& session, CaptureTrigger trigger, ProfileView& view,
                       const std::string& name, const std::function<bool()>& clientRuns) {
    const auto turn = session.SettingsTurn();
    // One read of the file for both sections, the profiles and the client's identity, and
    // for the one change the capture makes.
    const std::string& path = session.paths.clientIniPath;
    IniDocument doc = IniFile(path).ReadDocument();
    std::vector<std::string_view> names;
    StringList identity;
    try {
        LoadProfiles(doc, session.profileTable, names);
        identity = ReadIdentity(doc);
    } catch (const std::bad_alloc&) {
        throw IniMemoryError(path);
    }
    view.SetProfileNames(names);
    StringList& table = *session.profileTable;
    int found = FindMatchingProfile(table, identity);

    const bool added = found < 0;
    if (added) {
        CheckStorable(identity);
        const std::string newName =
            name.empty() ? NewProfileName(table) : CheckedProfileName(table, -1, name);
        found = table.AddLine(newName + "=" + CapturedValue(identity));
        SaveProfiles(path, table, std::move(doc));
        view.AppendProfileName(newName);
    } else if (trigger == CaptureTrigger::Button) {
        CheckStorable(identity);
        table.PutLine(found, table.NameAt(found) + "=" + CapturedValue(identity));
        SaveProfiles(path, table, std::move(doc));
    } else if (!clientRuns || IdentityIsProfile(doc, ValueOfLine(table, found)) || !clientRuns()) {
        ApplyProfile(session, found, std::move(doc));
    } else {
        session.pendingProfile = table.NameAt(found);
    }
    ShowProfile(session, found, view);
    view.SelectProfile(found);
    return {found, added};
}

}  // namespace brisko
