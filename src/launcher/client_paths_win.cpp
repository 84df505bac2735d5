#include "launcher/client_paths.h"

namespace brisko {

// Windows itself allows no such name: every path it has is one the client can be given.
bool CheckClientPaths(const StartPaths&, const std::function<void(const Message&)>&) {
    return true;
}

}  // namespace brisko
