#pragma once

namespace brisko {

// Whether a window can be shown at all: a platform plugin chosen by hand, or a desktop
// session to show it on. Without one Qt would abort with a toolkit trace.
bool DisplayAvailable();

}  // namespace brisko
