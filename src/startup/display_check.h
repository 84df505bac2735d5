#pragma once

namespace brisko {

// Whether a window can be shown at all: a platform plugin chosen by hand, or a desktop
// session to show it on. Without one Qt would abort with a toolkit trace.
bool DisplayAvailable();

// Says on standard error, in one line, that there is no display and what to do instead.
void SayNoDisplay();

}  // namespace brisko
