#pragma once

#include "CopyOptions.h"
#include "Owner.h"
#include "Program.h"

#include <functional>
#include <string>
#include <vector>

// The staged copy of the Distributor: each folder's copy is made inside a folder of root's own (mode 0700, locked
// while in use) made in the pupil's folder, and moved into place by renameat, which replaces a link a user plants and
// never writes through one; an existing item then fares as cp would leave it (see Placing.h). No staging folder
// outlives the helper that made it: it goes when the copy is placed, when the helper is interrupted (SIGINT, SIGHUP,
// SIGTERM) or ends early, and a later run removes those that helpers no longer running left behind, in the folders
// their records name (see StagingRecord.h). A single file needs no staging folder in the pupil's folder (see
// WholeFile.h).
namespace safeop {

// Installs the handlers that set stopSignal, and the removal of the staging folders at exit.
void catchStopSignals();

// Copies source once for the whole run, with cp and its options, into a staging folder of root's own (in /var/tmp,
// mode 0700, locked while in use; those of helpers no longer running are removed first), from which copyInto() then
// makes every folder's copy in the helper itself, without a program started for each. False when cp did not make
// the copy whole: cp has said why, and no folder gets a copy.
bool stageOnce(const std::string& cp, const std::vector<std::string>& options, const std::string& source);
// Removes the run's one copy (and a folder's staging folder still there), once every folder is served, the run is
// interrupted, or the helper ends however it ends.
void removeStagedCopy();

// The copy of source made in a new staging folder inside dir, then placed as the rules say; shown is dir's path
// ending in "/". The copy is made from the run's one copy when stageOnce() was asked (nothing, when that failed),
// else by cp with its options in the staging folder; a run's one copy that is a single file is made whole without a
// staging folder and linked in where no item of its name stands (see WholeFile.h). A copy not finished is placed
// nowhere. beforePlacing, when given, runs once the copy is whole and before it is placed (the removal of the item it
// replaces); when it fails, nothing is placed. owner, when given, hears of the whole copy in the staging folder before
// it is placed, and of the item's copy taking the item's place as it was made. True when the whole copy was placed.
bool copyInto(int dir, const std::string& cp, const std::vector<std::string>& options, const CopyRules& rules,
              const std::string& source, const std::string& shown,
              const std::function<bool()>& beforePlacing = std::function<bool()>(), ItemOwner* owner = nullptr);

// A thread that serves folders beside others makes no staging folder (the helper keeps one under way, for its
// removal however it ends): there, a copy that would need one is not made, copyInto() returns false at once with
// nothing said, and stagingWanted() tells so, for the folder to be served again on the thread that stages.
void stageNothingOnThisThread();
// Whether the last copyInto() on this thread wanted a staging folder it could not make here; asking clears it.
bool stagingWanted();

// The names of root's staging folders and of the records of runs that make them: prefix and 16 hexadecimal digits.
// A new one, random (empty when the system gives no random bytes), and whether name has that form.
std::string randomStagingName(const char* prefix);
bool stagingNameForm(const std::string& name, const char* prefix);

// Removes the staging folders that helpers no longer running left in dir (killed, or the computer went down): only
// folders of the staging name's form (".kav-copy-" and 16 hexadecimal digits), root's (this helper's user's) and
// of mode 0700, whose lock no running helper holds. What cannot be removed is said by its path, shown (dir's path,
// ending in "/") and the names below. False when one of them could not be removed, or the folder could not be looked
// through for them (too many open files, an I/O error).
bool sweepStagings(int dir, const std::string& shown);

} // namespace safeop
