#pragma once

#include <functional>
#include <string>
#include <vector>

// The record of where a run makes staging folders in users' folders (see Staging.h). Before the first one, the run
// writes the folders it serves, once, to a file of root's own in /var/tmp, or in /tmp where /var/tmp cannot take it
// (".kav-run-" and 16 hexadecimal digits, mode 0600, synced to the disk, locked while the helper runs); the file goes
// when the helper ends with every staging folder it made gone. A run that starts reads the records of helpers no
// longer running (killed, or the computer went down), removes the staging folders left in the folders they name,
// then the records: so no run reads every folder it serves for left-overs. (A record in /tmp outlives a restart only
// where /tmp is kept on the disk.)
//
// The file: the line "kav-safeop staging record 1", then the parent folder, the sub-path and each folder's name, each
// ended by a NUL byte, as the distribution was given them.
namespace safeop {

// The folders this run serves, for its record: the list must live as long as the run.
void recordRun(const std::string& parent, const std::string& sub, const std::vector<std::string>& folders);
// Writes the run's record, the first time it is asked; true once it stands on the disk. False, errno set and *place
// the folder it could not be written in, when it cannot be written: no staging folder may be made in a user's folder
// then.
bool recordBeforeStaging(std::string* place);
// A staging folder of this run could not be removed: its record stays for a later run to try again.
void stagingLeftBehind();
// Removes the run's record, unless a staging folder was left behind (it is then only unlocked). At most once.
void dropRunRecord();

// Opens, by the walk the run takes, the folder that a record names for folder (parent open at parentFd), *shown
// set to its path as a run shows it, ending in "/". -1 when it is not reached, errno ENOENT when nothing stands
// there that the walk would enter (no such folder, no folder's name, a link it does not follow).
using RecordedFolder = std::function<int(const std::string& parent, int parentFd, const std::string& sub,
                                         const std::string& folder, std::string* shown)>;
// For each record in /var/tmp and /tmp of a helper no longer running: the staging folders left in every folder it
// names go (see sweepStagings()), then the record, unless one could not be removed, or a folder that is there (or
// the record itself) could not be read now (too many open files, an I/O error): a later run tries again, and where
// only some folders are left, a record of those alone takes the record's place. A run stopped (SIGINT, SIGHUP,
// SIGTERM) while it sweeps leaves the folders not yet swept so too. A record whose helper died before it was whole
// names nothing and goes.
void sweepRecordedRuns(const RecordedFolder& reach);

} // namespace safeop
