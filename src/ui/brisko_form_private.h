#pragma once

// What the window keeps of its own, apart from its controls. Only the window's own
// source files include this.
#include <QTimer>

#include "launcher/client_process.h"
#include "launcher/launch_state.h"
#include "sync/hand_over.h"
#include "sync/profile_view.h"
#include "sync/session.h"
#include "ui/brisko_form.h"
#include "ui/client_exit_watch.h"
#include "ui/handler_guard.h"
#include "ui/pending_profile_line.h"
#include "ui/settings_wait_sign.h"

namespace brisko {

class HintController;
class SettingsFileWatch;

struct TBriskoForm::Private : ProfileView, ClientRunner {
    explicit Private(TBriskoForm& form, StartInput startInput)
        : window(form), input(std::move(startInput)) {}

    // How the synchronisation shows what it did.
    void SetProfileNames(const std::vector<std::string_view>& names) override;
    void AppendProfileName(const std::string& name) override;
    void SelectProfile(int index) override;
    void ShowDetails(const ProfileDetails& details) override;
    // The client's identity that matches no profile: the three boxes show it, the name
    // box nothing.
    void ShowIdentityOnly(const ProfileDetails& details);
    // How a handed-over --run starts the client: the window's launch sequence.
    std::optional<int> Run(const std::string& argument) override;
    bool Runs() override;

    TBriskoForm& window;
    StartInput input;
    Session session;
    bool startedWell = false;
    bool activatedOnce = false;  // the capture runs by itself on the first activation only
    bool formClosed = false;
    // Whether the name box shows the profile at CurrentProfile: not after a delete, nor
    // after a failed show, until a profile is shown again. Only then is a rename stored.
    bool nameBoxShowsProfile = false;
    HandlerGuard guard{&window};
    HintController* hints = nullptr;
    SettingsFileWatch* watch = nullptr;  // after a good start
    ClientLauncher launcher;
    LaunchState launch;
    ClientExitWatch exitWatch{launcher};
    int clientWaits = 0;  // the window's own waits for a client it started, under way
    PendingProfileLine* pendingLine = nullptr;
    // While a profile waits for a client that the window did not start: whether it has
    // ended is looked at again from time to time, as there is nothing to wait on.
    QTimer pendingCheck;
    SettingsWaitSign waitSign{&window};  // how a wait for another Brisko shows
};

}  // namespace brisko
