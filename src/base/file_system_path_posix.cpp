/*
 * Passes path bytes through unconverted both ways, since POSIX paths are narrow.
 */
#include "base/file_system_path.h"

namespace brisko {

std::filesystem::path FileSystemPath(const std::string& path) {
    return path;
}

std::string PathText(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace brisko
