#include "profiles/profile_store.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "base/large_pages.h"
#include "base/name_compare.h"
#include "profiles/name_index.h"

namespace brisko {

void LoadProfiles(const IniFile& ini, std::unique_ptr<StringList>& table,
                  std::vector<std::string_view>& names) {
    LoadProfiles(ini.ReadDocument(), table, names);
}

namespace {

// Lines copied for a table, in blocks that never move, so that every line stays a view.
class LineBlocks {
public:
    // The first block's size: the bytes the copies are known to need at most, or a guess.
    explicit LineBlocks(std::size_t first) : next_(std::max<std::size_t>(first, 64)) {}

    std::string_view Add(std::string_view name, std::string_view value) {
        const std::size_t size = name.size() + 1 + value.size();
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
            blocks_.emplace_back().reserve(std::max(size, next_));
            next_ *= 2;
        }
        std::string& block = blocks_.back();
        const std::size_t at = block.size();
        block.append(name).append("=").append(value);
        return std::string_view(block).substr(at);
    }
    // Takes back the line last added.
    void DropLast(std::string_view line) {
        blocks_.back().resize(blocks_.back().size() - line.size());
    }

private:
    std::deque<std::string> blocks_;
    std::size_t next_;
};

// What a loaded table's lines point into: the file's own text where a line stands there
// as the table holds it, else copies, and the lines of repeats with the names given them.
struct LoadedTexts {
    explicit LoadedTexts(std::size_t copies) : copies(copies) {}
    std::shared_ptr<const FileBytes> file;
    LineBlocks copies;
    std::deque<std::string> madeLines;
};

// A key line that reads as it stands, "name=value" with nothing around either: the table
// can point at it.
bool StandsAsIs(std::string_view name, std::string_view value) {
    return value.data() == name.data() + name.size() + 1 && name.data()[name.size()] == '=';
}

// The keys of the section as they come, each handed out some keys after it was read and
// its name hashed and its slot in the index asked for: with many thousands of profiles,
// waiting for each slot was most of the load.
class KeysAhead {
public:
    KeysAhead(IniDocument::KeyWalk& walk, const NameIndex& index) : walk_(walk), index_(index) {
        while (count_ < kAhead && Read(count_)) ++count_;
    }
    bool Next(KeyView& key, std::uint32_t& hash) {
        if (count_ == 0)
            return false;
        key = keys_[head_];
        hash = hashes_[head_];
        if (!Read(head_))
            --count_;
        head_ = (head_ + 1) % kAhead;
        return true;
    }

private:
    static constexpr std::size_t kAhead = 16;
    // Reads the next key into slot `at`, which is free once the walk has gone past it.
    bool Read(std::size_t at) {
        if (!walk_.Next(keys_[at]))
            return false;
        hashes_[at] = NameIndex::HashOf(keys_[at].first);
        index_.Prefetch(hashes_[at]);
        return true;
    }

