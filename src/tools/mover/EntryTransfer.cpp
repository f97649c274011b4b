#include "tools/mover/EntryTransfer.h"

#include "kit/FileName.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace movertool {

namespace {

Identity identityOf(const Entry& e)
{
    return {e.device, e.inode};
}

QString keyOf(const QByteArray& name)
{
    return nameKey(kit::decodeFileName(name));
}

// Transfers alive in this process: a staging item of this process is a leftover when none is alive but the asker.
std::atomic<int> s_alive{0};

} // namespace

QSet<Identity> ancestry(FileSystem& fs, const Path& folder)
{
    // The path's own parent is the folder's real parent: no step follows a link in a path. The root the run holds,
    // and the folders above it, are what they were when the run opened it: only the levels below it are looked at.
    QSet<Identity> ids;
    Path root;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> above;
    const bool held = fs.heldRoot(folder, &root, &above);
    Path p = folder;
    for (int depth = 0; depth < 4096; ++depth) {
        if (held && p == root) {
            for (const auto& id : above)
                ids.insert(id);
            break;
        }
        const Entry e = fs.stat(p);
        if (!e.exists() || ids.contains(identityOf(e)))
            break;
        ids.insert(identityOf(e));
        if (p == "/")
            break;
        p = parentPath(p);
    }
    return ids;
}

EntryTransfer::EntryTransfer(FileSystem& fs, std::function<bool()> stopRequested, const Path& sourceFolder,
                             const Path& destFolder, bool move, bool replace, bool verify)
    : m_fs(fs), m_copy(fs, std::move(stopRequested)), m_source(sourceFolder), m_dest(destFolder), m_move(move),
      m_replace(replace), m_verify(verify), m_protected(ancestry(fs, sourceFolder)),
      m_destAncestry(ancestry(fs, destFolder))
{
    ++s_alive;
    m_copy.setStaging(destFolder);
}

EntryTransfer::~EntryTransfer()
{
    --s_alive;
}

bool EntryTransfer::ended(std::int64_t pid)
{
    if (pid == std::int64_t(::getpid()))
        return s_alive.load() == 1;
    return !m_fs.processRunning(pid);
}

void EntryTransfer::recover()
{
    int error = 0;
    for (const QByteArray& name : m_fs.list(m_dest, &error)) {
        std::int64_t pid = 0;
        if (!stagingName(name, &pid) || !ended(pid))
            continue;
        yieldPoint();
        const Path left = childPath(m_dest, name);
        if (const int e = m_fs.removeTree(left))
            m_copy.tally.fail(e, left);
    }
    for (const QByteArray& name : m_fs.list(m_source, &error)) {
        std::int64_t pid = 0;
        const Path left = childPath(m_source, name);
        if (!stagingName(name, &pid) || !ended(pid) || m_fs.stat(left).kind != Entry::Folder)
            continue;
        yieldPoint();
        removeCopied(left, m_dest, m_source);
    }
}

bool EntryTransfer::removeCopied(const Path& kept, const Path& copy, const Path& from)
{
    yieldPoint();
    const Entry k = m_fs.stat(kept);
    const Entry c = m_fs.stat(copy);
    bool same = false;
    if (k.kind == Entry::Folder) {
        int error = 0;
        bool all = c.kind == Entry::Folder;
        for (const QByteArray& name : all ? m_fs.list(kept, &error) : QList<QByteArray>())
            all = removeCopied(childPath(kept, name), childPath(copy, name), childPath(from, name)) && all;
        same = all && error == 0;
    } else if (k.kind == Entry::File && c.kind == Entry::File && k.size == c.size) {
        same = m_fs.compareFiles(kept, copy, &same) == 0 && same;
    } else if (k.kind == Entry::Link && c.kind == Entry::Link) {
        QByteArray a, b;
        same = m_fs.readLink(kept, &a) == 0 && m_fs.readLink(copy, &b) == 0 && a == b;
    }
    // A folder is removed once it is empty; the staging folder itself holds the entry under its own name.
    if (same && m_fs.removeTree(kept) == 0)
        return true;
    if (k.kind != Entry::Folder || c.kind != Entry::Folder)
        m_copy.tally.failNoted(kept, QStringLiteral("%1 stays as %2: the destination does not hold the same")
                                         .arg(pathText(from), pathText(kept)));
    return false;
}

