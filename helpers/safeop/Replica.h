#pragma once

#include "rootwalk/Steps.h"

#include <string>

// A copy of a tree the helper made itself, made again from it descriptor to descriptor, without a program started:
// the Distributor's item is copied once by cp with the job's options into root's own staging folder, and each
// folder's copy is made from that one. Both trees are root's alone (folders of mode 0700 that only root can enter),
// so nothing in them can be swapped while they are copied.
namespace safeop {

// Makes in the open folder to a copy of everything in the open folder from: folders, files (their data by
// copy_file_range where the system can, holes kept), links, FIFOs, sockets and devices; entries that are links of
// one file in from are links of one file in to. Each copy gets the owner, group, mode, times and the extended
// attributes a copy keeps (the user's own and the access control lists) of its original; an access control list it
// inherited from the folder it was made in fares as lists says, so that it ends as cp would have left it made there.
// However deep the tree, only a few folders are held open on each side (rootwalk's chains). shown is to's path ending
// in "/", for the messages; the first entry that cannot be made whole is said as "path: cannot copy: error" and ends
// the copy with false.
bool replicate(int from, int to, const std::string& shown, rootwalk::InheritedLists lists);

} // namespace safeop
