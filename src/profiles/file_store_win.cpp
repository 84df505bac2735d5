/*
 * Reads a whole file into memory and replaces a whole file's contents through Win32 calls. Reading
 * reports its outcome in the content's status, while writing returns a failure that names the step
 * that stopped it, or a default one on success. The target's old bytes stay in place until the new
 * ones are flushed to disk.
 */
#include "profiles/file_store.h"

#include <windows.h>

#include <cerrno>

namespace brisko {

FileContent ReadWholeFile(const std::string& path) {
    FileContent content;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or folder is told apart from one that exists but cannot be opened.
        content.status = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                             ? FileContent::Status::Missing
                             : FileContent::Status::Unreadable;
        return content;
    }
    char buffer[65536];
    DWORD n = 0;
    content.status = FileContent::Status::Read;
    while (true) {
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            content.status = FileContent::Status::Unreadable;
            // A read that fails midway gives no partial bytes.
            content.bytes.clear();
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            break;
        content.bytes.append(buffer, n);
    }
    CloseHandle(file);
    return content;
}

// A temporary file beside the target, then ReplaceFileA, which keeps the target's
// attributes and security; MoveFileExA for a file that does not exist yet.
FileFailure ReplaceWholeFile(const std::string& path, std::string_view,
                             const std::string& newBytes) {
    using Step = FileFailure::Step;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return {Step::NotWritable, EACCES};
    const std::string temporary = path + ".brisko-new";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {Step::CreateTemporary, EACCES};
    DWORD written = 0;
    // The cast keeps the low 32 bits, so in a 64-bit build 4 GiB + 10 bytes would write 10;
    // comparing with the full size turns that into a Write failure.
    const bool ok =
        WriteFile(file, newBytes.data(), static_cast<DWORD>(newBytes.size()), &written, nullptr) &&
        written == newBytes.size() && FlushFileBuffers(file);
    // The handle shares nothing, so it must be closed before the file can be moved.
    CloseHandle(file);
    const bool placed =
        ok && (exists ? ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr)
                      : MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH));
    if (!placed) {
        DeleteFileA(temporary.c_str());
        return {ok ? Step::Rename : Step::Write, EIO};
    }
    return {};
}

}  // namespace brisko
