#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "base/brisko_error.h"
#include "profiles/ini_document.h"
#include "sync/profile_view.h"
#include "sync/session.h"

namespace brisko {

// The client's section and its four identity keys, in the order they are written.
inline constexpr std::string_view kClientSettings = "Settings";
inline constexpr std::array<std::string_view, 4> kIdentityKeys = {
    "RealName", "POPAccount", "ReturnAddress", "SavePasswordText"};

// An identity that a profile value cannot hold.
class IdentityRefusal : public BriskoError {
public:
    using BriskoError::BriskoError;
};

// Writes profile `index` into the client's identity keys: all four in one change of the
// file, or none. Writes nothing when they already hold these values.
void ApplyProfile(const Session& session, int index);
// The same for an operation that has read the file already: `read` is that reading.
void ApplyProfile(const Session& session, int index, IniDocument read);
// The same with the profile's value, for an operation that found it without the table.
void ApplyProfileValue(const Session& session, const std::string& value, IniDocument read);

// The client's identity as its section gives it (what ListPairs of the section would put
// in an empty list, for the four keys): a line for each identity key whose first line in
// the first section holds a value. One pass over that section.
StringList ReadIdentity(const IniDocument& doc);

// Makes profile `index` the current one (first, before anything can fail) and shows it.
void ShowProfile(Session& session, int index, ProfileView& view);

enum class CaptureTrigger {
    Activation,  // the window's first activation: a match is written into the client
    Button,      // the capture button: a match is updated from the client
};

struct CaptureOutcome {
    int index = -1;      // the profile found or added
    bool added = false;  // a new one
};

// Reloads the profiles, reads the client's identity and matches it against them on
// RealName, POPAccount and ReturnAddress, byte for byte; the last match wins. No match
// stores the identity as a new profile, named `name` when one is given (checked as the
// name box checks a name: RenameRefusal) and else "Profile N". The found or new profile is
// shown and selected. A match that the window's first activation would write while the
// client runs (`clientRuns`, asked only then) is kept for the client's end instead
// (ApplyOrKeepProfile), unless the client's section holds it already.
CaptureOutcome Capture(Session& session, CaptureTrigger trigger, ProfileView& view,
                       const std::string& name = {}, const std::function<bool()>& clientRuns = {});

// The profile whose three match fields (RealName, POPAccount, ReturnAddress) equal the
// identity's, byte for byte: the one named `preferred` when it matches (the user's pick of
// several), else the last that does; -1 for none. The one match of the capture, the
// window's following of the file and --list.
int FindMatchingProfile(const StringList& table, const StringList& identity,
                        std::string_view preferred = {});

// Whether the profile value's three match fields equal the identity's.
bool ProfileHoldsIdentity(std::string_view value, const StringList& identity);

// Writes a profile's value into the four identity keys of the client's section.
void WriteIdentity(IniDocument& doc, const std::string& value);

}  // namespace brisko
