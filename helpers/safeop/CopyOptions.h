#pragma once

#include <string>
#include <vector>

// cp's options as cp reads them (any unambiguous start of a long option, clustered short options, their
// arguments), reduced to what the staging of a copy must carry out itself: what becomes of an item that exists
// already, which attributes the copy takes from its source, and which options the staging cannot honour.
namespace safeop {

enum class Backup { None, Simple, Numbered, Existing };

struct CopyRules
{
    bool noClobber = false;       // -n, --no-clobber, --update=none: an existing file stays
    bool interactive = false;     // -i: nobody can answer in this run, so an existing file stays, as with -n
    bool update = false;          // -u, --update[=older]: an existing file is replaced only by a newer one
    Backup backup = Backup::None; // -b, --backup[=CONTROL], -S: an existing file is kept under a backup name
    std::string suffix = "~";
    std::string target;  // -t, -T or their long forms: the option that would send the copy elsewhere
    std::string follows; // --keep-directory-symlink: the option that would follow a user's link to a folder
    // -p, -a, --preserve[=LIST], less --no-preserve=LIST: what a copy takes from its source. A file that replaces
    // one takes the rest from the file it replaces, and a folder merged into one gets these from its source.
    bool keepMode = false;
    bool keepOwnership = false;
    bool keepTimes = false;
    bool keepXattrs = false;        // -a, --preserve=xattr or =all: extended attributes too
    // --no-preserve=mode or =all, not taken back by a later -p, -a or --preserve: what the copy makes keeps no access
    // control list of its own, neither the source's nor one the folder it is made in gives (a folder keeps that
    // folder's default list for what is made in it), as cp leaves it.
    bool modeDropped = false;
    bool attributesOnly = false;    // --attributes-only: an existing file keeps its data and gets only attributes
    bool linkOnly = false;          // -l, --link
    bool reflinkAlways = false;     // --reflink, --reflink=always: the copy shares the source's blocks, or fails
    bool symbolic = false;          // -s, --symbolic-link
    bool force = false;             // -f, --force
    bool removeDestination = false; // --remove-destination: an existing file goes first, with its attributes
    // -l, --link and --reflink[=always]: the copy shares the source's data (its very file, or its blocks), which only
    // cp itself can make in each folder, so cp copies there; any other copy is made once and copied from that one.
    bool inEachFolder = false;
};

// What cp's options say about files that exist already: the one thing a copy made in a folder of its own cannot
// see, and which the placing of it does instead.
CopyRules copyRules(const std::vector<std::string>& options);

// The name an existing item is kept under: "name~" (the suffix), or "name.~N~" one above the highest numbered
// backup in the folder; numbered only where one exists already when the control is "existing".
std::string backupName(int dir, const std::string& name, const CopyRules& rules);

} // namespace safeop
