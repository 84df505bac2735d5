#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/ini_file.h"
#include "profiles/string_list.h"

namespace brisko {

// The section of the client's settings file that holds the profiles, one key each.
inline constexpr std::string_view kProfileSection = "Brisko";

// Reads the profile section into a new table, which takes the place of `table`, and gives
// the table's names in `names`, line for line. Every key with a non-empty value becomes a
// line of its own with its own value, in file order, from every copy of the section; a
// name that repeats an earlier one without regard to letter case is loaded as "name (2)"
// (or the next free number). Never fails: a missing file or section gives an empty table.
// `names` are views of the table's own text: good while the table lives and the line stays.
void LoadProfiles(const IniFile& ini, std::unique_ptr<StringList>& table,
                  std::vector<std::string_view>& names);
// The same from a file already read.
void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table,
                  std::vector<std::string_view>& names);
// The same without the list of names, for a reader that has the table's (NameAt).
void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table);

// The value of the profile that a load would give the name `name` (without regard to
// letter case), found where it stands without loading the table: the first key of that
// name that has a value. Nothing when no key has that name and a value; only a load can
// tell then (a repeat loaded as "name (2)", say).
std::optional<std::string> FindProfileValue(const IniDocument& doc, std::string_view name);

// Rewrites the profile section from the table in one change of the file: every copy of the
// section goes, and the table's lines are written as one section where the first copy
// stood. A profile line that is as it was read goes back exactly as the file held it. A
// failed save leaves the file as it was. It waits `writerWaitMs` at most each time for
// another program to finish writing the file (IniFile).
void SaveProfiles(const std::string& iniPath, const StringList& table,
                  int writerWaitMs = kWriterWaitMs);
// The same for an operation that has read the file already: `read` is that reading.
void SaveProfiles(const std::string& iniPath, const StringList& table, IniDocument read);

// Each line's name with the line's value as ValueOf(NameAt(i)) gives it (the value of the
// first line of that name), in one pass: what a save writes, and what a match compares.
// The views point into the table's lines.
std::vector<KeyView> NamesAndValues(const StringList& table);
// The same for line `i` alone, read where it stands; `distinct` is
// table.NamesAreDistinct(), asked once for all the lines. Each line's value is its own
// while the names are distinct, as they are after a load.
inline KeyView NameAndValueAt(const StringList& table, int i, bool distinct) {
    const std::string_view line = table.LineAt(i);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};  // no name that ValueOf could find: the save refuses the empty key
    const std::string_view name = line.substr(0, eq);
    if (distinct)
        return {name, line.substr(eq + 1)};
    const std::string_view first = table.LineAt(table.IndexOfName(name));
    return {name, first.substr(first.find('=') + 1)};
}

// "Profile " and the number after the table's last line, or the next number up whose name
// no line has.
std::string NewProfileName(const StringList& table);

}  // namespace brisko
