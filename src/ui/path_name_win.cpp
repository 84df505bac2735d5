#include "ui/path_name.h"

namespace brisko {

// Not QFile::decodeName: on Windows that is the ANSI code page.
QString PathName(const std::string& path) {
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

std::string CorePath(const QString& name) {
    return name.toUtf8().toStdString();
}

}  // namespace brisko
