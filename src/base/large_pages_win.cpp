#include "base/large_pages.h"

namespace brisko {

// Windows gives large pages only to a program with the right to lock memory, and only
// from an allocation of its own: the buffer keeps the pages it has.
void AdviseLargePages(const void*, std::size_t) {}

}  // namespace brisko
