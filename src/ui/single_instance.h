#pragma once

#include <QLocalServer>
#include <functional>
#include <string>

namespace brisko {

// One Brisko at a time on a settings file, so that two never save their tables over each
// other's: the first to start on a file listens on a local socket in the user's runtime
// folder, named after the file's identity (whatever path or link names it, FileIdentity). A later start
// on the same file asks that one to come to the front, and ends.
class SingleInstance : public QObject {
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // True when this process is the one for the file (a socket left by one that died is
    // taken over); false when another Brisko has it, and has been told of this start.
    bool Claim(const std::string& settingsFile);

    // Another start on the file was turned away.
    std::function<void()> onAnotherStart;

private:
    QLocalServer server_;
};

}  // namespace brisko
