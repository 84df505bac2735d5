#pragma once

#include <string>
#include <vector>

namespace brisko {

// Windows only: starts `program` with `arguments`, each quoted so that it arrives as the
// word it is (QuotedWord), and lets it run on its own: not waited for, no handle of ours
// inherited. Raises LaunchError when it cannot be started.
void StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace brisko
