/*
 * Converts paths in both directions with QFile's file name encoding, for POSIX builds.
 */
#include <QFile>

#include "ui/path_name.h"

namespace brisko {

QString PathName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string CorePath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace brisko
