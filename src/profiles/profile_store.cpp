#include "profiles/profile_store.h"

#include <unordered_map>
#include <unordered_set>

#include "profiles/name_compare.h"

namespace brisko {


void LoadProfiles(const IniFile& ini, std::unique_ptr<StringList>& table,
                  std::vector<std::string>& names) {
    auto loaded = std::make_unique<StringList>();
    names.clear();
    const std::vector<KeyValue> keys = ini.KeysInEveryCopy(kProfileSection);

    // Names already spoken for: every key of the section, so that a renamed repeat does
    // not take the name of a key that comes later.
    std::unordered_set<std::string> taken;
    for (const auto& kv : keys) taken.insert(FoldedName(kv.first));

    std::unordered_set<std::string> used;
    std::vector<std::string> loadedNames;
    for (const auto& [name, value] : keys) {
        if (value.empty() || name.empty()) continue;  // holds no identity
        std::string loadedName = name;
        if (used.count(FoldedName(name))) {
            for (int k = 2;; ++k) {
                loadedName = name + " (" + std::to_string(k) + ")";
                const std::string folded = FoldedName(loadedName);
                if (!taken.count(folded) && !used.count(folded)) break;
            }
        }
        used.insert(FoldedName(loadedName));
        loaded->AddLine(loadedName + "=" + value);
        loadedNames.push_back(loadedName);
    }
    names = std::move(loadedNames);
    table = std::move(loaded);
}

std::vector<KeyValue> SectionKeys(const StringList& table) {
    // Each line is written with the value of the first line of its name, as ValueOf gives
    // it; the index makes that one pass instead of a scan per line.
    std::unordered_map<std::string, std::string> firstValue;
    const int count = table.LineCount();
    std::vector<KeyValue> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = table.NameAt(i);
        const std::string& line = table.LineAt(i);
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            keys.emplace_back(name, table.ValueOf(name));
            continue;
        }
        const auto it = firstValue.try_emplace(FoldedName(name), line.substr(eq + 1)).first;
        keys.emplace_back(std::move(name), it->second);
    }
    return keys;
}

void SaveProfiles(const std::string& iniPath, const StringList& table) {
    const std::vector<KeyValue> keys = SectionKeys(table);
    IniFile ini(iniPath);
    ini.Change([&](IniDocument& doc) { doc.ReplaceSection(kProfileSection, keys); });
}

std::string NewProfileName(const StringList& table) {
    for (int n = table.LineCount() + 1;; ++n) {
        std::string name = "Profile " + std::to_string(n);
        if (table.IndexOfName(name) < 0) return name;
    }
}

}  // namespace brisko
