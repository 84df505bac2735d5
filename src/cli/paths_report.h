#pragma once

#include <ostream>

#include "startup/startup_checks.h"

namespace brisko {

// What --paths shows: one line each for the executable, the settings file and the mail
// folder, tab-separated: what it is, the path, where it came from ("missing" added for
// one that is not there, and for a settings file found nowhere, where it was looked for).
// Gives 0 when all three are there, else 1.
int ShowStartPaths(ResolvedStart start, std::ostream& out);

// One short line on `err` naming the settings file in use, for a start without paths that
// took it from elsewhere than beside the program (the last good start, a data folder).
void SayWhichSettings(const ResolvedStart& start, std::ostream& err);

}  // namespace brisko
