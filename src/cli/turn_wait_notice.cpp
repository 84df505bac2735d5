/*
 * Writes the waiting line to the stream and flushes it, so that it shows while the wait goes on.
 */
#include "cli/turn_wait_notice.h"

#include "cli/terminal_message.h"

namespace brisko {

void TurnWaitNotice::WaitStarted(const std::string& path) {
    err_ << "brisko: "
         << TerminalText(Message("waiting for another Brisko to finish with ").Path(path))
         << " ...\n"
         << std::flush;
}

}  // namespace brisko
