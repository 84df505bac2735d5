#pragma once

#include <string>

#include "base/brisko_error.h"

namespace brisko {

// A message as a terminal shows it: paths as the system has them, names and values of the
// settings file converted (ForTerminal), our own words as they are.
std::string TerminalText(const Message& message);

}  // namespace brisko
