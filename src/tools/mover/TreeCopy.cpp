#include "tools/mover/TreeCopy.h"

#include "tools/mover/MigrationReport.h"
#include "tools/mover/SafeTree.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace movertool {

namespace {

// A file is copied in pieces of this size, with a yield between two, so that the window stays alive during a
// large file.
constexpr std::int64_t kPiece = std::int64_t(8) << 20;

// A folder the copy makes is root's own and open to nobody else until it is complete and takes the source's owner
// and mode: no other user can put anything into it meanwhile.
constexpr std::uint32_t kMadeFolder = S_IRWXU;

} // namespace

TreeCopy::TreeCopy(FileSystem& fs, std::function<bool()> stopRequested)
    : m_fs(fs), m_stopRequested(std::move(stopRequested))
{
}

bool TreeCopy::stopRequested()
{
    yieldPoint();
    if (!tally.stopped && m_stopRequested && m_stopRequested())
        tally.stopped = true;
    return tally.stopped;
}

bool TreeCopy::openTops(const Path& src, const Path& dst, int* sfd, int* dfd)
{
    *sfd = *dfd = -1;
    if (const int e = m_fs.openFolder(parentPath(src), sfd)) {
        tally.fail(e, src);
        return false;
    }
    if (const int e = m_fs.openFolder(parentPath(dst), dfd)) {
        ::close(*sfd);
        *sfd = -1;
        tally.fail(e, dst);
        return false;
    }
    return true;
}

bool TreeCopy::copyFile(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry,
                        bool aside)
{
    const Path src = childPath(from.path, name);
    const Path dst = childPath(to.path, as);
    int in = -1;
    if (const int e = m_fs.openSourceIn(from.fd(), src, &in)) {
        tally.fail(e, src);
        return false;
    }
    const bool staged = aside && m_stagingFd >= 0;
    const int targetDir = staged ? m_stagingFd : to.fd();
    const Path target = aside ? asideName(staged ? m_staging : to.path) : dst;
    int out = -1;
    Entry made;
    if (const int e = m_fs.createTargetIn(targetDir, target, &out, &made)) {
        m_fs.closeSource(in);
        tally.fail(e, target);
        return false;
    }
    // The bytes the file held when it was looked at; one that grows meanwhile has changed and fails below.
    int error = 0;
    for (std::int64_t copied = 0; copied < entry.size;) {
        const std::int64_t n = m_fs.copyData(in, out, kPiece, entry.sparse());
        if (n < 0)
            error = int(-n);
        if (n <= 0)
            break;
        copied += n;
        yieldPoint();
    }
    // What cp -a keeps of a file beyond its bytes goes on while the copy is still root's to write.
    if (!error)
        m_fs.copyExtendedAttributes(in, out);
    m_fs.closeSource(in);
    const int closed = m_fs.finishTarget(out, entry);
    if (!error)
        error = closed;
    // A file written to while it was copied may have given us a mixture of its old and new bytes.
    const bool changed = !error && changedSince(entry, m_fs.statIn(from.fd(), src));
    // The copy is put in place, or is done, only while it is the file made: one a user renamed away and put
    // something else in place of (a hard link to a file of root's among them) is left alone, and so is that. In a
    // folder the copy made, which is root's alone until it is complete, nobody else can have put anything.
    bool swapped = false;
    if (!error && !changed && (staged || !to.made()) && !m_fs.stillIn(targetDir, target, made)) {
        error = m_fs.noteSwapped(target);
        swapped = true;
    }
    if (!error && !changed && aside)
        error = m_fs.renameIn(targetDir, target, to.fd(), dst);
    if (error == EXDEV && staged) {
        // The place lies on another device than the staging folder (a mount inside the tree): write it beside.
        m_fs.removeIn(targetDir, target);
        const int staging = std::exchange(m_stagingFd, -1);
        const bool done = copyFile(from, to, name, as, entry, true);
        m_stagingFd = staging;
        return done;
    }
    if (changed) {
        m_fs.removeIn(targetDir, target);
        tally.failChanged(src);
        return false;
    }
    if (swapped) {
        tally.failSwapped(target);
        return false;
    }
    if (error) {
        m_fs.removeIn(targetDir, target);
        // A name taken while the file was written is left to its holder, as any taken name is.
        if (error != EEXIST || !aside)
            tally.fail(error, src);
        return false;
    }
    if (m_record)
        copied.insert(src, entry);
    return true;
}

