#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "window_fixture.h"

namespace brisko::test {

// One run of the stand-in mail client: the file where it records its start and the file
// that stops it. Making one sets the next client started to use them.
class StandInClient {
public:
    StandInClient(const MailFolder& folder, const std::string& tag = "");
    // Ends the client if it still runs, and waits until it has gone.
    ~StandInClient();
    StandInClient(const StandInClient&) = delete;
    StandInClient& operator=(const StandInClient&) = delete;

    bool Started() const;
    bool WaitStarted() const;
    void Stop() const;
    std::map<std::string, std::string> Record() const;
    long Pid() const;
    // While the wait for it runs: once it has started, `during` runs, then it is stopped.
    void StopOnceStarted(QObject* context, std::function<void()> during = {}) const;

private:
    std::string record_, stop_;
};

}  // namespace brisko::test
