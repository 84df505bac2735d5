#include <iostream>

#include "startup/console.h"

namespace brisko {

void UseParentConsole() {}

void LeaveConsole() {}

struct StandardStreams::Consoles {};

StandardStreams::StandardStreams() : out_(&std::cout), err_(&std::cerr) {}

StandardStreams::~StandardStreams() = default;

}  // namespace brisko
