/*
 * Answers questions about paths through the wide Windows calls, with UTF-8 turned to UTF-16 on the
 * way in and back on the way out. An identity joins the number of the holding folder to the file's
 * name in lower case, so it does not depend on the file's own number.
 */
#include <windows.h>

#include "base/wide_text.h"
#include "startup/file_number_win.h"
#include "startup/file_probe.h"

namespace brisko {

namespace {

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(WideFromUtf8(path).c_str());
}

}  // namespace

bool FileExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set: without the first test a missing path would pass
    // as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows file names ignore letter case already.
std::string FindNameIgnoringCase(const std::string&, const std::string& name) {
    return name;
}

std::string FileIdentity(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    std::wstring full(MAX_PATH, L'\0');
    wchar_t* name = nullptr;
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    // On success n leaves out the terminator, so it is below the size; otherwise it is the size
    // needed, terminator included.
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(wide.c_str(), n, full.data(), &name);
    }
    // name is null when the path ends in a separator.
    if (n == 0 || n >= full.size() || !name || !FileExists(path))
        return {};
    // Copied first: name points into full, and the resize below puts a terminator over its first
    // letter.
    std::wstring fileName = name;
    full.resize(static_cast<std::size_t>(name - full.data()));  // the folder now
    const std::string number = FileNumber(full, FILE_FLAG_BACKUP_SEMANTICS);
    if (number.empty())
        return {};
    ToLowerCase(fileName);  // names ignore case
    return number + "\\" + Utf8FromWide(fileName);
}

// Windows has the program's path at hand, links and all.
std::string OwnExecutablePath(const char*) {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path cut short gives n equal to the buffer's size.
        if (n < path.size()) {
            path.resize(n);
            return Utf8FromWide(path);
        }
        path.resize(path.size() * 2);  // cut short: a longer buffer
    }
}

}  // namespace brisko
