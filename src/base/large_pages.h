#pragma once

#include <cstddef>

namespace brisko {

// Asks the system to back a large buffer, not yet written, with large pages where it has
// them: the first writes into megabytes of new memory then cost a few page faults instead
// of one for every 4 KiB, which was most of the time of reading a long settings file. A hint
// only: where the system does not take it, nothing changes. Only the large pages that lie
// wholly inside the buffer are asked for, so a buffer smaller than two of them may get none.
void AdviseLargePages(const void* data, std::size_t size);

}  // namespace brisko
