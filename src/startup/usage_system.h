#pragma once

namespace brisko {

// The words of --help that differ between the systems: where the paths come from when
// none are given (Brisko's own settings folder, Wine on Linux), why a window cannot be
// had, and what a missing client is.
struct SystemUsage {
    const char* rememberedPaths;  // from "the paths of the last good start" to the paragraph's end
    const char* noWindow;         // in the list of what ends with status 1
    const char* clientMissing;    // what status 127 says of --run
};

const SystemUsage& UsageOnThisSystem();

}  // namespace brisko
