#pragma once

#include <ostream>
#include <string>

#include "storage/settings_lock.h"

namespace brisko {

// The command line's sign that it waits for another Brisko: one line on standard error,
// once the wait has lasted a second, so that a run that seems to hang says why.
class TurnWaitNotice : public TurnWaiter {
public:
    explicit TurnWaitNotice(std::ostream& err) : err_(err) {}
    void WaitStarted(const std::string& path) override;
    void WaitEnded() override {}

private:
    std::ostream& err_;
};

}  // namespace brisko
