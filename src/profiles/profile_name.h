#pragma once

#include <optional>
#include <string_view>

#include "base/brisko_error.h"

namespace brisko {

// What a profile name may hold. A name is the key of its line in the profile section, so
// it must read back as the same key; and "=", ",", "{" and "}" never go into one, since
// they would break the "name={...},{...}" line a profile is kept as. Tabs and line breaks
// are kept out too.
bool IsProfileNameCharacter(char c);

// Why `name` cannot be a profile's name, or nothing when it can. Says nothing of names
// that other profiles have.
std::optional<Message> FaultOfProfileName(std::string_view name);

}  // namespace brisko
