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

namespace {

// What a loaded table's lines point into: the file's own text where a line stands there
// as the table holds it, else one block of copies, and the names given to repeats.
struct LoadedTexts {
    std::shared_ptr<const std::string> file;
    std::string block;
    std::deque<std::string> madeNames;
};

// A key line that reads as it stands, "name=value" with nothing around either: the table
// can point at it.
bool StandsAsIs(std::string_view name, std::string_view value) {
    return value.data() == name.data() + name.size() + 1 && name.data()[name.size()] == '=';
}

}  // namespace

void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table,
                  std::vector<std::string>& names) {
    std::vector<KeyView> keys = doc.KeysInEveryCopy(kProfileSection);
    auto texts = std::make_shared<LoadedTexts>();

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

    // The table's lines as name and value, written over the keys they come from (never
    // ahead of them), and the first line of each name; every name is new here, as the
    // repeats are renamed.
    auto used = std::make_unique<NameIndex>(keys.size());
    // The names some keys ahead are hashed and their slots asked for while this one goes
    // in: with many thousands of profiles, waiting for each slot was most of the load.
    constexpr std::size_t kAhead = 16;
    std::uint32_t hashes[kAhead];
    auto hashAhead = [&](std::size_t i) {
        if (i >= keys.size())
            return;
        hashes[i % kAhead] = NameIndex::HashOf(keys[i].first);
        used->Prefetch(hashes[i % kAhead]);
    };
    for (std::size_t i = 0; i < kAhead; ++i) hashAhead(i);

    // Where the profiles are most of the file, the table keeps the file's text and points
    // into it; else it copies the lines into one block and lets the file go. Either way,
    // no allocation per profile. What is known of each line is noted while its text is at
    // hand, in this one pass over the keys.
    std::vector<std::string> loadedNames;
    loadedNames.reserve(keys.size());
    std::vector<bool> standing;
    standing.reserve(keys.size());
    std::size_t count = 0, sectionBytes = 0, standingBytes = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [name, value] = keys[i];
        const std::uint32_t hash = hashes[i % kAhead];
        hashAhead(i + kAhead);  // ahead of the lines written over the keys, never at one
        if (value.empty() || name.empty())
            continue;  // holds no identity
        const std::size_t line = count++;
        std::string_view loadedName = name;
        if (used->Insert(name, line, hash) != line) {
            int& k = nextNumber.try_emplace(FoldedName(name), 2).first->second;
            std::string candidate;
            for (;; ++k) {
                candidate = std::string(name) + " (" + std::to_string(k) + ")";
                if (!isTaken(candidate) && used->Find(candidate) < 0)
                    break;
            }
            ++k;
            loadedName = texts->madeNames.emplace_back(std::move(candidate));
            used->Insert(loadedName, line);
        }
        keys[line] = {loadedName, value};
        const std::size_t bytes = loadedName.size() + 1 + value.size();
        sectionBytes += bytes;
        standing.push_back(StandsAsIs(loadedName, value));
        if (standing.back())
            standingBytes += bytes;
        loadedNames.emplace_back(loadedName);
    }
    keys.resize(count);

    const std::shared_ptr<const std::string> file = doc.SharedText();
    const bool share = 2 * sectionBytes >= file->size();
    texts->block.reserve(share ? sectionBytes - standingBytes : sectionBytes);
    if (share)
        texts->file = file;
    std::vector<std::string_view> lines;
    lines.reserve(count);
    for (std::size_t line = 0; line < count; ++line) {
        const auto [name, value] = keys[line];
        if (!share || !standing[line]) {
            const std::size_t at = texts->block.size();
            texts->block.append(name).append("=").append(value);
            lines.push_back(std::string_view(texts->block).substr(at));
        } else {
            lines.emplace_back(name.data(), name.size() + 1 + value.size());
        }
    }
    // The index moves onto the names as the table holds them.
    used->Repoint([&](std::size_t line) { return lines[line].substr(0, keys[line].first.size()); });
    names = std::move(loadedNames);
    table = std::make_unique<StringList>(std::move(texts), std::move(lines), std::move(used));
}

std::vector<KeyView> NamesAndValues(const StringList& table) {
    // Each line is written with the value of the first line of its name, as ValueOf gives
    // it: its own while the names are distinct, as they are after a load.
    const int count = table.LineCount();
    const bool distinct = table.NamesAreDistinct();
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
        const std::string_view first = distinct ? line : table.LineAt(table.IndexOfName(name));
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
