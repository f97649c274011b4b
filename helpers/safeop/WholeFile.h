#pragma once

#include "CopyOptions.h"
#include "Owner.h"

#include <functional>
#include <string>

// The run's one copy when it is a single file: each folder's copy is made as a file with no name in the pupil's
// folder itself (O_TMPFILE), written whole and given the one copy's owner, mode, times and extended attributes, and
// only then linked in under the item's name, which it never replaces. A copy not finished has no name and goes with
// its descriptor, however the helper ends; so no staging folder is made, and none is left behind. Where the item
// stands already, or the folder's file system makes no file without a name, the folder is served the staged way.
namespace safeop {

// Takes the one copy in root's staging folder stage for the run, when it is a single regular file: opened once, its
// data's extents read once. False when it is not (a folder, a link, several entries), and every folder is served
// the staged way.
bool takeWholeFile(int stage);
// Lets go of the one copy taken.
void dropWholeFile();
bool wholeFileTaken();

enum class WholeFilePlacing {
    Placed,    // the whole copy stands under its name
    NotCopied, // the copy could not be made whole (said already): nothing was changed
    NotPlaced, // stopped, or what goes before the placing failed, or the link could not be made (said already)
    Staged,    // the item stands there already, or no file without a name can be made there: the staged way serves it
};

// The copy of the taken file in the open folder dir, shown being dir's path ending in "/". beforePlacing, when given,
// runs once the copy is whole and before it is linked in (the removal of the item it replaces); when it fails,
// nothing is placed. owner, when given, holds the copy placed, to give it away through its descriptor.
WholeFilePlacing copyWholeFile(int dir, const CopyRules& rules, const std::string& shown,
                               const std::function<bool()>& beforePlacing, ItemOwner* owner);

} // namespace safeop
