#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <utility>

#include "base/environment.h"
#include "base/name_compare.h"
#include "startup/client_search.h"

namespace brisko {

namespace {

using Clock = std::chrono::steady_clock;

bool IsPrefix(const std::string& folder) {
    struct stat drive {
    }, registry{};
    return ::stat((folder + "/drive_c").c_str(), &drive) == 0 && S_ISDIR(drive.st_mode) &&
           ::stat((folder + "/system.reg").c_str(), &registry) == 0 && S_ISREG(registry.st_mode);
}

// Only `text` is folded, so `start` must be given in lower case: "program files" matches "Program
// Files (x86)".
bool StartsIgnoringCase(const std::string& text, std::string_view start) {
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

// The entries of a folder: its sub-folders and its files, links left out.
struct Entries {
    std::vector<std::string> folders, files;
};

// A folder that cannot be opened gives no entries, the same as an empty one, so the walk simply
// goes on.
Entries List(const std::string& folder) {
    Entries entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not report a type here. lstat looks at a link itself, not its
        // target; whatever is neither folder nor regular file is marked as a link and so dropped
        // below.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((folder + "/" + name).c_str(), &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR)
            entries.folders.push_back(name);
        else if (type == DT_REG)
            entries.files.push_back(name);
    }
    return entries;
}

class Search {
public:
    explicit Search(std::chrono::milliseconds budget) : deadline_(Clock::now() + budget) {}

    // Looks in `folder` and `depth` levels of folders below it.
    void In(const std::string& folder, int depth) {
        if (Clock::now() > deadline_)
            return;
        const Entries entries = List(folder);
        for (const std::string& file : entries.files)
            if (SameName(file, "EUDORA.EXE"))
                found.push_back(folder + "/" + file);
        if (depth > 0)
            for (const std::string& sub : entries.folders) In(folder + "/" + sub, depth - 1);
    }

    std::vector<std::string> found;

private:
    Clock::time_point deadline_;
};

}  // namespace

ClientSearch ClientSearch::FromEnvironment() {
    return ClientSearch{EnvironmentValue("HOME"), EnvironmentValue("WINEPREFIX")};
}

std::vector<std::string> UserWinePrefixes(const ClientSearch& search) {
    std::vector<std::string> candidates;
    if (!search.winePrefix.empty())
        candidates.push_back(search.winePrefix);
    if (!search.home.empty()) {
        // Added without a listing, so unlike the other hidden folders it may itself be a link.
        candidates.push_back(search.home + "/.wine");
        std::vector<std::string> hidden;
        for (const std::string& name : List(search.home).folders)
            if (name.size() > 1 && name.front() == '.' && name != ".wine")
                hidden.push_back(search.home + "/" + name);
        std::sort(hidden.begin(), hidden.end());
        candidates.insert(candidates.end(), hidden.begin(), hidden.end());
    }
    // ~/.wine may be the prefix that WINEPREFIX names, by another path.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<std::string> prefixes;
    for (const std::string& folder : candidates) {
        struct stat st {};
        // Device and inode identify a folder whatever its path; the first path met is kept, so
        // WINEPREFIX's own spelling wins.
        if (IsPrefix(folder) && ::stat(folder.c_str(), &st) == 0 &&
            seen.insert({st.st_dev, st.st_ino}).second)
            prefixes.push_back(folder);
    }
    return prefixes;
}

std::string PrefixHolding(const std::string& path) {
    std::string folder = path;
    while (true) {
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            return {};
        folder.resize(slash);
        if (IsPrefix(folder))
            return folder;
    }
}

std::vector<std::string> FindClients(const ClientSearch& search) {
    // The clock starts before the prefixes are looked up, so that time counts too.
    Search find(search.budget);
    for (const std::string& prefix : UserWinePrefixes(search)) {
        const std::string drive = prefix + "/drive_c";
        find.In(drive, 0);
        for (const std::string& top : List(drive).folders) {
            if (StartsIgnoringCase(top, "program files"))
                find.In(drive + "/" + top, 3);
            else if (!SameName(top, "windows"))
                find.In(drive + "/" + top, 2);
        }
    }
    // Folder listings come in no fixed order; sorting by path makes a complete search repeatable.
    std::sort(find.found.begin(), find.found.end());
    return find.found;
}

}  // namespace brisko
