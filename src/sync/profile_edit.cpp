#include "sync/profile_edit.h"

#include "profiles/name_compare.h"
#include "profiles/profile_store.h"

namespace brisko {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

std::string CheckedProfileName(const StringList& table, int index, const std::string& typed) {
    std::string name = Trimmed(typed);
    if (name.empty())
        throw RenameRefusal("A profile needs a name");
    if (name.front() == '[' || name.front() == ';')
        throw RenameRefusal("A profile name cannot start with \"" + name.substr(0, 1) + "\"");
    for (int i = 0; i < table.LineCount(); ++i) {
        if (i != index && SameName(table.NameAt(i), name))
            throw RenameRefusal("There is already a profile named \"" + table.NameAt(i) + "\"");
    }
    return name;
}

void RenameProfile(Session& session, int index, const std::string& name) {
    StringList& table = *session.profileTable;
    table.PutLine(index, name + "=" + table.ValueOf(table.NameAt(index)));
    SaveProfiles(session.paths.clientIniPath, table);
}

void DeleteProfile(Session& session, int index) {
    StringList remaining = *session.profileTable;
    remaining.DeleteLine(index);
    SaveProfiles(session.paths.clientIniPath, remaining);
    session.profileTable->DeleteLine(index);
}

}  // namespace brisko
