#pragma once

#include <string>

#include "base/brisko_error.h"
#include "sync/session.h"

namespace brisko {

// A name that the profile section cannot hold as a key of its own.
class RenameRefusal : public BriskoError {
public:
    using BriskoError::BriskoError;
};

// The name a profile gets when the user types `typed` for profile `index`: the text
// trimmed of blanks, which must not be empty, start with "[" or ";", or equal another
// profile's name without regard to letter case. Throws RenameRefusal saying why.
std::string CheckedProfileName(const StringList& table, int index, const std::string& typed);

// Gives profile `index` the name (its value read while the line still bears the old
// one), then saves the profile section.
void RenameProfile(Session& session, int index, const std::string& name);

// Removes profile `index` from the section and then from the table: when the save fails,
// the table, like the file, still holds the profile.
void DeleteProfile(Session& session, int index);

}  // namespace brisko
