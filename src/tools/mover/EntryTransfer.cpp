#include "tools/mover/EntryTransfer.h"

#include "kit/CoopThread.h"
#include "tools/mover/Pairing.h"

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
        m_copy.merge(entry, childPath(m_dest, name));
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
    if (!m_copy.copyNew(entry, stage)) {
        m_fs.removeTree(stage);
        return;
    }
    deleteReplaced(name);
    if (const int e = m_fs.rename(stage, childPath(m_dest, name))) {
        m_fs.removeTree(stage);
        m_copy.tally.fail(e, childPath(m_dest, name));
        return;
    }
    placed(name);
}

void EntryTransfer::moveReplacing(const Path& entry, const QByteArray& name)
{
    // On one device the entry goes beside its new place in one rename, keeping everything it holds; only then
    // are the items it replaces deleted.
    const Path stage = asideName(m_dest);
    const int e = m_fs.rename(entry, stage);
    if (e == EXDEV)
        return moveAcross(entry, name);
    if (e) {
        m_copy.tally.fail(e, entry);
        return;
    }
    deleteReplaced(name);
    if (const int p = m_fs.rename(stage, childPath(m_dest, name))) {
        m_copy.tally.fail(p, childPath(m_dest, name));
        if (m_fs.rename(stage, entry) != 0)
            m_copy.tally.fail(p, stage); // still complete, beside its place
        return;
    }
    placed(name);
}

void EntryTransfer::moveAdding(const Path& entry, const QByteArray& name)
{
    const Path target = childPath(m_dest, name);
    const int e = m_fs.rename(entry, target);
    if (e == EXDEV)
        return moveAcross(entry, name);
    if (e)
        m_copy.tally.fail(e, entry);
}

void EntryTransfer::moveAcross(const Path& entry, const QByteArray& name)
{
    const Path target = childPath(m_dest, name);
    if (!m_replace && m_fs.stat(target).exists()) {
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
    if (m_replace)
        deleteReplaced(name);
    if (const int e = m_fs.rename(stage, target)) {
        m_fs.removeTree(stage);
        m_copy.tally.fail(e, target);
        return;
    }
    placed(name);
    if (const int e = m_fs.sync(m_dest)) {
        m_copy.tally.fail(e, m_dest);
        return;
    }
    if (const int e = m_fs.removeTree(entry))
        m_copy.tally.fail(e, entry); // what stays at the source is also at the destination
}

void EntryTransfer::deleteReplaced(const QByteArray& name)
{
    QList<QByteArray>& same = m_destNames[keyOf(name)];
    QList<QByteArray> kept;
    for (const QByteArray& existing : same) {
        const Path path = childPath(m_dest, existing);
        const Entry e = m_fs.stat(path);
        if (m_placed.contains(existing) || !e.exists()) {
            if (e.exists())
                kept.append(existing);
            continue;
        }
        if (m_protected.contains(identityOf(e)) || !deleteAnything(m_fs, path)) {
            if (!m_protected.contains(identityOf(e)))
                m_copy.tally.fail(EACCES, path);
            kept.append(existing);
        }
        kit::YieldToNextThread();
    }
    same = kept;
}

void EntryTransfer::placed(const QByteArray& name)
{
    m_placed.insert(name);
    QList<QByteArray>& same = m_destNames[keyOf(name)];
    if (!same.contains(name))
        same.append(name);
}

} // namespace Mover
