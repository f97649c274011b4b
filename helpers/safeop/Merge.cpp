// The merge of a staged folder into the user's own (see Merge.h), over the chains every root tool shares.
#include "Merge.h"

#include "Output.h"
#include "Staging.h"

#include "rootwalk/Chain.h"
#include "rootwalk/Steps.h"

#include <cerrno>
#include <vector>

namespace safeop {

namespace {

// A folder pair the merge is in: what of the staged folder is still to place, and how its placing went so far.
struct Level
{
    std::vector<std::string> names;
    std::size_t next = 0;
    struct stat source = {};
    std::string shown, original;
    bool ok = true;
};

} // namespace

bool mergeFolders(int from, int to, const std::string& name, const struct stat& source, const struct stat& target,
                  const std::string& shown, const std::string& original, const PlaceStep& place,
                  const MergedStep& merged)
{
    rootwalk::FolderChain in(from);
    rootwalk::FolderChain out(to);
    in.shareWith(&out);
    out.shareWith(&in);
    std::vector<Level> levels;
    // Goes down into the two folders name, or says why it cannot.
    const auto enter = [&](const std::string& child, const struct stat& s, const struct stat& t,
                           const std::string& childShown, const std::string& childOriginal) {
        const std::size_t depth = in.depth();
        std::vector<std::string> names;
        if (in.valid() && out.valid() && in.enter(child, &s) && out.enter(child, &t) &&
            rootwalk::listNames(in.fd(), &names)) {
            Level level;
            level.names = std::move(names);
            level.source = s;
            level.shown = childShown;
            level.original = childOriginal;
            levels.push_back(std::move(level));
            return true;
        }
        const int error = errno;
        if (out.depth() > depth)
            out.leave();
        if (in.depth() > depth)
            in.leave();
        fail(childShown, "cannot copy", error);
        return false;
    };
    if (!enter(name, source, target, shown, original))
        return false;
    for (;;) {
        Level& here = levels.back();
        // A failure is said and the rest placed all the same; a stop places nothing more.
        if (here.next < here.names.size() && !stopping()) {
            const std::string child = here.names[here.next++];
            const std::string childShown = here.shown + "/" + child;
            const std::string childOriginal = here.original + "/" + child;
            struct stat s, t;
            const Placing placed = place(in.fd(), child, out.fd(), childShown, childOriginal, &s, &t);
            if (placed == Placing::Merge) {
                if (!enter(child, s, t, childShown, childOriginal))
                    here.ok = false;
            } else if (placed == Placing::Failed) {
                here.ok = false;
            }
            continue;
        }
        // Everything of the staged folder was placed (or the placing stopped): the user's folder takes what the
        // options keep of its source, once it holds everything whole.
        bool ok = here.ok && here.next == here.names.size() && !stopping();
        if (ok && !merged(in.fd(), out.fd(), here.source)) {
            fail(here.shown, "cannot copy", errno);
            ok = false;
        }
        const std::string leftShown = here.shown;
        levels.pop_back();
        const bool inBack = in.leave();
        const bool outBack = out.leave();
        if (!inBack || !outBack) {
            if (ok)
                fail(leftShown, "cannot copy", errno);
            ok = false;
        }
        if (levels.empty())
            return ok;
        levels.back().ok = levels.back().ok && ok;
    }
}

} // namespace safeop
