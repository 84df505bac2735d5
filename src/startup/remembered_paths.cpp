/*
 * Keeps the three paths of a start in a small text file and reads them back. One table of keys and
 * member pointers drives both directions, so what RememberPaths writes is what ReadRememberedPaths
 * looks for. The paths count only as a full set: with one missing or empty, nothing is written or
 * returned.
 */
#include "startup/remembered_paths.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "base/file_system_path.h"

namespace brisko {

namespace {

constexpr const char* kFileName = "last-start";

// One "key=path" a line, in the order of the fields.
struct Field {
    const char* key;
    std::string StartPaths::*path;
};
// The order here is the order of the written lines; reading accepts the lines in any order.
constexpr Field kFields[] = {{"executable", &StartPaths::clientExePath},
                             {"settings", &StartPaths::clientIniPath},
                             {"mail", &StartPaths::mailDir}};

std::filesystem::path FileIn(const std::string& folder) {
    return FileSystemPath(folder) / kFileName;
}

}  // namespace

std::optional<StartPaths> ReadRememberedPaths(const std::string& folder) {
    if (folder.empty())
        return std::nullopt;
    std::ifstream file(FileIn(folder), std::ios::binary);
    if (!file)
        return std::nullopt;
    StartPaths paths;
    int known = 0;
    for (std::string line; std::getline(file, line);) {
        const std::size_t eq = line.find('=');
        // The text before the first "=" must equal the key in full, so "mail=/a=b" gives "/a=b"
        // and "mailbox=/a" matches nothing. Once a field holds a path, later lines with its key
        // are ignored.
        for (const Field& field : kFields)
            if (eq != std::string::npos && line.compare(0, eq, field.key) == 0 &&
                (paths.*field.path).empty()) {
                paths.*field.path = line.substr(eq + 1);
                ++known;
            }
    }
    for (const Field& field : kFields)
        if ((paths.*field.path).empty())
            return std::nullopt;
    // The 3 is the number of rows in kFields and must change with it.
    return known == 3 ? std::optional<StartPaths>(paths) : std::nullopt;
}

void RememberPaths(const std::string& folder, const StartPaths& paths) {
    if (folder.empty())
        return;
    // Made absolute: the next start may be in another folder.
    std::error_code error;
    StartPaths absolute;
    std::ostringstream text;
    // All the text is built before the disk is touched, so a return from this loop leaves the file
    // of an earlier start as it was.
    for (const Field& field : kFields) {
        const std::string& path = paths.*field.path;
        if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
            return;
        const std::filesystem::path full = std::filesystem::absolute(FileSystemPath(path), error);
        if (error)
            return;
        // Normalised by the text alone, without following links: "/a/./b/../c" becomes "/a/c".
        absolute.*field.path = PathText(full.lexically_normal());
        text << field.key << '=' << absolute.*field.path << '\n';
    }
    if (ReadRememberedPaths(folder) == absolute)
        return;  // known already: nothing to write
    // The error is not looked at here: without the folder the stream below fails to open, and that
    // is caught there.
    std::filesystem::create_directories(FileSystemPath(folder), error);
    const std::filesystem::path file = FileIn(folder);
    // A name of its own, should two Brisko processes remember at once.
    std::filesystem::path temporary = file;
    temporary += "." + std::to_string(std::random_device{}()) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        // Flushed first, so that a failed write, as on a full disk, shows in the stream's state
        // before the rename.
        out.flush();
        if (!out) {
            // Closed before the removal, since Windows does not normally delete a file that is
            // still open.
            out.close();
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // The stream's block has ended, so the file is closed by now. The temporary lies beside the
    // target, as a rename cannot cross file systems.
    std::filesystem::rename(temporary, file, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

}  // namespace brisko
