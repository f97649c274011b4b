// The Permissions step (see Step.h): root never follows a user's link on its way to what the step changes.
#include "Step.h"

#include "Chmod.h"
#include "Chown.h"
#include "Output.h"
#include "Walk.h"
#include "rootwalk/Spared.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safeop {

namespace {

// With --preserve-root, -R on the root folder is refused as chmod and chown refuse it: true when st is that folder.
bool refusedAsRoot(const std::string& tool, const std::string& shown, const struct stat& st)
{
    struct stat top;
    if (stat("/", &top) != 0 || !sameFile(top, st))
        return false;
    tell(tool + ": it is dangerous to operate recursively on " + quotedAsChmodDoes(shown) +
        (shown == "/" ? "" : " (same as '/')"));
    tell(tool + ": use --no-preserve-root to override this failsafe");
    return true;
}

// A recursive step whose path ends at a file rather than a folder takes that file as the whole tree: a file of
// several names there that is root's, or another account's than the one the change is made for (for a mode, the
// owner of the folder that holds it), is left as it is and named, as the walk below a folder leaves it.
bool sparedTarget(const struct stat& st, const rootwalk::ChangeFor& change, rootwalk::Change kind,
                  const std::string& shown)
{
    const rootwalk::Spared why = rootwalk::sparedBecause(st, change);
    if (why == rootwalk::Spared::No)
        return false;
    say(shown + ": " + rootwalk::sparedWords(why, kind));
    entryDone(false);
    return true;
}

} // namespace

int step(const std::string& root, const std::string& path, const std::string& fileAs,
         const std::vector<std::string>& words)
{
    const std::string shown = root + (root.empty() || root.back() == '/' ? "" : "/") + path;
    const std::string& tool = words.front();
    ChmodWords modeHow;
    ChownWords ownerHow;
    const bool isChmod = chmodWords(words, &modeHow);
    const bool isChown = !isChmod && chownWords(words, &ownerHow);
    if (!isChmod && !isChown) {
        tell(quotedAsLeadingName(shown) + ": not changed, " + quotedAsChmodDoes(tool) + " is not carried out here: invalid option");
        return 1;
    }
    // The words first, as the tools read them before they look at any file: a word they refuse, or one this
    // program does not carry out, is said and the step changes nothing.
    if (isChmod) {
        if (modeHow.problem == "missing operand")
            modeHow.problem = tool + ": missing operand after " + quotedAsQuoteDoes(shown) + tryHelp(tool);
        if (!modeHow.problem.empty() || !modeHow.refused.empty()) {
            tellLines(!modeHow.problem.empty() ? modeHow.problem
                                              : quotedAsLeadingName(shown) + ": not changed, chmod's " + quotedAsChmodDoes(modeHow.refused) +
                                                    " is not carried out safely here: invalid option");
            return 1;
        }
    } else {
        if (ownerHow.problem == tool + ": missing operand")
            ownerHow.problem += " after " + quotedAsQuoteDoes(shown) + tryHelp(tool);
        if (!ownerHow.problem.empty() || !ownerHow.refused.empty()) {
            tellLines(!ownerHow.problem.empty()
                         ? ownerHow.problem
                         : quotedAsLeadingName(shown) + ": not changed, chown's " + quotedAsChmodDoes(ownerHow.refused) +
                               " is not carried out safely here: invalid option");
            return 1;
        }
        if (!ownerHow.warning.empty())
            tell(ownerHow.warning);
    }
    const bool quiet = isChmod ? modeHow.quiet : ownerHow.quiet;
    // What cannot be reached safely is refused (-f keeps the refusal quiet, as it keeps the tools' own quiet).
    const auto refuse = [&] {
        if (!quiet)
            tell(quotedAsLeadingName(shown) + ": not changed, a symbolic link is on its way or it is no folder or file: Operation not "
                        "permitted");
        return 1;
    };
    if (fileAs != "name" && fileAs != "descriptor")
        return refuse();
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return refuse();
        if (!part.empty())
            parts.push_back(part);
        from = end + 1;
    }
    if (parts.empty())
        return refuse();
    // chown -h changes a link at the end of the path itself; any other step on a link there is refused.
    const bool linkItself = isChown && ownerHow.noDereference;
    StepReach reach;
    Closing target{openStepTarget(root, parts, linkItself, &reach)};
    if (target.fd < 0 && reach.linkOnWay)
        return refuse();
    if (target.fd < 0) {
        // Not there, or not reachable at all: said as the tools say it.
        if (!quiet)
            tell(tool + ": cannot access " + quotedAsChmodDoes(shown) + ": " + std::strerror(reach.error));
        if (isChmod)
            sayNotReached(modeHow, shown);
        else
            sayNotReached(ownerHow, shown);
        return 1;
    }
    gate("step");
    struct stat st;
    if (fstat(target.fd, &st) != 0)
        return refuse();
    if (isChmod) {
        if (modeHow.recursive && modeHow.preserveRoot && refusedAsRoot(tool, shown, st))
            return 1;
        const Mode mode(modeHow.mode);
        if (!reach.folder && modeHow.recursive && !modeHow.includingLinked &&
            sparedTarget(st, rootwalk::ChangeFor{reach.holderOwner}, rootwalk::Change::Mode, shown))
            return 1;
        if (!reach.folder)
            return changeMode(AT_FDCWD, ("/proc/self/fd/" + std::to_string(target.fd)).c_str(), st, mode, modeHow,
                              shown)
                       ? 0
                       : 1;
        bool ok = changeMode(target.fd, nullptr, st, mode, modeHow, shown);
        if (modeHow.recursive)
            ok = changeModesBelow(target.fd, mode, modeHow, shown) && ok;
        return ok ? 0 : 1;
    }
    if (ownerHow.recursive && ownerHow.preserveRoot && refusedAsRoot(tool, shown, st))
        return 1;
    if (!reach.folder && ownerHow.recursive && !ownerHow.includingLinked &&
        sparedTarget(st, {ownerHow.uid, ownerHow.uid == uid_t(-1) ? ownerHow.gid : gid_t(-1)},
                     ownerHow.uid == uid_t(-1) ? rootwalk::Change::Group : rootwalk::Change::Owner, shown))
        return 1;
    if (!reach.folder)
        return changeOwner(target.fd, st, ownerHow, tool, shown) ? 0 : 1;
    bool ok = true;
    if (ownerHow.recursive)
        ok = changeOwnersBelow(target.fd, ownerHow, tool, shown);
    return changeOwner(target.fd, st, ownerHow, tool, shown) && ok ? 0 : 1;
}

bool stepWords(const std::vector<std::string>& args, std::string* root, std::string* path, std::string* fileAs,
               std::vector<std::string>* words)
{
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasValue = i + 1 < args.size();
        if (word == "--") {
            ++i;
            break;
        } else if (hasValue && word == "--root") {
            *root = args[++i];
        } else if (hasValue && word == "--path") {
            *path = args[++i];
        } else if (hasValue && word == "--file-as") {
            *fileAs = args[++i];
        } else {
            return false;
        }
    }
    words->assign(args.begin() + long(std::min(i, args.size())), args.end());
    return !root->empty() && !words->empty() && !words->front().empty() && words->front()[0] == '/';
}

} // namespace safeop
