#pragma once

#include <string>
#include <vector>

// The Distributor's step in each folder of a list: the folder is reached from the parent folder by descriptors
// (a link on the way skips it), the item removed by descriptor, copied as a staged copy, and given to the folder's
// user as chown -R -h would give it, by the helper itself (see Owner.h). Each folder's path, every message and the
// progress go out as escaped lines (see Output.h).
namespace safeop {

// kav-safeop distribute's words after "distribute"; its exit status (0 every step succeeded, 1 one failed, 2 the job
// was refused), or -1 when the words are no distribution.
int distributeCommand(const std::vector<std::string>& args);

} // namespace safeop
