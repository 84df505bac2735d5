#pragma once

#include <string>

#include "base/brisko_error.h"
#include "profiles/ini_document.h"
#include "sync/profile_view.h"
#include "sync/session.h"

namespace brisko {

// While the mail client runs, Brisko leaves the client's identity alone: the client keeps
// its settings in memory and writes them back when it ends, so an identity written
// meanwhile would not take effect and could be written over. A profile chosen then is
// kept (Session::pendingProfile) and written once the client has ended.

// "the mail client EXE is running: its identity is not changed while it runs, ...".
Message ClientRunsMessage(const std::string& executable);

// The user's choice of profile `index` (a click in the list, say): written into the
// client's identity at once (ApplyProfile), or, while the client runs (`clientRuns`),
// kept for when it has ended, in the place of the one kept before. Gives whether it was
// kept. A choice written at once forgets the one kept: it is the later.
bool ApplyOrKeepProfile(Session& session, int index, bool clientRuns);

// Once the client has ended: the profile kept, as the settings file holds it now, becomes
// the client's identity, and the file's profiles the session's and the view's, with that
// one selected and shown. The kept one is forgotten first, whatever happens: an error is
// raised once, not at every try. Gives its position; -1, changing nothing, when none was
// kept or it has gone from the file meanwhile.
int ApplyPendingProfile(Session& session, ProfileView& view);

// Whether the client's section already holds the profile's value: all four identity keys
// there, with its fields. Writing it would then change nothing.
bool IdentityIsProfile(const IniDocument& doc, const std::string& value);

}  // namespace brisko
