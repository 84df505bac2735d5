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
        if (value.empty() || name.empty()) continue;  // holds no identity
        std::string loadedName = name;
        std::string folded = FoldedName(name);
        if (used.count(folded)) {
            for (int k = 2;; ++k) {
                loadedName = name + " (" + std::to_string(k) + ")";
                folded = FoldedName(loadedName);
                if (!isTaken(folded) && !used.count(folded)) break;
            }
        }
        used.insert(std::move(folded));
        loaded->AddLine(loadedName + "=" + value);
        loadedNames.push_back(std::move(loadedName));
    }
    names = std::move(loadedNames);
    table = std::move(loaded);
}

std::vector<KeyValue> SectionKeys(const StringList& table) {
    // Each line is written with the value of the first line of its name, as ValueOf gives
    // it; the index of first lines makes that one pass instead of a scan per line.
    const int count = table.LineCount();
    std::unordered_map<std::string, int> firstLine;
    firstLine.reserve(static_cast<std::size_t>(count));
    std::vector<KeyValue> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = table.NameAt(i);
        const std::string& line = table.LineAt(i);
        if (line.find('=') == std::string::npos) {
            keys.emplace_back(std::move(name), table.ValueOf(name));
            continue;
        }
        const int first = firstLine.try_emplace(FoldedName(name), i).first->second;
        const std::string& source = table.LineAt(first);
        keys.emplace_back(std::move(name), source.substr(source.find('=') + 1));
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
