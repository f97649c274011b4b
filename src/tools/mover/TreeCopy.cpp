#include "tools/mover/TreeCopy.h"

#include "kit/CoopThread.h"
#include "tools/mover/MigrationReport.h"

#include <QSet>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace movertool {

namespace {

// A file is copied in pieces of this size, with a yield between two, so that the window stays alive during a
// large file.
constexpr std::int64_t kPiece = std::int64_t(8) << 20;

} // namespace

void Tally::fail(int error, const Path& path)
{
    if (failures++ == 0) {
        firstError = error;
        firstPath = path;
    }
}

void Tally::failNoted(const Path& path, const QString& note)
{
    fail(EAGAIN, path);
    notes.append(note);
}

void Tally::failChanged(const Path& path)
{
    failNoted(path, pathText(path) + QStringLiteral(" changed while it was copied"));
}

QString Tally::reason() const
{
    if (!notes.isEmpty()) {
        return notes.size() == 1 ? notes.first()
                                 : notes.first() + QStringLiteral("; %1 more").arg(countText(notes.size() - 1));
    }
    return firstError ? errorText(firstError) : QString();
}

Path asideName(const Path& folder)
{
    static std::uint64_t counter = 0;
    return childPath(folder, QByteArray(".kavrelund-") + QByteArray::number(qint64(::getpid())) + '-' +
                                 QByteArray::number(++counter) + ".part");
}

