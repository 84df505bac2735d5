#pragma once

// What each system's half of MakeClientCommand gives the shared half.
#include <string>

#include "launcher/client_command.h"

namespace brisko {

// A path made absolute against our own current folder, which the client does not share:
// it starts in the mail folder. A closing separator stays.
std::string AbsolutePath(const std::string& path);

// Fills in how this system starts `program` with its one absolute `argument`; raises
// LaunchError where it cannot.
void CompleteClientCommand(ClientCommand& command, const std::string& program,
                           const std::string& argument);

}  // namespace brisko