void EntryTransfer::run(const QList<QByteArray>& entries)
{
    recover();
    QList<Identity> ids;
    for (const QByteArray& name : entries) {
        const Identity id = identityOf(m_fs.stat(childPath(m_source, name)));
        ids.append(id);
        m_protected.insert(id);
    }
    if (m_replace) {
        int error = 0;
        for (const QByteArray& name : m_fs.list(m_dest, &error)) {
            if (!stagingName(name))
                m_destNames[keyOf(name)].append(name);
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        yieldPoint();
        if (m_copy.stopRequested())
            return;
        transfer(entries.at(i), ids.at(i));
    }
}

void EntryTransfer::transfer(const QByteArray& name, const Identity& id)
{
    const Path entry = childPath(m_source, name);
    if (m_destAncestry.contains(id)) {
        m_copy.tally.fail(EINVAL, entry);
        return;
    }
    const Entry e = m_fs.stat(entry);
    if (!m_move && e.kind == Entry::Other && e.special == Entry::Socket) {
        m_copy.tally.leftOut.append(entry);
        return;
    }
    if (!m_move && !m_replace)
        ThreadM::CopyAnything(m_copy, entry, childPath(m_dest, name), true);
    else if (!m_move)
        copyReplacing(entry, name);
    else if (m_replace)
        moveReplacing(entry, name);
    else
        moveAdding(entry, name);
}

void EntryTransfer::dropStage(const Path& stage)
{
    // A copy a user swapped for something else is no longer the transfer's: what stands there is left alone.
    if (!m_fs.swappedFolders().contains(stage))
        m_fs.removeTree(stage);
}

void EntryTransfer::copyReplacing(const Path& entry, const QByteArray& name)
{
    const Path stage = asideName(m_dest);
    if (!ThreadM::CopyAnything(m_copy, entry, stage, false)) {
        dropStage(stage);
        return;
    }
    if (const int e = putInPlace(stage, name, true)) {
        dropStage(stage);
        m_copy.tally.fail(e, childPath(m_dest, name));
    }
}

void EntryTransfer::moveReplacing(const Path& entry, const QByteArray& name)
{
    // On one device the entry takes its new place in one rename, keeping everything it holds.
    if (m_fs.stat(entry).device == m_fs.stat(m_dest).device) {
        const int e = putInPlace(entry, name, false);
        if (e != EXDEV) {
            if (e)
                m_copy.tally.fail(e, entry);
            return;
        }
    }
    moveAcross(entry, name);
}

void EntryTransfer::moveAdding(const Path& entry, const QByteArray& name)
{
    const int e = m_fs.rename(entry, childPath(m_dest, name));
    if (e == EXDEV)
        moveAcross(entry, name);
    else if (e)
        m_copy.tally.fail(e, entry);
}

void EntryTransfer::moveAcross(const Path& entry, const QByteArray& name)
{
    const Path target = childPath(m_dest, name);
    if (!m_replace && m_fs.stat(target).exists()) {
        // A copy that holds the same bytes is the move's own, put in place by a run that ended before it removed
        // the source: the move finishes. Anything else at that name stays, and so does the entry.
        if (!sameTree(m_fs, entry, target, nullptr, {nullptr, true})) {
            m_copy.tally.fail(EEXIST, entry);
        } else if (const int e = m_fs.sync(m_dest)) {
            m_copy.tally.fail(e, m_dest);
        } else {
            removeSource(entry, name);
        }
        return;
    }
    const Path stage = asideName(m_dest);
    m_copy.copied.clear();
    m_copy.recordSources(true);
    const qsizetype leftBefore = m_copy.tally.leftOut.size();
    const bool copied = m_copy.copyNew(entry, stage);
    m_copy.recordSources(false);
    if (copied && m_copy.tally.leftOut.size() > leftBefore) {
        // A socket cannot go to another device, so the entry that holds it stays whole where it is.
        const Path socket = m_copy.tally.leftOut.at(leftBefore);
        m_copy.tally.leftOut.resize(leftBefore);
        dropStage(stage);
        m_copy.tally.failNoted(entry,
                               QStringLiteral("%1 stays: %2 is a socket, which cannot be moved to another device")
                                   .arg(pathText(entry), pathText(socket)));
        return;
    }
    if (!copied) {
        dropStage(stage);
        return;
    }
    Path where;
    const bool same = sameTree(m_fs, entry, stage, &where, {&m_copy.copied, m_verify});
    m_copy.copied.clear();
    if (!same) {
        // The source changed while it was copied (or, verified, the copy's bytes differ): it stays, the copy goes.
        dropStage(stage);
        m_copy.tally.failChanged(where);
        return;
    }
    if (const int e = putInPlace(stage, name, true)) {
        dropStage(stage);
        m_copy.tally.fail(e, target);
        return;
    }
    if (const int e = m_fs.sync(m_dest)) {
        m_copy.tally.fail(e, m_dest);
        return;
    }
    removeSource(entry, name);
}

void EntryTransfer::removeSource(const Path& entry, const QByteArray& name)
{
    // The entry leaves its name in one rename, and the rename is written out before the first file goes: a removal
    // cut short leaves a hidden remnant, never a part of the entry that a later run would take for a whole one.
    const Path remnant = asideName(m_source);
    if (const int e = m_fs.makeFolder(remnant, 0700)) {
        m_copy.tally.fail(e, entry); // what stays at the source is also at the destination
        return;
    }
    if (const int e = m_fs.rename(entry, childPath(remnant, name))) {
        m_fs.removeTree(remnant);
        m_copy.tally.fail(e, entry);
        return;
    }
    if (const int e = m_fs.syncFolder(m_source)) {
        m_copy.tally.fail(e, entry); // the next run of the pair finishes the removal
        return;
    }
    if (const int e = m_fs.removeTree(remnant))
        m_copy.tally.fail(e, entry);
}

int EntryTransfer::putInPlace(const Path& from, const QByteArray& name, bool staged)
{
    const Path target = childPath(m_dest, name);
    int e = 0;
    if (!m_replace || !replaceable(name)) {
        e = m_fs.rename(from, target);
    } else if (staged && (e = m_fs.exchange(from, target)) == 0) {
        drop(from, target); // the old item now lies where the copy was made
    } else if (!staged || e == EINVAL || e == EOPNOTSUPP) {
        e = swapThroughAside(from, target);
    }
    if (e)
        return e;
    m_placed.insert(name);
    if (m_replace)
        dropVariants(name);
    return 0;
}

int EntryTransfer::swapThroughAside(const Path& from, const Path& target)
{
    const Path aside = asideName(m_dest);
    if (const int e = m_fs.rename(target, aside))
        return e;
    if (const int e = m_fs.rename(from, target)) {
        if (m_fs.rename(aside, target) != 0)
            m_copy.tally.fail(e, aside); // the old item stays whole under its aside name
        return e;
    }
    drop(aside, target);
    return 0;
}

bool EntryTransfer::replaceable(const QByteArray& name)
{
    const Entry e = m_fs.stat(childPath(m_dest, name));
    return e.exists() && !m_placed.contains(name) && !m_protected.contains(identityOf(e));
}

void EntryTransfer::drop(const Path& old, const Path& shownAs)
{
    yieldPoint();
    if (!deleteAnything(m_fs, old))
        m_copy.tally.fail(EACCES, shownAs);
}

void EntryTransfer::dropVariants(const QByteArray& name)
{
    QList<QByteArray>& same = m_destNames[keyOf(name)];
    QList<QByteArray> kept{name};
    for (const QByteArray& existing : same) {
        if (existing == name)
            continue;
        if (replaceable(existing))
            drop(childPath(m_dest, existing), childPath(m_dest, existing));
        if (m_fs.stat(childPath(m_dest, existing)).exists())
            kept.append(existing);
    }
    same = kept;
}

} // namespace movertool
