#include <QFile>

#include "ui/path_name.h"

namespace brisko {

QString PathName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace brisko
