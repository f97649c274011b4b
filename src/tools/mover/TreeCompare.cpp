// Comparing two trees and counting one, for the Mover's checks: recursions that hold the folders they are in (see
// Held in TreeCopy.h), so that an entry costs the same at any depth, and never follow a link.
#include "tools/mover/TreeCopy.h"

#include "tools/mover/SafeTree.h"

#include <QSet>

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace movertool {

namespace {

// The comparison of one pair of entries, a and b, named in the folders the two sides are in.
struct Comparison
{
    FileSystem& fs;
    const TreeCheck& check;
    Path* where;

    // Returns false in every case, so a caller can record the place and fail in one statement.
    // Callers further up pass that false on without calling it again, which leaves *where at the
    // innermost difference.
    bool differs(const Path& at) const
    {
        if (where)
            *where = at;
        return false;
    }

    // Checks run from cheap to costly: kind, size, the record made at copying, then the bytes. The
    // path reported is the original's, even when the copy is at fault. Two missing entries do not
    // count as equal.
    bool entries(Held& left, Held& right, const QByteArray& nameA, const QByteArray& nameB, const Entry& a,
                 const Entry& b)
    {
        const Path original = childPath(left.path, nameA);
        const Path copy = childPath(right.path, nameB);
        if (!a.exists() || a.kind != b.kind)
            return differs(original);
        if (a.kind == Entry::File) {
            if (a.size != b.size)
                return differs(original);
            const Entry* before = nullptr;
            if (check.asCopied) {
                // With records given, a file that has none, or that changed since its record,
                // fails even if both sizes agree.
                const auto it = check.asCopied->constFind(original);
                if (it == check.asCopied->constEnd() || changedSince(*it, a))
                    return differs(original);
                before = &*it;
            }
            if (check.bytes) {
                // Starts false, and a comparison that returns an error counts as a difference, so
                // an unreadable file never passes as equal.
                bool same = false;
                if (fs.compareFilesIn(left.fd(), original, right.fd(), copy, &same) != 0 || !same)
                    return differs(original);
                // Written to while it was compared.
                if (before && changedSince(*before, fs.statIn(left.fd(), original)))
                    return differs(original);
            }
            return true;
        }
        if (a.kind == Entry::Link) {
            QByteArray ta, tb;
            return (fs.readLinkIn(left.fd(), original, &ta) == 0 && fs.readLinkIn(right.fd(), copy, &tb) == 0 &&
                    ta == tb) ||
                   differs(original);
        }
        // Two fifos match by kind alone; any other pair of special entries counts as different,
        // even when both are of the same sort.
        if (a.kind == Entry::Other)
            return (a.special == Entry::Fifo && b.special == Entry::Fifo) || differs(original);
        if (!left.enter(nameA, a))
            return differs(original);
        // The left side is already one level down here, so it must go back up to keep enter and
        // leave paired.
        if (!right.enter(nameB, b)) {
            left.leave();
            return differs(original);
        }
        // Both sides must leave whatever the result: the left's answer is stored first, and
        // right.leave() leads the && so that short-circuiting cannot skip it.
        const bool same = folders(left, right);
        const bool back = left.leave();
        return right.leave() && back && same;
    }

    bool folders(Held& left, Held& right)
    {
        int ea = 0, eb = 0;
        // The lists are compared in order, so a name present on one side only fails here, before
        // any entry is looked at, and the folder is reported instead of the name.
        const QList<QByteArray> names = fs.listIn(left.fd(), left.path, &ea);
        if (ea || names != fs.listIn(right.fd(), right.path, &eb) || eb)
            return differs(left.path);
        for (const QByteArray& name : names) {
            yieldPoint();
            const Entry a = fs.statIn(left.fd(), childPath(left.path, name));
            const Entry b = fs.statIn(right.fd(), childPath(right.path, name));
            if (!entries(left, right, name, name, a, b))
                return false;
        }
        return true;
    }
};

} // namespace

// Starts from the two parent folders, so a file, a link or a folder at the top goes through the
// same entries() as everything below it.
bool sameTree(FileSystem& fs, const Path& original, const Path& copy, Path* where, const TreeCheck& check)
{
    Comparison comparison{fs, check, where};
    int fa = -1, fb = -1;
    if (fs.openFolder(parentPath(original), &fa) != 0)
        return comparison.differs(original);
    if (fs.openFolder(parentPath(copy), &fb) != 0) {
        ::close(fa);
        return comparison.differs(original);
    }
    // The inner block ends the Held and Sparing objects before the descriptors they were given are
    // closed.
    bool same;
    {
        Held left(fa, parentPath(original));
        Held right(fb, parentPath(copy));
        const Sparing sparing(fs, left, right);
        same = comparison.entries(left, right, baseName(original), baseName(copy), fs.statIn(fa, original),
                                  fs.statIn(fb, copy));
    }
    ::close(fa);
    ::close(fb);
    return same;
}

std::int64_t countVisibleFiles(FileSystem& fs, const Path& folder, int* error, Path* where)
{
    if (error)
        *error = 0;
    const Entry top = fs.stat(folder);
    if (top.kind != Entry::Folder)
        return 0;
    // Keeps the first error only and ignores 0; *where is written together with *error, so it
    // stays untouched when error is null.
    const auto unread = [&](int e, const Path& at) {
        if (e && error && *error == 0) {
            *error = e;
            if (where)
                *where = at;
        }
    };
    int fd = -1;
    if (const int e = fs.openFolder(folder, &fd)) {
        unread(e, folder);
        return 0;
    }
    std::int64_t count = 0;
    // Folders are known by device and inode, starting with the top one, so a folder met again by
    // another path is neither counted twice nor walked in a loop.
    QSet<std::pair<std::uint64_t, std::uint64_t>> seen{{top.device, top.inode}};
    {
        Held side(fd, folder);
        const std::function<void()> walk = [&] {
            int listed = 0;
            const QList<QByteArray> names = fs.listIn(side.fd(), side.path, &listed);
            unread(listed, side.path);
            for (const QByteArray& name : names) {
                yieldPoint();
                // Work in progress of a transfer, or what an ended one left: none of it is the folder's own.
                if (name.startsWith('.') && stagingName(name))
                    continue;
                const Path path = childPath(side.path, name);
                const Entry e = fs.statIn(side.fd(), path);
                if (e.kind != Entry::Folder) {
                    // A hidden file adds nothing, but a hidden folder is still entered: a.txt, .b
                    // and .c/d.txt give 2.
                    count += name.startsWith('.') ? 0 : 1;
                    continue;
                }
                if (seen.contains({e.device, e.inode}))
                    continue;
                seen.insert({e.device, e.inode});
                if (!side.enter(name, e)) {
                    // A folder that vanished after it was looked at is no error; errno has to be
                    // read before another call can change it.
                    unread(errno == ENOENT ? 0 : errno, path);
                    continue;
                }
                walk();
                if (!side.leave()) {
                    // The folder above could not be found again: what is left of it is not counted.
                    unread(kSwapped, side.path);
                    return;
                }
            }
        };
        walk();
    }
    ::close(fd);
    return count;
}

} // namespace movertool
