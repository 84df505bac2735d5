#pragma once

#include <optional>
#include <string>

#include "startup/instance_channel.h"
#include "sync/profile_view.h"
#include "sync/session.h"

namespace brisko {

// How a handed-over --run starts the mail client: the window's own launch, with
// `argument` for the client, waited for to its end. Gives the client's exit status, or
// nothing when the wait ended before the client did (the window closed; the client runs
// on). May throw what the start threw.
class ClientRunner {
public:
    virtual ~ClientRunner() = default;
    virtual std::optional<int> Run(const std::string& argument) = 0;
    // Whether the client runs now: one the window started, or one found running.
    virtual bool Runs() = 0;
};

// Carries out a --use or --run that the command line handed over to the window, as a click
// (--use) or a double-click (--run) in its list does. The profiles as the file holds them
// now, as the command line saw them, become the session's and the view's; the one named
// (without regard to letter case) is selected, shown and written into the client's
// identity; for --run the client then runs with the settings file as its argument. A name
// that has gone from the file meanwhile leaves the session and the view as they were; so
// does a client that runs (status 1 and why: the client's identity is not changed then).
// The answer carries the command line's exit status: 0, the client's own for --run, 2 and
// why for a name not there. What fails raises BriskoError, for the window to answer with.
HandOverAnswer CarryOutHandOver(Session& session, const HandOverRequest& request, ProfileView& view,
                                ClientRunner& client);

}  // namespace brisko