bool stagingName(const QByteArray& name, std::int64_t* pid)
{
    static const QByteArray prefix(".kavrelund-");
    static const QByteArray suffix(".part");
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const QByteArray middle = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    const qsizetype dash = middle.indexOf('-');
    if (dash <= 0 || dash == middle.size() - 1)
        return false;
    auto digits = [](const QByteArray& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const QByteArray process = middle.left(dash);
    if (!digits(process) || !digits(middle.mid(dash + 1)) || process.size() > 18)
        return false;
    if (pid)
        *pid = process.toLongLong();
    return true;
}

bool changedSince(const Entry& before, const Entry& now)
{
    return now.kind != before.kind || now.size != before.size || now.mtimeSec != before.mtimeSec ||
           now.mtimeNsec != before.mtimeNsec || now.ctimeSec != before.ctimeSec || now.ctimeNsec != before.ctimeNsec ||
           now.inode != before.inode || now.device != before.device;
}

TreeCopy::TreeCopy(FileSystem& fs, std::function<bool()> stopRequested)
    : m_fs(fs), m_stopRequested(std::move(stopRequested))
{
}

bool TreeCopy::stopRequested()
{
    kit::YieldToNextThread();
    if (!tally.stopped && m_stopRequested && m_stopRequested())
        tally.stopped = true;
    return tally.stopped;
}

bool TreeCopy::copyFile(const Path& src, const Path& dst, const Entry& entry, bool aside)
{
    int in = -1;
    if (const int e = m_fs.openSource(src, &in)) {
        tally.fail(e, src);
        return false;
    }
    const bool staged = aside && !m_staging.isEmpty();
    const Path target = aside ? asideName(staged ? m_staging : parentPath(dst)) : dst;
    int out = -1;
    if (const int e = m_fs.createTarget(target, &out)) {
        m_fs.closeSource(in);
        tally.fail(e, target);
        return false;
    }
    int error = 0;
    for (;;) {
        const std::int64_t n = m_fs.copyData(in, out, kPiece);
        if (n < 0)
            error = int(-n);
        if (n <= 0)
            break;
        kit::YieldToNextThread();
    }
    m_fs.closeSource(in);
    const int closed = m_fs.finishTarget(out, entry);
    if (!error)
        error = closed;
    // A file written to while it was copied may have given us a mixture of its old and new bytes.
    const bool changed = !error && changedSince(entry, m_fs.stat(src));
    if (!error && !changed && aside)
        error = m_fs.rename(target, dst);
    if (error == EXDEV && staged) {
        // The place lies on another device than the staging folder (a mount inside the tree): write it beside.
        m_fs.removeTree(target);
        const Path staging = std::exchange(m_staging, Path());
        const bool done = copyFile(src, dst, entry, true);
        m_staging = staging;
        return done;
    }
    if (changed) {
        m_fs.removeTree(target);
        tally.failChanged(src);
        return false;
    }
    if (error) {
        m_fs.removeTree(target);
        // A name taken while the file was written is left to its holder, as any taken name is.
        if (error != EEXIST || !aside)
            tally.fail(error, src);
        return false;
    }
    if (m_record)
        copied.insert(src, entry);
    return true;
}

bool TreeCopy::copyLink(const Path& src, const Path& dst)
{
    QByteArray target;
    int error = m_fs.readLink(src, &target);
    if (!error)
        error = m_fs.makeLink(target, dst);
    if (error && error != EEXIST)
        tally.fail(error, src);
    return !error;
}

bool TreeCopy::copySpecial(const Path& src, const Path& dst, const Entry& entry)
{
    if (entry.special == Entry::Socket) {
        tally.leftOut.append(src);
        return false;
    }
    if (entry.special != Entry::Fifo) {
        tally.fail(ENOTSUP, src);
        return false;
    }
    int error = m_fs.makeFifo(dst, entry.mode);
    if (!error)
        error = m_fs.setFolderAttributes(dst, entry);
    if (error && error != EEXIST)
        tally.fail(error, src);
    return !error;
}

bool TreeCopy::copyNew(const Path& src, const Path& dst)
{
    const Entry entry = m_fs.stat(src);
    switch (entry.kind) {
    case Entry::File:
        return copyFile(src, dst, entry, false);
    case Entry::Link:
        return copyLink(src, dst);
    case Entry::Folder:
        break;
    case Entry::None:
        tally.fail(entry.error, src);
        return false;
    case Entry::Other:
        // A socket left out is no failure of the copy.
        return copySpecial(src, dst, entry) || entry.special == Entry::Socket;
    }
    if (const int e = m_fs.makeFolder(dst, entry.mode | S_IRWXU)) {
        tally.fail(e, dst);
        return false;
    }
    int error = 0;
    const QList<QByteArray> names = m_fs.list(src, &error);
    if (error) {
        tally.fail(error, src);
        return false;
    }
    for (const QByteArray& name : names) {
        if (stopRequested() || !copyNew(childPath(src, name), childPath(dst, name)))
            return false;
    }
    if (const int e = m_fs.setFolderAttributes(dst, entry)) {
        tally.fail(e, dst);
        return false;
    }
    return true;
}

void TreeCopy::merge(const Path& src, const Path& dst)
{
    const Entry entry = m_fs.stat(src);
    const Entry there = m_fs.stat(dst);
    switch (entry.kind) {
    case Entry::File:
        if (!there.exists())
            copyFile(src, dst, entry, true);
        return;
    case Entry::Link:
        if (!there.exists())
            copyLink(src, dst);
        return;
    case Entry::Folder:
        break;
    case Entry::None:
        tally.fail(entry.error, src);
        return;
    case Entry::Other:
        if (!there.exists())
            copySpecial(src, dst, entry);
        return;
    }
    if (there.exists() && there.kind != Entry::Folder)
        return;
    const bool created = !there.exists();
    if (created) {
        if (const int e = m_fs.makeFolder(dst, entry.mode | S_IRWXU)) {
            tally.fail(e, dst);
            return;
        }
    }
    int error = 0;
    const QList<QByteArray> names = m_fs.list(src, &error);
    if (error)
        tally.fail(error, src);
    for (const QByteArray& name : names) {
        if (stopRequested())
            return;
        merge(childPath(src, name), childPath(dst, name));
    }
    if (created) {
        if (const int e = m_fs.setFolderAttributes(dst, entry))
            tally.fail(e, dst);
    }
}

bool sameTree(FileSystem& fs, const Path& original, const Path& copy, Path* where, const TreeCheck& check)
{
    auto differs = [where](const Path& at) {
        if (where)
            *where = at;
        return false;
    };
    const Entry a = fs.stat(original);
    const Entry b = fs.stat(copy);
    if (!a.exists() || a.kind != b.kind)
        return differs(original);
    if (a.kind == Entry::File) {
        if (a.size != b.size)
            return differs(original);
        const Entry* before = nullptr;
        if (check.asCopied) {
            const auto it = check.asCopied->constFind(original);
            if (it == check.asCopied->constEnd() || changedSince(*it, a))
                return differs(original);
            before = &*it;
        }
        if (check.bytes) {
            bool same = false;
            if (fs.compareFiles(original, copy, &same) != 0 || !same)
                return differs(original);
            // Written to while it was compared.
            if (before && changedSince(*before, fs.stat(original)))
                return differs(original);
        }
        return true;
    }
    if (a.kind == Entry::Link) {
        QByteArray ta, tb;
        return (fs.readLink(original, &ta) == 0 && fs.readLink(copy, &tb) == 0 && ta == tb) || differs(original);
    }
    if (a.kind == Entry::Other)
        return (a.special == Entry::Fifo && b.special == Entry::Fifo) || differs(original);
    int ea = 0, eb = 0;
    const QList<QByteArray> names = fs.list(original, &ea);
    if (ea || names != fs.list(copy, &eb) || eb)
        return differs(original);
    for (const QByteArray& name : names) {
        kit::YieldToNextThread();
        if (!sameTree(fs, childPath(original, name), childPath(copy, name), where, check))
            return false;
    }
    return true;
}

std::int64_t countVisibleFiles(FileSystem& fs, const Path& folder, int* error, Path* where)
{
    if (error)
        *error = 0;
    const Entry top = fs.stat(folder);
    if (top.kind != Entry::Folder)
        return 0;
    std::int64_t count = 0;
    QSet<std::pair<std::uint64_t, std::uint64_t>> seen{{top.device, top.inode}};
    std::deque<Path> queue{folder};
    while (!queue.empty()) {
        const Path walking = std::move(queue.front());
        queue.pop_front();
        int listed = 0;
        const QList<QByteArray> names = fs.list(walking, &listed);
        if (listed && error && *error == 0) {
            *error = listed;
            if (where)
                *where = walking;
        }
        for (const QByteArray& name : names) {
            // Work in progress of a transfer, or what an ended one left: none of it is the folder's own.
            if (name.startsWith('.') && stagingName(name)) {
                kit::YieldToNextThread();
                continue;
            }
            const Path path = childPath(walking, name);
            const Entry e = fs.stat(path);
            if (e.kind == Entry::Folder) {
                if (!seen.contains({e.device, e.inode})) {
                    seen.insert({e.device, e.inode});
                    queue.push_back(path);
                }
            } else if (!name.startsWith('.')) {
                ++count;
            }
            kit::YieldToNextThread();
        }
    }
    return count;
}

bool deleteAnything(FileSystem& fs, const Path& path)
{
    fs.removeTree(path);
    if (!fs.stat(path).exists())
        return true;
    fs.trash(path);
    return !fs.stat(path).exists();
}

} // namespace movertool
