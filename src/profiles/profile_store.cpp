#include "profiles/profile_store.h"

#include <deque>
#include <unordered_map>

#include "base/name_compare.h"
#include "profiles/name_index.h"

namespace brisko {

void LoadProfiles(const IniFile& ini, std::unique_ptr<StringList>& table,
                  std::vector<std::string>& names) {
    LoadProfiles(ini.ReadDocument(), table, names);
}

void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table,
                  std::vector<std::string>& names) {
    auto loaded = std::make_unique<StringList>();
    names.clear();
    const std::vector<KeyView> keys = doc.KeysInEveryCopy(kProfileSection);

    // Names already spoken for: every key of the section, so that a renamed repeat does
    // not take the name of a key that comes later. Made only when a name repeats.
    std::unique_ptr<NameIndex> taken;
    auto isTaken = [&](std::string_view name) {
        if (!taken) {
            taken = std::make_unique<NameIndex>(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) taken->Insert(keys[i].first, i);
        }
        return taken->Find(name) >= 0;
    };
    // For each name that repeats, the number its next repeat tries first: the search for
    // a free "name (k)" goes on where the last one ended.
    std::unordered_map<std::string, int> nextNumber;
    std::deque<std::string> madeNames;  // the index holds views into these and the document

    std::vector<std::string> loadedNames;
    loadedNames.reserve(keys.size());
    NameIndex used(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [name, value] = keys[i];
        if (value.empty() || name.empty())
            continue;  // holds no identity
        std::string_view loadedName = name;
        if (used.Insert(name, i) != i) {
            int& k = nextNumber.try_emplace(FoldedName(name), 2).first->second;
            std::string candidate;
            for (;; ++k) {
                candidate = std::string(name) + " (" + std::to_string(k) + ")";
                if (!isTaken(candidate) && used.Find(candidate) < 0)
                    break;
            }
            ++k;
            loadedName = madeNames.emplace_back(std::move(candidate));
            used.Insert(loadedName, i);
        }
        std::string line;
        line.reserve(loadedName.size() + 1 + value.size());
        line.append(loadedName).append("=").append(value);
        loaded->AddLine(std::move(line));
        loadedNames.emplace_back(loadedName);
    }
    names = std::move(loadedNames);
    table = std::move(loaded);
}

std::vector<KeyView> NamesAndValues(const StringList& table) {
    // Each line is written with the value of the first line of its name, as ValueOf gives
    // it; the index of first lines makes that one pass instead of a scan per line.
    const int count = table.LineCount();
    NameIndex firstLine(static_cast<std::size_t>(count));
    std::vector<KeyView> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string_view line = table.LineAt(i);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            // No name that ValueOf could find: the save refuses the empty key.
            keys.emplace_back(std::string_view(), std::string_view());
            continue;
        }
        const std::string_view name = line.substr(0, eq);
        const std::string_view first =
            table.LineAt(static_cast<int>(firstLine.Insert(name, static_cast<std::size_t>(i))));
        keys.emplace_back(name, first.substr(first.find('=') + 1));
    }
    return keys;
}

void SaveProfiles(const std::string& iniPath, const StringList& table) {
    const std::vector<KeyView> keys = NamesAndValues(table);
    IniFile(iniPath).Change([&](IniDocument& doc) { doc.ReplaceSection(kProfileSection, keys); });
}

void SaveProfiles(const std::string& iniPath, const StringList& table, IniDocument read) {
    const std::vector<KeyView> keys = NamesAndValues(table);
    IniFile(iniPath).Change(std::move(read),
                            [&](IniDocument& doc) { doc.ReplaceSection(kProfileSection, keys); });
}

std::string NewProfileName(const StringList& table) {
    for (int n = table.LineCount() + 1;; ++n) {
        std::string name = "Profile " + std::to_string(n);
        if (table.IndexOfName(name) < 0)
            return name;
    }
}

}  // namespace brisko
