#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brisko::test {

// A fresh folder under the system's temporary folder, removed with all its content when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The tests' paths are UTF-8 texts, as the program's are; std::filesystem reads a plain
// string in the system's narrow encoding, which on Windows is the ANSI code page.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8Path(const std::filesystem::path& path);

// Places a program at `path`: a link to it, or on Windows a copy.
void PlaceProgram(const std::string& program, const std::string& path);

// Takes away everyone's right to write the file (on Windows: its read-only attribute), or
// gives the owner's back.
void SetReadOnly(const std::string& path, bool readOnly);

// Whole-file helpers over real files.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path);

}  // namespace brisko::test
