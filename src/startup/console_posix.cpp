/*
 * Leaves the console alone and hands out std::cout and std::cerr themselves, so consoles_ stays
 * null here.
 */
#include <iostream>

#include "startup/console.h"

#include <unistd.h>

namespace brisko {

void UseParentConsole() {}

bool ErrorsGoToTerminal() {
    return ::isatty(2) == 1;
}

void LeaveConsole() {}

struct StandardStreams::Consoles {};

StandardStreams::StandardStreams() : out_(&std::cout), err_(&std::cerr) {}

StandardStreams::~StandardStreams() = default;

}  // namespace brisko
