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

// The file to be replaced, as the system sees it now.
struct Target {
    std::wstring path;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool exists = false;
};

FileFailure Inspect(const std::string& path, Target& target) {
    target.path = Wide(path);
    target.attributes = GetFileAttributesW(target.path.c_str());
    target.exists = target.attributes != INVALID_FILE_ATTRIBUTES;
    if (!target.exists && !IsMissing(GetLastError()))
        return Failed(Step::Inspect);
    return {};
}

// A file that is there and must not be written: a folder, or a read-only file, which
// stays as it is whoever runs us.
FileFailure RefuseUnwritable(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {Step::NotWritable, EISDIR};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return {Step::NotWritable, EACCES};
    return {};
}

// The folder the file lies in and its name, where our files beside it are made.
struct Place {
    std::wstring folder;
    std::wstring name;
};

Place PlaceOf(const std::string& path) {
    // The file system takes "/" for "\" too; the start-up's path rules, which split this,
    // know only "\" (and ":").
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::string folder = DirectoryPart(backslashed, PathFlavour::Windows);
    return Place{folder.empty() ? std::wstring(L".") : Wide(folder),
                 Wide(std::string(FileNamePart(backslashed, PathFlavour::Windows)))};
}

// The new file, beside the old one under a name of ours.
struct Temporary {
    std::wstring path;
    Handle file;

    // Removes it: the save ends with `failure`.
    FileFailure Discard(FileFailure failure) {
        file.Close();
        DeleteFileW(path.c_str());
        return failure;
    }
};

// Makes the new file, once what killed saves left beside the target is gone. Its handle
// is not valid, and GetLastError() says why, when it cannot be made.
Temporary MakeTemporary(const Place& place) {
    RemoveStaleTemporaries(place.folder, place.name);
    std::wstring path;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
        path = TemporaryName(place.folder, place.name, attempt);
        made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return Temporary{std::move(path), Handle(made)};
}

// Writes the new bytes, flushed, and closes the file.
FileFailure WriteAndFlush(Handle& file, const BytePieces& newBytes) {
    DWORD error = 0;
    if (!WriteAll(file.get(), newBytes, error))
        return Failed(Step::Write, error);
    if (!FlushFileBuffers(file.get()))
        return Failed(Step::Flush);
    if (!file.Close())
        return Failed(Step::Flush);
    return {};
}

// Puts the new file in the old one's place with ReplaceFileW. The file it displaces is
// kept under a name of ours, `displaced`, to see whether another program wrote it at the
// last moment.
FileFailure SwapIn(const Target& target, const Place& place, const std::wstring& temporary,
                   std::wstring& displaced) {
    // What ReplaceFileW is to keep, set beforehand as well: not every system's does.
    SetFileAttributesW(
        temporary.c_str(),
        target.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    displaced = TemporaryName(place.folder, place.name, 0x5A5A5A);
    DeleteFileW(displaced.c_str());
    if (ReplaceFileW(target.path.c_str(), temporary.c_str(), displaced.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return {};
    const FileFailure failure = Failed(Step::Rename);
    // Moved aside but not replaced: the old file goes back under its name.
    if (GetFileAttributesW(target.path.c_str()) == INVALID_FILE_ATTRIBUTES)
        MoveFileExW(displaced.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH);
    return failure;
}

// Ours is in: what another program wrote at the last moment to the file it displaced is
// given back as Overtaken. The displaced file goes.
FileFailure LookAtTheDisplaced(const std::wstring& displaced, std::string_view basis,
                               const BytePieces& newBytes, Overtaken* overtaken) {
    FileContent was = ReadWholeFile(Utf8FromWide(displaced));
    DeleteFileW(displaced.c_str());
    if (was.status != FileContent::Status::Read || was.bytes.View() == basis)
        return {};
    if (overtaken) {
        overtaken->theirs = std::string(was.bytes.View());
        overtaken->now = Joined(newBytes);
    }
    return {Step::Overtaken, 0};
}

}  // namespace

FileContent ReadWholeFile(const std::string& path, int) {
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
        content.bytes.Append(buffer, n);
    }
    content.status = FileContent::Status::Read;
    return content;
}

// A temporary file beside the target, flushed, then ReplaceFileW, which keeps the target's
// attributes and security (and its name for the programs that have it open by name), or
// MoveFileExW with write-through for a file that does not exist yet.
FileFailure ReplaceWholeFile(const std::string& path, std::string_view basis,
                             const BytePieces& newBytes, Overtaken* overtaken, bool, int) {
    Target target;
    if (const FileFailure failure = Inspect(path, target))
        return failure;
    if (const FileFailure refused =
            target.exists ? RefuseUnwritable(target.attributes) : FileFailure{})
        return refused;

    const Place place = PlaceOf(path);
    Temporary temporary = MakeTemporary(place);
    if (!temporary.file.valid())
        return Failed(Step::CreateTemporary);
    if (const FileFailure failure = WriteAndFlush(temporary.file, newBytes))
        return temporary.Discard(failure);
    // The last moment before the new bytes take the old ones' place: were they computed
    // from what the file holds now?
    if (const FileFailure changed = CheckStillHolds(target.path, basis))
        return temporary.Discard(changed);
    if (!target.exists) {
        if (!MoveFileExW(temporary.path.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH))
            return temporary.Discard(Failed(Step::Rename));
        return {};
    }
    std::wstring displaced;
    if (const FileFailure failure = SwapIn(target, place, temporary.path, displaced))
        return temporary.Discard(failure);
    return LookAtTheDisplaced(displaced, basis, newBytes, overtaken);
}

// Windows files are replaced, never written in place: no write is left half done.
std::optional<Message> RecoverUnfinishedWrite(const std::string&, const std::string&) {
    return std::nullopt;
}

bool MayHoldUnfinishedWrite(const std::string&) {
    return false;
}

}  // namespace brisko
