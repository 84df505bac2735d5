#include "ui/path_name.h"

namespace brisko {

// Not QFile::decodeName: on Windows that is the ANSI code page.
QString PathName(const std::string& path) {
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

}  // namespace brisko
