#pragma once

#include "CopyOptions.h"
#include "Owner.h"

#include "rootwalk/Steps.h"

#include <string>

// The placing of a staged copy in the pupil's folder: moved in by renameat, which replaces a link a user plants and
// never writes through one; an existing item then fares as cp would leave it (replaced, kept, backed up, merged into
// as a folder, or refused in cp's words).
namespace safeop {

// What becomes of an access control list that what the copy made inherited in the pupil's folder: cp keeps the
// source's lists exactly where it keeps the mode, leaves none of the entry's own where told not to keep the mode, and
// leaves what the folder gives otherwise.
rootwalk::InheritedLists inheritedLists(const CopyRules& rules);

// Moves name from the staging folder from into the folder to, merging a folder into the user's folder of that name
// however deep the two go; shown is its path in to and original its path in the source (whose time -u compares).
// owner, when given, is the owner step that follows. moved, when given, tells whether the staged entry itself now
// stands in to. True when it was placed (or kept, as the options say).
bool placeStaged(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown,
                 const std::string& original, const ItemOwner* owner, bool* moved = nullptr);

} // namespace safeop
