/*
 * Gives a test its own folder on the real disk, with helpers to fill, lock and inspect it. TempDir
 * claims a new folder in its constructor and keeps its path as UTF-8 text with forward slashes;
 * FsPath turns such text back into a filesystem path when a helper touches the disk. The
 * destructor first restores the owner's rights and then deletes the tree, ignoring errors, so that
 * a failed cleanup does not throw out of a test.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brisko::test {

fs::path FsPath(const std::string& path) {
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return path;
#endif
}

std::string Utf8Path(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

void PlaceProgram(const std::string& program, const std::string& path) {
#ifdef _WIN32
    fs::copy_file(FsPath(program), FsPath(path));
#else
    // The link stores the program's path as given, so a relative one would be resolved from the
    // link's own folder.
    fs::create_symlink(program, path);
#endif
}

TempDir::TempDir() {
    // A name nobody else has, made the way mkdtemp does it, on every system.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("brisko-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        // A name already taken gives false, not an error, so creating the folder is itself the
        // claim on the name and the loop tries another number.
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            path_ = Utf8Path(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests make read-only files and folders; open them up so that they can go.
    for (auto it = fs::recursive_directory_iterator(FsPath(path_), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Setting permissions follows links, so without this test the program that PlaceProgram
        // linked to would have its own rights changed.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The walk above visits what is inside the folder, not the folder itself.
    fs::permissions(FsPath(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(FsPath(path_), ignored);
}

void SetReadOnly(const std::string& path, bool readOnly) {
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (readOnly)
        fs::permissions(FsPath(path), write, fs::perm_options::remove);
    else
        fs::permissions(FsPath(path), fs::perms::owner_write, fs::perm_options::add);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream out;
    // A missing file and an empty one both end as an empty string.
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool Exists(const std::string& path) {
    std::error_code error;
    // The link itself is looked at, so one whose target is gone still counts as existing.
    return fs::exists(fs::symlink_status(FsPath(path), error));
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FsPath(path)))
        names.push_back(Utf8Path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace brisko::test
