#include "sync/profile_edit.h"

#include "base/name_compare.h"
#include "profiles/ini_document.h"
#include "profiles/profile_name.h"
#include "profiles/profile_store.h"
#include "sync/profile_sync.h"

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
    const std::string old = table.NameAt(index);
    table.PutLine(index, name + "=" + table.ValueOf(old));
    SaveProfiles(session.paths.clientIniPath, table);
    // A profile waiting for the client's end is the same profile under its new name.
    if (session.pendingProfile && SameName(*session.pendingProfile, old))
        session.pendingProfile = name;
}

DeleteEffect EffectOfDelete(const StringList& table, const StringList& identity, int index) {
    const std::string name = table.NameAt(index);  // a position outside the list fails here
    DeleteEffect effect;
    if (!ProfileHoldsIdentity(table.ValueOf(name), identity))
        return effect;
    for (int i = 0; i < table.LineCount(); ++i)
        if (i != index && ProfileHoldsIdentity(table.ValueOf(table.NameAt(i)), identity))
            return effect;  // another profile keeps the identity
    effect.inUse = true;
    if (index + 1 < table.LineCount())
        effect.replacement = index + 1;
    else if (index > 0)
        effect.replacement = index - 1;
    return effect;
}

Message DeleteQuestion(const StringList& table, int index, const DeleteEffect& effect) {
    Message question("Delete profile \"");
    question.Name(table.NameAt(index)).Text("\"");
    if (!effect.inUse)
        return question;
    question.Text("\n\nThe mail client's settings hold this profile's identity. ");
    if (effect.replacement >= 0)
        return question.Text("Profile \"")
            .Name(table.NameAt(effect.replacement))
            .Text("\" will be put in its place.");
    return question.Text(
        "It is the last profile: the client keeps the identity, and the next start of Brisko "
        "stores it again as a new profile.");
}

void DeleteProfile(Session& session, int index, const DeleteEffect& effect) {
    const auto turn = session.SettingsTurn();
    StringList remaining = *session.profileTable;
    const std::string name = remaining.NameAt(index);
    const std::string deleted = remaining.ValueOf(name);
    const std::string replacement = effect.inUse && effect.replacement >= 0
                                        ? remaining.ValueOf(remaining.NameAt(effect.replacement))
                                        : std::string();
    remaining.DeleteLine(index);
    const std::vector<KeyView> keys = NamesAndValues(remaining);
    IniFile(session.paths.clientIniPath).Change([&](IniDocument& doc) {
        doc.ReplaceSection(kProfileSection, keys);
        // Only while the client still has the deleted profile's identity: one that has
        // changed since the question was asked is the client's own.
        if (!replacement.empty() && ProfileHoldsIdentity(deleted, ReadIdentity(doc)))
            WriteIdentity(doc, replacement);
    });
    session.profileTable->DeleteLine(index);
    if (session.pendingProfile && SameName(*session.pendingProfile, name))
        session.pendingProfile.reset();  // a profile deleted is applied no more
}

}  // namespace brisko