    IniDocument::KeyWalk& walk_;
    const NameIndex& index_;
    KeyView keys_[kAhead];
    std::uint32_t hashes_[kAhead];
    std::size_t count_ = 0;  // keys read and not yet handed out
    std::size_t head_ = 0;   // the slot of the next to hand out
};

void Load(const IniDocument& doc, std::unique_ptr<StringList>& table,
          std::vector<std::string_view>* names) {
    IniDocument::KeyWalk walk = doc.WalkKeys(kProfileSection);
    const std::size_t bound = walk.LineCount();
    // Where the profiles are most of the file, the table keeps the file's text and points
    // into it; else it copies the lines, at most the section's bytes, and lets the file go.
    // Either way, no allocation per profile.
    const std::shared_ptr<const FileBytes> file = doc.SharedText();
    const bool share = 2 * walk.TextBytes() >= file->size();
    auto texts = std::make_shared<LoadedTexts>(share ? 4096 : walk.TextBytes());
    if (share)
        texts->file = file;

    // Names already spoken for, so that a renamed repeat does not take the name of a key
    // that comes later: made when a name first repeats, at line `line`, of the names of
    // the lines before it and of every key from position `line` on.
    std::unique_ptr<NameIndex> taken;
    std::vector<std::string_view> takenNames;
    const auto takenAt = [&](std::size_t i) { return takenNames[i]; };
    auto isTaken = [&](std::string_view name, std::size_t line) {
        if (!taken) {
            taken = std::make_unique<NameIndex>(bound);
            IniDocument::KeyWalk again = doc.WalkKeys(kProfileSection);
            std::size_t position = 0, before = 0;
            for (KeyView key; again.Next(key); ++position) {
                const bool loaded = !key.first.empty() && !key.second.empty();
                if (position >= line || (loaded && before < line)) {
                    takenNames.push_back(key.first);
                    taken->Insert(key.first, takenNames.size() - 1, takenAt);
                }
                before += loaded;
            }
        }
        return taken->Find(name, takenAt) >= 0;
    };
    // For each name that repeats, the number its next repeat tries first: the search for
    // a free "name (k)" goes on where the last one ended.
    std::unordered_map<std::string, int> nextNumber;

    // The first line of each name, by the names as the table holds them; every name is
    // new here, as the repeats are renamed.
    auto used = std::make_unique<NameIndex>(bound);
    std::vector<std::string_view> lines;
    // A line's name is its text up to the "=": no loaded name holds one.
    const auto usedAt = [&](std::size_t i) { return lines[i].substr(0, lines[i].find('=')); };
    lines.reserve(bound);
    AdviseLargePages(lines.data(), bound * sizeof(lines[0]));
    if (names) {
        names->reserve(bound);
        AdviseLargePages(names->data(), bound * sizeof(std::string_view));
    }
    KeysAhead keys(walk, *used);
    KeyView key;
    for (std::uint32_t hash = 0; keys.Next(key, hash);) {
        const auto [name, value] = key;
        if (value.empty() || name.empty())
            continue;  // holds no identity
        const std::size_t line = lines.size();
        std::string_view text;
        const bool copied = !share || !StandsAsIs(name, value);
        text = copied ? texts->copies.Add(name, value)
                      : std::string_view(name.data(), name.size() + 1 + value.size());
        std::string_view loadedName = text.substr(0, name.size());
        if (used->Insert(loadedName, line, hash, usedAt) != line) {
            if (copied)
                texts->copies.DropLast(text);
            int& k = nextNumber.try_emplace(FoldedName(name), 2).first->second;
            std::string candidate;
            for (;; ++k) {
                candidate = std::string(name) + " (" + std::to_string(k) + ")";
                if (!isTaken(candidate, line) && used->Find(candidate, usedAt) < 0)
                    break;
            }
            ++k;
            const std::size_t nameSize = candidate.size();
            text = texts->madeLines.emplace_back(std::move(candidate.append("=").append(value)));
            loadedName = text.substr(0, nameSize);
            used->Insert(loadedName, line, usedAt);
        }
        lines.push_back(text);
        if (names)
            names->emplace_back(loadedName);
    }
    table = std::make_unique<StringList>(std::move(texts), std::move(lines), std::move(used));
}

}  // namespace

void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table,
                  std::vector<std::string_view>& names) {
    std::vector<std::string_view> loaded;
    Load(doc, table, &loaded);
    names = std::move(loaded);
}

void LoadProfiles(const IniDocument& doc, std::unique_ptr<StringList>& table) {
    Load(doc, table, nullptr);
}

std::optional<std::string> FindProfileValue(const IniDocument& doc, std::string_view name) {
    // A load names each line after its key, except a repeat of an earlier line's name,
    // which it renames to a name no key has: the first key of a name with a value is the
    // line of that name.
    IniDocument::KeyWalk walk = doc.WalkKeys(kProfileSection);
    for (KeyView key; walk.Next(key);) {
        if (!key.second.empty() && !key.first.empty() && SameName(key.first, name))
            return std::string(key.second);
    }
    return std::nullopt;
}

std::vector<KeyView> NamesAndValues(const StringList& table) {
    const int count = table.LineCount();
    const bool distinct = table.NamesAreDistinct();
    std::vector<KeyView> keys;
    keys.reserve(static_cast<std::size_t>(count));
    AdviseLargePages(keys.data(), keys.capacity() * sizeof(KeyView));
    for (int i = 0; i < count; ++i) keys.push_back(NameAndValueAt(table, i, distinct));
    return keys;
}

void SaveProfiles(const std::string& iniPath, const StringList& table, int writerWaitMs) {
    const std::vector<KeyView> keys = NamesAndValues(table);
    IniFile(iniPath, writerWaitMs).Change([&](IniDocument& doc) {
        doc.ReplaceSection(kProfileSection, keys);
    });
}

void SaveProfiles(const std::string& iniPath, const StringList& table, IniDocument read) {
    // Each key read where the table holds it, as the save asks for it: a table loaded from
    // this reading is mostly its own lines, which the save takes as they stand without a
    // list of them all.
    const bool distinct = table.NamesAreDistinct();
    const auto keyAt = [&](std::size_t i) {
        return NameAndValueAt(table, static_cast<int>(i), distinct);
    };
    const KeySource keys(static_cast<std::size_t>(table.LineCount()), keyAt);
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