bool TreeCopy::copyLink(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry)
{
    const Path src = childPath(from.path, name);
    const Path dst = childPath(to.path, as);
    QByteArray target;
    int fd = -1;
    Entry made;
    int error = m_fs.readLinkIn(from.fd(), src, &target);
    if (!error)
        error = m_fs.makeLinkIn(to.fd(), target, dst, &fd, &made);
    return finishMade(error, fd, to, src, dst, made, entry);
}

bool TreeCopy::copySpecial(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry)
{
    const Path src = childPath(from.path, name);
    if (entry.special == Entry::Socket) {
        tally.leftOut.append(src);
        return false;
    }
    if (entry.special != Entry::Fifo) {
        tally.fail(ENOTSUP, src);
        return false;
    }
    const Path dst = childPath(to.path, as);
    int fd = -1;
    Entry made;
    const int error = m_fs.makeFifoIn(to.fd(), dst, entry.mode, &fd, &made);
    return finishMade(error, fd, to, src, dst, made, entry);
}

bool TreeCopy::finishMade(int error, int fd, Held& to, const Path& src, const Path& dst, const Entry& made,
                          const Entry& entry)
{
    // An entry that is not the one made by the time it is opened was noted swapped already.
    if (!error) {
        // Owner, mode and times on the entry made, through its own descriptor: never on a name looked up again.
        error = m_fs.setAttributes(fd, dst, entry);
        ::close(fd);
        if (!error && !m_fs.stillIn(to.fd(), dst, made))
            error = m_fs.noteSwapped(dst);
    }
    if (error == kSwapped)
        tally.failSwapped(dst);
    else if (error && error != EEXIST)
        tally.fail(error, src);
    return !error;
}

void TreeCopy::failMaking(int error, const Path& path)
{
    if (error == kSwapped)
        tally.failSwapped(path);
    else
        tally.fail(error, path);
}

bool TreeCopy::enterSource(Held& from, Held& to, const QByteArray& name, const Entry& entry)
{
    if (from.enter(name, entry))
        return true;
    const Path src = childPath(from.path, name);
    // A folder that is no longer the one looked at (a link, or another folder, in its place) is never entered.
    if (errno == ESTALE || errno == ELOOP || errno == ENOTDIR) {
        m_fs.noteSwapped(src);
        tally.failSwapped(src);
    } else {
        tally.fail(errno, src);
    }
    to.leave();
    return false;
}

bool TreeCopy::leaveFolders(Held& from, Held& to, const Entry& entry, bool made, bool ok)
{
    if (made && ok) {
        // What cp -a keeps of a folder beyond what it holds: its extended attributes (a label among them), then its
        // owner, mode and times, all on the folder made.
        m_fs.copyExtendedAttributes(from.fd(), to.fd());
        if (const int e = m_fs.setAttributes(to.fd(), to.path, entry)) {
            tally.fail(e, to.path);
            ok = false;
        }
    }
    for (Held* side : {&to, &from}) {
        if (!side->chain.inPlace()) {
            m_fs.noteSwapped(side->path);
            tally.failSwapped(side->path);
            ok = false;
        }
    }
    for (Held* side : {&from, &to}) {
        if (!side->leave()) {
            m_fs.noteSwapped(side->path);
            tally.failSwapped(side->path);
            ok = false;
        }
    }
    return ok;
}

bool TreeCopy::copyNew(const Path& src, const Path& dst)
{
    int sfd = -1, dfd = -1;
    if (!openTops(src, dst, &sfd, &dfd))
        return false;
    bool ok;
    {
        Held from(sfd, parentPath(src));
        Held to(dfd, parentPath(dst));
        const Sparing sparing(m_fs, from, to);
        ok = copyNewIn(from, to, baseName(src), baseName(dst));
    }
    ::close(sfd);
    ::close(dfd);
    return ok;
}

