/*
 * Renames and deletes profiles in the session's table and saves the section to the client's
 * settings file. CheckedProfileName only validates, so it has to run before RenameProfile, which
 * writes the name it is given.
 */
#include "sync/profile_edit.h"

#include "base/name_compare.h"
#include "profiles/ini_document.h"
#include "profiles/profile_name.h"
#include "profiles/profile_store.h"

namespace brisko {

std::string CheckedProfileName(const StringList& table, int index, const std::string& typed) {
    // Blanks around a key's name would not read back: the file trims them.
    std::string name(IniDocument::TrimBlanks(typed));
    if (std::optional<Message> fault = FaultOfProfileName(name))
        throw RenameRefusal(std::move(*fault));
    for (int i = 0; i < table.LineCount(); ++i) {
        // Skipping the profile's own line lets "Work" become "WORK", or stay as it is, without
        // clashing with itself.
        if (i != index && SameName(table.NameAt(i), name))
            throw RenameRefusal(
                Message("There is already a profile named \"").Name(table.NameAt(i)).Text("\""));
    }
    return name;
}

void RenameProfile(Session& session, int index, const std::string& name) {
    const auto turn = session.SettingsTurn();
    StringList& table = *session.profileTable;
    table.PutLine(index, name + "=" + table.ValueOf(table.NameAt(index)));
    SaveProfiles(session.paths.clientIniPath, table);
}

void DeleteProfile(Session& session, int index) {
    // Held until the function returns, so the save falls within the turn.
    const auto turn = session.SettingsTurn();
    StringList remaining = *session.profileTable;
    remaining.DeleteLine(index);
    SaveProfiles(session.paths.clientIniPath, remaining);
    session.profileTable->DeleteLine(index);
}

}  // namespace brisko
