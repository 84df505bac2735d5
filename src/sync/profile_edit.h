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

// What a delete of a profile does to the client's identity. A profile is in use when the
// client's settings hold its identity (RealName, POPAccount and ReturnAddress, as the
// capture matches) and no other profile holds it too: once it is gone, no profile would
// hold the identity, and the next start's capture would store it again. Another profile
// is then put in its place, the next one in the list, else the one before; the last
// profile has none, and the client keeps the identity.
struct DeleteEffect {
    bool inUse = false;
    int replacement = -1;  // the position, before the delete, of the profile put in its place
};
DeleteEffect EffectOfDelete(const StringList& table, const StringList& identity, int index);

// The question asked before profile `index` is deleted: "Delete profile "NAME"", and for
// a profile in use what becomes of the client's identity.
Message DeleteQuestion(const StringList& table, int index, const DeleteEffect& effect);

// Removes profile `index` from the section and then from the table: when the save fails,
// the table, like the file, still holds the profile. A profile in use (`effect`, as
// EffectOfDelete gave it) has its replacement written into the client's identity in the
// same change of the file, as a selection of it would; not when the client's identity
// has become another one meanwhile.
void DeleteProfile(Session& session, int index, const DeleteEffect& effect = {});

}  // namespace brisko
