#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "base/brisko_error.h"
#include "startup/instance.h"

class QFileSystemWatcher;
class QTimer;

namespace brisko {

// One Brisko window at a time on a settings file, so that two never save their tables
// over each other's: the first to start on a file listens for later starts on it, under
// the file's names (whatever path or hard link names it, AddressesFor). A later window
// asks that one to the front and ends; a --use or --run of the command line is handed to
// it and applied there (instance_channel.h has the protocol). The claim and its channel
// are the core's (startup/instance.h); the window only reacts to what the channel
// delivers, woken by its event loop (single_instance_posix.cpp, single_instance_win.cpp).
class SingleInstance : public QObject {
public:
    enum class Claim {
        Claimed,      // this process is the one for the file
        AnotherRuns,  // another window has it and has been told of this start
        NoAnswer,     // another window has it and does not answer: problem() says so
        Unguarded,    // nothing safe to listen on: problem() says why; run no window
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim ClaimFile(const std::string& settingsFile);
    const Message& problem() const;

    // Once claimed, the window listens under the file's names as they are now: a save
    // that replaces the file gives it a new number, and a start through a hard link made
    // after it asks under that one. Called when the file's folder changes and after each
    // hand-over; nothing to do (a few stats) while the file keeps its names.
    void FollowFile();

    // Gives up the claim: nothing listens or is left behind any more.
    void Release();

    // Another window's start on the file was turned away.
    std::function<void()> onAnotherStart;
    // The command line handed over a --use or --run; the answer goes back to it.
    std::function<HandOverAnswer(const HandOverRequest&)> onHandOver;

private:
    // Takes what the channel has; each request is carried out from the event loop of its
    // own, so that a --run, which waits for the client there, holds up no other.
    void Serve();
    void Carry(const InstanceClaim::Request& request);
    // The system's notifier on the channel's ReadyHandle, calling Serve.
    QObject* WatchChannel();
    // Watches the folders where the file can be replaced (FollowFile).
    void WatchFile();

    std::string settingsFile_;
    InstanceClaim claim_;
    QObject* channel_ = nullptr;
    QFileSystemWatcher* folders_ = nullptr;
    QTimer* retry_ = nullptr;     // FollowFile again, when another start held the turn
    QTimer* deadline_ = nullptr;  // Serve again, for a connection's deadline
};

}  // namespace brisko
