/*
 * Goes through std::u8string both ways, since the char8_t type is what makes std::filesystem
 * convert as UTF-8.
 */
#include "base/file_system_path.h"

namespace brisko {

std::filesystem::path FileSystemPath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace brisko
