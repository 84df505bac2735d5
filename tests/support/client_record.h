#pragma once

#include <map>
#include <string>

namespace brisko::test {

// What a stand-in mail client wrote about its start, one "key=value" a line: "argv0",
// "argv1", "cwd", "pid" and the identity keys it found, and more that each one tells.
std::map<std::string, std::string> ReadClientRecord(const std::string& path);


}  // namespace brisko::test
