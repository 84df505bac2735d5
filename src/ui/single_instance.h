#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "base/brisko_error.h"
#include "startup/instance_channel.h"

namespace brisko {

// One Brisko window at a time on a settings file, so that two never save their tables
// over each other's: the first to start on a file listens for later starts on it, under
// the file's names (whatever path or hard link names it, AddressesFor). A later window
// asks that one to the front and ends; a --use or --run of the command line is handed to
// it and applied there (instance_channel.h has the protocol).
class SingleInstance : public QObject {
public:
    enum class Claim {
        Claimed,      // this process is the one for the file
        AnotherRuns,  // another window has it and has been told of this start
        Unguarded,    // nothing safe to listen on: problem() says why; run no window
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim ClaimFile(const std::string& settingsFile);
    const Message& problem() const;

    // Another window's start on the file was turned away.
    std::function<void()> onAnotherStart;
    // The command line handed over a --use or --run; the answer goes back to it.
    std::function<HandOverAnswer(const HandOverRequest&)> onHandOver;

private:
    struct Private;
    HandOverAnswer Answer(const std::optional<HandOverRequest>& request);
    std::string settingsFile_;
    std::unique_ptr<Private> d_;
};

}  // namespace brisko
