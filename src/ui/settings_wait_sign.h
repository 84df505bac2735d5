#pragma once

#include <QLabel>
#include <QPointer>

#include "storage/settings_lock.h"

namespace brisko {

// The window's sign that it waits for another Brisko to finish with the settings file:
// once the wait has lasted a second, the busy cursor and a line that says what it waits
// for, over the profile list (or, before the window is on the screen, in a small window
// of its own). While it waits, the window keeps painting; what the user does meanwhile
// waits until the turn has come, so that no second change starts inside the first.
class SettingsWaitSign : public TurnWaiter {
public:
    explicit SettingsWaitSign(QWidget* window) : window_(window) {}
    ~SettingsWaitSign() override;
    SettingsWaitSign(const SettingsWaitSign&) = delete;
    SettingsWaitSign& operator=(const SettingsWaitSign&) = delete;

    void WaitStarted(const std::string& path) override;
    void WaitEnded() override;
    void Pause(std::chrono::milliseconds pause) override;

    // The line on show while a wait is told of; none otherwise.
    QLabel* Sign() const { return sign_; }

private:
    QWidget* window_;
    QPointer<QLabel> sign_;
    bool cursorSet_ = false;
};

}  // namespace brisko