bool TreeCopy::copyNewIn(Held& from, Held& to, const QByteArray& name, const QByteArray& as)
{
    const Path src = childPath(from.path, name);
    const Entry entry = m_fs.statIn(from.fd(), src);
    switch (entry.kind) {
    case Entry::File:
        return copyFile(from, to, name, as, entry, false);
    case Entry::Link:
        return copyLink(from, to, name, as, entry);
    case Entry::Folder:
        break;
    case Entry::None:
        tally.fail(entry.error, src);
        return false;
    case Entry::Other:
        // A socket left out is no failure of the copy.
        return copySpecial(from, to, name, as, entry) || entry.special == Entry::Socket;
    }
    const Path dst = childPath(to.path, as);
    int fd = -1;
    Entry made;
    if (const int e = m_fs.makeFolderIn(to.fd(), dst, kMadeFolder, &fd, &made)) {
        failMaking(e, dst);
        return false;
    }
    to.adopt(fd, as, made);
    if (!enterSource(from, to, name, entry))
        return false;
    int error = 0;
    const QList<QByteArray> names = m_fs.listIn(from.fd(), from.path, &error);
    bool ok = error == 0;
    if (error)
        tally.fail(error, from.path);
    for (qsizetype i = 0; ok && i < names.size(); ++i)
        ok = !stopRequested() && copyNewIn(from, to, names.at(i), names.at(i));
    return leaveFolders(from, to, entry, true, ok);
}

void TreeCopy::merge(const Path& src, const Path& dst)
{
    int sfd = -1, dfd = -1;
    if (!openTops(src, dst, &sfd, &dfd))
        return;
    if (!m_staging.isEmpty() && m_fs.openFolder(m_staging, &m_stagingFd) != 0)
        m_stagingFd = -1; // each file is written beside its place
    {
        Held from(sfd, parentPath(src));
        Held to(dfd, parentPath(dst));
        const Sparing sparing(m_fs, from, to);
        const QByteArray name = baseName(src);
        if (name == baseName(dst))
            mergeIn(from, to, name);
        else
            copyNewIn(from, to, name, baseName(dst));
    }
    if (m_stagingFd >= 0)
        ::close(std::exchange(m_stagingFd, -1));
    ::close(sfd);
    ::close(dfd);
}

void TreeCopy::mergeIn(Held& from, Held& to, const QByteArray& name)
{
    const Path src = childPath(from.path, name);
    const Path dst = childPath(to.path, name);
    const Entry entry = m_fs.statIn(from.fd(), src);
    // A folder the merge made holds only what it copied into it.
    const Entry there = to.made() ? Entry() : m_fs.statIn(to.fd(), dst);
    switch (entry.kind) {
    case Entry::File:
        if (!there.exists())
            copyFile(from, to, name, name, entry, true);
        return;
    case Entry::Link:
        if (!there.exists())
            copyLink(from, to, name, name, entry);
        return;
    case Entry::Folder:
        break;
    case Entry::None:
        tally.fail(entry.error, src);
        return;
    case Entry::Other:
        if (!there.exists())
            copySpecial(from, to, name, name, entry);
        return;
    }
    if (there.exists() && there.kind != Entry::Folder)
        return;
    const bool created = !there.exists();
    if (created) {
        int fd = -1;
        Entry made;
        if (const int e = m_fs.makeFolderIn(to.fd(), dst, kMadeFolder, &fd, &made)) {
            failMaking(e, dst);
            return;
        }
        to.adopt(fd, name, made);
    } else if (!to.enter(name, there)) {
        // The folder joined is no longer the one looked at: nothing goes into what stands there now.
        if (errno == ENOENT) {
            tally.fail(errno, dst);
        } else {
            m_fs.noteSwapped(dst);
            tally.failSwapped(dst);
        }
        return;
    }
    if (!enterSource(from, to, name, entry))
        return;
    int error = 0;
    const QList<QByteArray> names = m_fs.listIn(from.fd(), from.path, &error);
    if (error)
        tally.fail(error, from.path);
    for (const QByteArray& child : names) {
        if (stopRequested())
            break;
        mergeIn(from, to, child);
    }
    // A folder the merge made takes its attributes even when the stop request cut it short: what it holds is
    // complete, and a later run joins it to add the rest.
    leaveFolders(from, to, entry, created, true);
}

} // namespace movertool
