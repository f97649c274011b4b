#include "tools/mover/EntryTransfer.h"

#include "kit/CoopThread.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <QFile>

#include <cerrno>

namespace Mover {

namespace {

Identity identityOf(const Entry& e)
{
    return {e.device, e.inode};
}

QString keyOf(const QByteArray& name)
{
    return nameKey(QFile::decodeName(name));
}

} // namespace

QSet<Identity> ancestry(FileSystem& fs, const Path& folder)
{
    // "folder/.." is the folder's real parent, wherever links in the path led.
    QSet<Identity> ids;
    Path p = folder;
    for (int depth = 0; depth < 4096; ++depth) {
        const Entry e = fs.stat(p);
        if (!e.exists() || ids.contains(identityOf(e)))
            break;
        ids.insert(identityOf(e));
        p = childPath(p, QByteArray(".."));
    }
    return ids;
}

EntryTransfer::EntryTransfer(FileSystem& fs, std::function<bool()> stopRequested, const Path& sourceFolder,
                             const Path& destFolder, bool move, bool replace)
    : m_fs(fs), m_copy(fs, std::move(stopRequested)), m_source(sourceFolder), m_dest(destFolder), m_move(move),
      m_replace(replace), m_protected(ancestry(fs, sourceFolder)), m_destAncestry(ancestry(fs, destFolder))
{
}

void EntryTransfer::run(const QList<QByteArray>& entries)
{
    QList<Identity> ids;
    for (const QByteArray& name : entries) {
        const Identity id = identityOf(m_fs.stat(childPath(m_source, name)));
        ids.append(id);
        m_protected.insert(id);
    }
    if (m_replace) {
        int error = 0;
        for (const QByteArray& name : m_fs.list(m_dest, &error))
            m_destNames[keyOf(name)].append(name);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        kit::YieldToNextThread();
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
    if (!m_move && !m_replace)
        ThreadM::CopyAnything(m_copy, entry, childPath(m_dest, name), true);
    else if (!m_move)
        copyReplacing(entry, name);
    else if (m_replace)
        moveReplacing(entry, name);
    else
        moveAdding(entry, name);
}

void EntryTransfer::copyReplacing(const Path& entry, const QByteArray& name)
{
    const Path stage = asideName(m_dest);
    if (!ThreadM::CopyAnything(m_copy, entry, stage, false)) {
        m_fs.removeTree(stage);
        return;
    }
    if (const int e = putInPlace(stage, name, true)) {
        m_fs.removeTree(stage);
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
    if (!m_replace && m_fs.stat(childPath(m_dest, name)).exists()) {
        m_copy.tally.fail(EEXIST, entry);
        return;
    }
    const Path stage = asideName(m_dest);
    Path where;
    if (!m_copy.copyNew(entry, stage)) {
        m_fs.removeTree(stage);
        return;
    }
    if (!sameTree(m_fs, entry, stage, &where)) {
        // The source changed while it was copied: it stays, and the copy goes.
        m_fs.removeTree(stage);
        m_copy.tally.fail(EAGAIN, where);
        return;
    }
    if (const int e = putInPlace(stage, name, true)) {
        m_fs.removeTree(stage);
        m_copy.tally.fail(e, childPath(m_dest, name));
        return;
    }
    if (const int e = m_fs.sync(m_dest)) {
        m_copy.tally.fail(e, m_dest);
        return;
    }
    if (const int e = m_fs.removeTree(entry))
        m_copy.tally.fail(e, entry); // what stays at the source is also at the destination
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
    kit::YieldToNextThread();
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

} // namespace Mover
