#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brisko {

// The processor a Windows program is built for, from its PE header.
enum class WindowsMachine { I386, Amd64, Other };

// What kind of Windows program the file is: nothing when it is no PE image (an "MZ"
// header whose offset at 0x3C leads to the "PE\0\0" signature), else its machine.
std::optional<WindowsMachine> WindowsImageMachine(const std::string& path);

}  // namespace brisko
