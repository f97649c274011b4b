#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

// The walk that merges a staged folder into a folder of that name the user has already, as cp merges a folder into
// an existing one: each entry of the staged folder is placed in the user's folder in turn, and where both hold a
// folder of one name the walk goes down into the two and places what the staged one holds. However deep the two
// trees, only a few folders are held open on each side (rootwalk's chains, which give a descriptor back where the
// open-file limit binds and open a folder closed so again through "..", checked by device and inode), so a user's
// folder as deep as the limit allows takes the copy as cp gives it.
namespace safeop {

// What placing one entry came to: placed (or kept, as the options say), failed (said already), or a folder on both
// sides, which the walk goes into.
enum class Placing { Done, Failed, Merge };

// Places the entry name of the staged folder in (open) into the user's folder out (open); shown and original are its
// path in the user's folder and in the source, for the messages. For Merge, source and target describe the two
// folders as they were looked at.
using PlaceStep = std::function<Placing(int in, const std::string& name, int out, const std::string& shown,
                                        const std::string& original, struct stat* source, struct stat* target)>;
// Gives the user's folder out, into which everything of the staged folder in was placed whole, what the options keep
// of its source (whose copy source describes); false, errno set, when it cannot.
using MergedStep = std::function<bool(int in, int out, const struct stat& source)>;

// Merges the staged folder name of from (looked at as source) into the user's folder name of to (looked at as
// target). Stops placing where stopping() says so. A folder takes its attributes only once everything in it was
// placed. What cannot be entered, placed or given its attributes is said as "path: cannot copy: error" and makes the
// result false.
bool mergeFolders(int from, int to, const std::string& name, const struct stat& source, const struct stat& target,
                  const std::string& shown, const std::string& original, const PlaceStep& place,
                  const MergedStep& merged);

} // namespace safeop
