#pragma once

#include <map>
#include <string>

namespace brisko::test {

// What the stand-in mail client wrote about its start: "argv0", "argv1", "cwd", "pid",
// "sid", "inherited_fds" and the identity keys it found.
std::map<std::string, std::string> ReadClientRecord(const std::string& path);

// Whether a process of that id still exists (a zombie counts).
bool ProcessExists(long pid);

// Whether it exists and has ended without being reaped.
bool IsZombie(long pid);

}  // namespace brisko::test
