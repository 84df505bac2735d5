#pragma once

#include <windows.h>

#include <string>

namespace brisko {

// The volume's serial number and the index of a file or folder on it, as text
// ("SERIAL-INDEX"): the same through every name it has. `flags` as CreateFileW takes them
// (FILE_FLAG_BACKUP_SEMANTICS for a folder). Empty when it cannot be opened.
std::string FileNumber(const std::wstring& path, DWORD flags);

}  // namespace brisko
