#pragma once

#include "rootwalk/Steps.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The walk by descriptors, in the helper's words: the steps and recursions are the ones every root tool shares
// (rootwalk), through which every folder below an anchor is entered with openat(O_NOFOLLOW | O_DIRECTORY) from the
// descriptor of the one before and checked to be the folder looked at, so that a link a user plants, or swaps in
// while the helper works, is never followed; removing and listing go through those descriptors too. What they could
// not do is said here as the tools say it. A step's anchor is the deepest folder along its path that no ordinary
// user can change.
namespace safeop {

using rootwalk::openChecked;
using rootwalk::openFolder;
using rootwalk::sameFile;

// The names in the folder fd, without "." and "..".
std::vector<std::string> entries(int fd);
// Removes name in the folder dir and, when it is a folder, everything in it, never leaving the tree it started in,
// as rm -R removes it, with a bounded number of descriptors open. What cannot be removed is said as
// "path: cannot remove: error" (what cannot be read, as rm says it) and makes the result false.
bool removeTree(int dir, const std::string& name, const std::string& shown);

// How the walk to a step's target ended: at a folder or at another entry; or else stopped by a link a user could
// have put on the way (or an entry swapped while it was looked at), or by what the system said (error, an errno).
struct StepReach
{
    bool folder = false;
    bool linkOnWay = false;
    int error = 0;
    // Where the walk ended at another entry than a folder: the owner of the folder that holds it.
    uid_t holderOwner = uid_t(-1);
};

// Opens what a step acts on, root/parts: the folder the path ends at, or else the regular file or FIFO (by an O_PATH
// descriptor), or with linkItself a link at the end of the path, opened as the link it is (chown -h changes the link
// and never what it leads to); -1 when the path cannot be reached without following a link a user could have put
// there, or cannot be reached at all, as reach says. The walk starts at the root folder ("/") and goes one
// component at a time: while every folder so far is unchangeable (root's, writable by no group and nobody else), a
// link in it is root's own and is followed (40 at most, as the system does); from the first folder a user could
// change, every component is opened with O_NOFOLLOW and a link ends the walk. The folders of the last absolute root
// walked by names alone stay open for the next step from the same root, which asks of each whether it still stands at
// its name (and is still unchangeable) instead of walking from "/" again, and walks again where one does not.
int openStepTarget(const std::string& root, const std::vector<std::string>& parts, bool linkItself, StepReach* reach);

// What a recursive step does with each thing below the folder it starts in: a folder is handed over open, before
// what it holds is visited (chmod changes a folder before it reads it) and after (chown gives a folder away last);
// any other entry, a link among them, is handed over as its name in the open folder that holds it, and so is a folder
// that cannot be opened, for its before-visit (chmod changes it before it finds it cannot read it). unreached hears
// of each entry that could not be looked at or folder that could not be read, once the walk has said so. shown is
// the path the tool's messages name. folderLeft hears of a folder whose contents were all visited once it is closed
// again, as its name in the open folder that holds it (removal takes a folder away from there, once emptied).
struct BelowVisit
{
    std::function<bool(int fd, const struct stat& st, const std::string& shown)> folderBefore;
    std::function<bool(int fd, const struct stat& st, const std::string& shown)> folderAfter;
    std::function<bool(int dir, const std::string& name, const struct stat& st, const std::string& shown)> folderLeft;
    std::function<bool(int dir, const std::string& name, const struct stat& st, const std::string& shown)> entry;
    std::function<void(const std::string& shown)> unreached;
    std::string tool;   // the tool the step carries out, which its messages begin with
    bool quiet = false; // -f: what cannot be reached is not said, though the step still fails
};

// Visits everything below the open folder fd, by the shared walk (rootwalk::walkBelow): by descriptors and never
// through a link, however deep the tree. Every entry that cannot be looked at or folder that cannot be read is said
// in the tool's words ("cannot access", "cannot read directory") and makes the result false; an entry gone since
// its folder was read is passed over. False too when a visit says so.
bool walkBelow(int fd, const std::string& shown, const BelowVisit& visit);

// The entry name of the open folder dir as the walk looked at it (st), opened as an O_PATH descriptor for a step to
// act through (a link as the link itself), so that nothing a user swapped in since (a link, a hard link to a file of
// root's) is ever acted on. -1 otherwise, with errno: ENOENT when nothing stands there now, ESTALE when another entry
// does.
int openLookedAt(int dir, const std::string& name, const struct stat& st);
// The path by which a step that takes no O_PATH descriptor reaches the entry open at fd.
std::string viaDescriptor(int fd);

// Closes a descriptor when a step ends, however it ends.
struct Closing
{
    int fd = -1;
    ~Closing()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace safeop
