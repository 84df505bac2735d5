#pragma once

// The core's paths as std::filesystem takes them, and back. They are the file system's own
// bytes on Linux and UTF-8 on Windows, where a plain std::string would be read in the
// ANSI code page and lose every letter outside it.
#include <filesystem>
#include <string>

namespace brisko {

std::filesystem::path FileSystemPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

}  // namespace brisko
