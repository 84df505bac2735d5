#pragma once

#include <QString>
#include <string>

namespace brisko {

// A path of the core as the window shows it. On Linux the bytes are the file system's
// (decoded as Qt decodes file names); on Windows the core's paths are UTF-8.
QString PathName(const std::string& path);
// And back: a path the window was given (a file chooser's) as the core takes it.
std::string CorePath(const QString& name);

}  // namespace brisko
