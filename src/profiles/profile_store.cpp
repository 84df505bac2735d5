#include "profiles/profile_store.h"

#include <unordered_map>
#include <unordered_set>

#include "profiles/name_compare.h"

namespace brisko {

void LoadProfiles(const IniFile& ini, std::unique_ptr<StringList>& table,
                  std::vector<std::string>& names) {
    auto loaded = std::make_unique<StringList>();
    names.clear();
    const IniDocument doc = ini.ReadDocument();
    const std::vector<KeyView> keys = doc.KeysInEveryCopy(kProfileSection);

    // Names already spoken for: every key of the section, so that a renamed repeat does
    // not take the name of a key that comes later. Made only when a name repeats.
    std::unordered_set<std::string> taken;
    auto isTaken = [&](const std::string& folded) {
        if (taken.empty())
            for (const auto& kv : keys) taken.insert(FoldedName(kv.first));
        return taken.count(folded) > 0;
    };

    std::unordered_set<std::string> used;
    used.reserve(keys.size());
    std::vector<std::string> loadedNames;
    loadedNames.reserve(keys.size());
    for (const auto& [name, value] : keys) {
        if (value.empty() || name.empty())
            continue;  // holds no identity
        std::string loadedName(name);
        std::string folded = FoldedName(name);
        if (used.count(folded)) {
            for (int k = 2;; ++k) {
                loadedName = std::string(name) + " (" + std::to_string(k) + ")";
                folded = FoldedName(loadedName);
                if (!isTaken(folded) && !used.count(folded))
                    break;
            }
        }
        used.insert(std::move(folded));
        std::string line;
        line.reserve(loadedName.size() + 1 + value.size());
        line.append(loadedName).append("=").append(value);
        loaded->AddLine(std::move(line));
        loadedNames.push_back(std::move(loadedName));
    }
    names = std::move(loadedNames);
    table = std::move(loaded);
}

std::vector<KeyView> SectionKeys(const StringList& table) {
    // Each line is written with the value of the first line of its name, as ValueOf gives
    // it; the index of first lines makes that one pass instead of a scan per line.
    const int count = table.LineCount();
    std::unordered_map<std::string, std::string_view> firstValue;
    firstValue.reserve(static_cast<std::size_t>(count));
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
        const auto it = firstValue.try_emplace(FoldedName(name), line.substr(eq + 1)).first;
        keys.emplace_back(name, it->second);
    }
    return keys;
}

void SaveProfiles(const std::string& iniPath, const StringList& table) {
    const std::vector<KeyView> keys = SectionKeys(table);
    IniFile ini(iniPath);
    ini.Change([&](IniDocument& doc) { doc.ReplaceSection(kProfileSection, keys); });
}

std::string NewProfileName(const StringList& table) {
    for (int n = table.LineCount() + 1;; ++n) {
        std::string name = "Profile " + std::to_string(n);
        if (table.IndexOfName(name) < 0)
            return name;
    }
}

}  // namespace brisko
