#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/path_text.h"
#include "base/wide_text.h"
#include "base/windows_error.h"
#include "storage/file_store.h"

namespace brisko {

namespace {

using Step = FileFailure::Step;

std::wstring Wide(const std::string& path) {
    return WideFromUtf8(path);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const bool ok = !valid() || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE handle_;
};

FileFailure Failed(Step step, DWORD error = GetLastError()) {
    return FileFailure{step, ErrnoOf(error)};
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opened to be read, sharing it with everyone, as the mail client's own reads do.
HANDLE OpenForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether the file holds exactly `basis` (no file counts as empty).
FileFailure CheckStillHolds(const std::wstring& path, std::string_view basis) {
    Handle file(OpenForReading(path));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (IsMissing(error))
            return basis.empty() ? FileFailure{} : FileFailure{Step::Changed, 0};
        return Failed(Step::Read, error);
    }
    char buffer[65536];
    std::size_t at = 0;
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        if (at + n > basis.size() || std::memcmp(buffer, basis.data() + at, n) != 0)
            return {Step::Changed, 0};
        at += n;
    }
    return at == basis.size() ? FileFailure{} : FileFailure{Step::Changed, 0};
}

// Removes what killed saves of ours left beside the file. A save that runs keeps its file
// open without sharing it for deletion, so only the dead ones go.
void RemoveStaleTemporaries(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder + L"\\." + name + L".brisko-*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::wstring TemporaryName(const std::wstring& folder, const std::wstring& name, unsigned n) {
    wchar_t suffix[16];
    swprintf(suffix, 16, L"%06x",
             (GetCurrentProcessId() * 2654435761u + GetTickCount() + n) & 0xFFFFFF);
    return folder + L"\\." + name + L".brisko-" + suffix;
}

// Writes the pieces one after the other, each straight from where it lies.
bool WriteAll(HANDLE file, const BytePieces& pieces, DWORD& error) {
    for (const std::string_view bytes : pieces) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
            DWORD written = 0;
            if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
                error = GetLastError();
                return false;
            }
            done += written;
        }
    }
    return true;
}

}  // namespace

FileContent ReadWholeFile(const std::string& path) {
    FileContent content;
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        content.status = FileContent::Status::NotAFile;
        content.error = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : EINVAL;
        return content;
    }
    Handle file(OpenForReading(wide));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        content.status =
            IsMissing(error) ? FileContent::Status::Missing : FileContent::Status::Unreadable;
        content.error = ErrnoOf(error);
        return content;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {  // "NUL", "CON", a pipe
        content.status = FileContent::Status::NotAFile;
        content.error = EINVAL;
        return content;
    }
    char buffer[65536];
    DWORD n = 0;
    while (true) {
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            content.status = FileContent::Status::Unreadable;
            content.error = ErrnoOf(GetLastError());
            content.bytes.clear();
            return content;
        }
        if (n == 0)
            break;
        content.bytes.append(buffer, n);
    }
    content.status = FileContent::Status::Read;
    return content;
}

// A temporary file beside the target, flushed, then ReplaceFileW, which keeps the target's
// attributes and security (and its name for the programs that have it open by name), or
// MoveFileExW with write-through for a file that does not exist yet.
FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const BytePieces& newBytes, Overtaken* overtaken, bool) {
    const std::wstring target = Wide(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && !IsMissing(GetLastError()))
        return Failed(Step::Inspect);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {Step::NotWritable, EISDIR};
    // Never written, whoever runs us: a read-only file stays as it is.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return {Step::NotWritable, EACCES};

    // The file system takes "/" for "\" too; the start-up's path rules, which split this,
    // know only "\" (and ":").
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::string folder = DirectoryPart(backslashed, PathFlavour::Windows);
    const std::wstring wideFolder = folder.empty() ? std::wstring(L".") : Wide(folder);
    const std::wstring name = Wide(std::string(FileNamePart(backslashed, PathFlavour::Windows)));
    RemoveStaleTemporaries(wideFolder, name);

    std::wstring temporary;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryName(wideFolder, name, attempt);
        made = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (made == INVALID_HANDLE_VALUE)
        return Failed(Step::CreateTemporary);
    Handle file(made);
    auto discard = [&](FileFailure failure) {
        file.Close();
        DeleteFileW(temporary.c_str());
        return failure;
    };
    DWORD error = 0;
    if (!WriteAll(file.get(), newBytes, error))
        return discard(Failed(Step::Write, error));
    if (!FlushFileBuffers(file.get()))
        return discard(Failed(Step::Flush));
    if (!file.Close())
        return discard(Failed(Step::Flush));
    // The last moment before the new bytes take the old ones' place: were they computed
    // from what the file holds now?
    if (const FileFailure changed = CheckStillHolds(target, basis))
        return discard(changed);
    if (exists) {
        // What ReplaceFileW is to keep, set beforehand as well: not every system's does.
        SetFileAttributesW(
            temporary.c_str(),
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
        // The file it displaces is kept under a name of ours, to see whether another
        // program wrote it at the last moment.
        const std::wstring displaced = TemporaryName(wideFolder, name, 0x5A5A5A);
        DeleteFileW(displaced.c_str());
        if (!ReplaceFileW(target.c_str(), temporary.c_str(), displaced.c_str(),
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            const FileFailure failure = Failed(Step::Rename);
            // Moved aside but not replaced: the old file goes back under its name.
            if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
                MoveFileExW(displaced.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            return discard(failure);
        }
        FileContent was = ReadWholeFile(Utf8FromWide(displaced));
        DeleteFileW(displaced.c_str());
        if (was.status == FileContent::Status::Read && was.bytes != basis) {
            if (overtaken) {
                overtaken->theirs = std::move(was.bytes);
                overtaken->now = Joined(newBytes);
            }
            return {Step::Overtaken, 0};
        }
    } else if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return discard(Failed(Step::Rename));
    }
    return {};
}

// Windows files are replaced, never written in place: no write is left half done.
std::optional<Message> RecoverUnfinishedWrite(const std::string&) {
    return std::nullopt;
}

}  // namespace brisko
