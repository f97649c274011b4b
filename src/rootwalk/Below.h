#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

// The recursions every root tool shares, over a FolderChain (see Chain.h): a visit of everything below a folder,
// and the removal of an entry with everything in it, both by descriptors and never through a link, however deep
// the tree and however few descriptors the process may hold.
namespace rootwalk {

// What a recursion could not do at an entry: look at it, read or return to a folder, remove it.
enum class Trouble { Access, Read, Remove };
using TroubleSeen = std::function<void(Trouble what, const std::string& path, int error)>;

// What a visit does with each thing below the folder it starts in: a folder is handed over open, before what it
// holds is visited (chmod changes a folder before it reads it) and after (chown gives a folder away last); any other
// entry, a link among them, is handed over as its name in the open folder that holds it, and so is a folder that
// cannot be opened, for its before-visit (chmod changes it before it finds it cannot read it; a mode that opens it
// lets the visit go on inside). folderLeft hears of a folder whose contents were all visited, once it is closed
// again, as its name in the open folder that holds it (a removal takes a folder away from there once emptied).
// unreached hears of each entry that could not be looked at and each folder that could not be read or returned to.
// The paths are the one the visit started with, joined with "/" and the names.
struct Visit
{
    std::function<bool(int fd, const struct stat& st, const std::string& path)> folderBefore;
    std::function<bool(int fd, const struct stat& st, const std::string& path)> folderAfter;
    std::function<bool(int dir, const std::string& name, const struct stat& st, const std::string& path)> folderLeft;
    std::function<bool(int dir, const std::string& name, const struct stat& st, const std::string& path)> entry;
    TroubleSeen unreached;
};

// Visits everything below the open folder fd. An entry gone since its folder was read is passed over; a folder a
// user swapped for a link or another folder, or moved away, is not entered, or not gone back into. False when an
// entry could not be looked at or a folder not read, or when a visit says so.
bool walkBelow(int fd, const std::string& path, const Visit& visit);

// Removes the entry name of the open folder dir and, when it is a folder, everything in it, never leaving the tree
// it started in, going on after a failure. A name that is no entry of dir (see entryName) is refused with EINVAL. Only what was looked at goes: an entry swapped for another since is left
// where it is (a failure, ESTALE). trouble hears of each entry that could not be removed (but not of the folders
// above it, which could not go for that alone, as rm -R names them) and each that could not be looked at or read.
// 0 when it is all gone, else the errno of the first failure.
int removeTree(int dir, const std::string& name, const std::string& path, const TroubleSeen& trouble = {});

} // namespace rootwalk
