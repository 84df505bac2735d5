#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sync/profile_view.h"
#include "sync/session.h"

namespace brisko {

// What the settings file holds now, for a window that follows it as other programs (the
// mail client, a second Brisko, an editor) change it: its profiles, the client's identity,
// and the profile that is.
struct SettingsNow {
    // The profiles, line for line as the session now has them: views of the text of the
    // session's table, good while that table is the one read here.
    std::vector<std::string_view> names;
    ProfileDetails identity;  // the client's three match fields; no name
    int match = -1;           // the profile that matches the identity, or -1
};

// Reads the file afresh (an absent or unreadable one as an empty one) and writes nothing,
// not even for a match: following the file is no capture. Its profiles become the session's
// table; the current profile stays what it was until one is shown. `selected` names the
// profile the user has selected (empty for none): of several that match, it stays the one.
// On an error the session is as it was.
SettingsNow ReadSettingsNow(Session& session, std::string_view selected);

}  // namespace brisko
