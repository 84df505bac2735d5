#pragma once

#include <string>

namespace brisko {

// True when a regular file exists at the path (after links): not a directory, a pipe or
// a device.
bool FileExists(const std::string& path);

// True when a directory exists at the path (which ends in a separator).
bool DirectoryExists(const std::string& path);

// The spelling under which a directory holds a file name: the name itself when it exists
// as spelled, else the one entry that matches it without regard to letter case, else the
// name unchanged. Reads the directory's listing only; opens no file.
std::string FindNameIgnoringCase(const std::string& directory, const std::string& name);

// What tells one file from every other, whatever path or link names it: the device and
// number of the folder that holds it (after links), and its name there. Unlike the file's
// own number it stays when the file is replaced by a new one of the same name, as every
// save does. Empty when there is no file at the path.
std::string FileIdentity(const std::string& path);

// The full path of the running program's own executable. Started by a path (`argv0`
// holds a separator), a link's path stands: a link to Brisko put in a mail folder means
// that folder. Started by name from the PATH, the executable the system ran.
std::string OwnExecutablePath(const char* argv0);

}  // namespace brisko
