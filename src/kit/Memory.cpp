#include "kit/Memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <limits>
#include <malloc.h>
#include <sys/resource.h>

namespace kit {

namespace {

qint64 g_override = -1;
QString g_root;

// A file of the system, below the root the tests may set.
QByteArray fileText(const QString& path)
{
    QFile file(g_root + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a "Name:   123 kB" line of a /proc file, in bytes; -1 when it is not there.
qint64 procValue(const QByteArray& text, const QByteArray& name)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name))
            continue;
        const QList<QByteArray> words = line.mid(name.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok)
            return -1;
        return words.value(1) == "kB" ? value * 1024 : value;
    }
    return -1;
}

// Within this of the largest 64-bit value a group's limit is none: larger than any page size the kernel uses.
constexpr qint64 NoLimitMargin = qint64(1) << 20;

// The least room under the memory limits of one hierarchy of control groups, from the group at path up to the
// root of base: each group's limit less its use, as the files limitName and usageName of its folder tell, the
// group's file cache (active and inactive, statNames in its memory.stat), which the kernel reclaims before it ends
// a program for want of memory, not counted as use; -1 where no group sets a limit.
qint64 roomUnder(const QString& base, QByteArray path, const QString& limitName, const QString& usageName,
                 const QList<QByteArray>& statNames)
{
    qint64 room = -1;
    for (;;) {
        const QString folder = base + QString::fromUtf8(path == "/" ? QByteArray() : path);
        bool limited = false;
        const qint64 limit = fileText(folder + u'/' + limitName).trimmed().toLongLong(&limited);
        // The older hierarchy writes no "max": a group without a limit shows the largest count of pages its counter
        // holds, a page short of 2^63 whatever the page size, which is no room to count on.
        limited = limited && limit < std::numeric_limits<qint64>::max() - NoLimitMargin;
        bool known = false;
        qint64 usage = fileText(folder + u'/' + usageName).trimmed().toLongLong(&known);
        if (limited && known) {
            const QByteArray stat = fileText(folder + QStringLiteral("/memory.stat"));
            qint64 cache = 0;
            for (const QByteArray& name : statNames)
                cache += qMax<qint64>(0, procValue(stat, name + ' '));
            usage = qMax<qint64>(0, usage - cache);
            const qint64 left = qMax<qint64>(0, limit - usage);
            room = room < 0 ? left : qMin(room, left);
        }
        if (path.isEmpty() || path == "/")
            return room;
        const qsizetype slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
    }
}

// The least room under a memory limit of the control group this process runs in or of one above it (the unified
// hierarchy, or the memory controller's own); -1 when none is set.
qint64 controlGroupRoom()
{
    qint64 room = -1;
    const auto keep = [&room](qint64 r) {
        if (r >= 0)
            room = room < 0 ? r : qMin(room, r);
    };
    for (const QByteArray& line : fileText(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(':');
        if (parts.size() < 3)
            continue;
        const QByteArray path = parts.mid(2).join(':');
        if (parts.at(0) == "0" && parts.at(1).isEmpty())
            keep(roomUnder(QStringLiteral("/sys/fs/cgroup"), path, QStringLiteral("memory.max"),
                           QStringLiteral("memory.current"), {"active_file", "inactive_file"}));
        else if (parts.at(1).split(',').contains("memory"))
            keep(roomUnder(QStringLiteral("/sys/fs/cgroup/memory"), path, QStringLiteral("memory.limit_in_bytes"),
                           QStringLiteral("memory.usage_in_bytes"), {"total_active_file", "total_inactive_file"}));
    }
    return room;
}

// The address space the allocator has reserved for the heaps of threads and not yet made usable: each such heap is
// a region of heapSize bytes aligned on heapSize, mapped writable from its start and inaccessible after, and grows
// inside that region without mapping more, so its inaccessible rest is room a reading can still take.
qint64 reservedHeapRoom(const QByteArray& maps)
{
    constexpr quint64 heapSize = quint64(2) * 4 * 1024 * 1024 * sizeof(long); // the GNU C library's HEAP_MAX_SIZE
    qint64 room = 0;
    quint64 usableStart = 0, usableEnd = 0; // the last anonymous writable mapping
    for (const QByteArray& line : maps.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool a = false, b = false;
        const quint64 start = range.value(0).toULongLong(&a, 16), end = range.value(1).toULongLong(&b, 16);
        const bool anonymous = fields.size() == 5 && fields.at(4) == "0";
        if (!a || !b || !anonymous) {
            usableStart = usableEnd = 0;
            continue;
        }
        if (fields.at(1) == "rw-p") {
            usableStart = start;
            usableEnd = end;
            continue;
        }
        if (fields.at(1) == "---p" && usableEnd == start && usableStart % heapSize == 0 &&
            end - usableStart == heapSize)
            room += qint64(end - start);
        usableStart = usableEnd = 0;
    }
    return room;
}

} // namespace

qint64 addressSpaceAvailable()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    QFile status(QStringLiteral("/proc/self/status"));
    const qint64 size = status.open(QIODevice::ReadOnly) ? procValue(status.readAll(), "VmSize:") : -1;
    if (size < 0)
        return -1;
    QFile maps(QStringLiteral("/proc/self/maps"));
    const qint64 reserved = maps.open(QIODevice::ReadOnly) ? reservedHeapRoom(maps.readAll()) : 0;
    // The free memory the allocator holds in the heaps it has mapped: a reading takes it before it maps more.
    const struct mallinfo2 heap = ::mallinfo2();
    return qMax<qint64>(0, qint64(limit.rlim_cur) - size) + reserved + qint64(heap.fordblks);
}

qint64 availableMemory()
{
    if (g_override >= 0)
        return g_override;
    // The control group's room where a group sets a limit: the process may take that much whatever the rest of
    // the machine holds; otherwise what the machine has available.
    const qint64 group = controlGroupRoom();
    qint64 available = group >= 0 ? group : procValue(fileText(QStringLiteral("/proc/meminfo")), "MemAvailable:");
    const qint64 addressSpace = g_root.isEmpty() ? addressSpaceAvailable() : -1;
    if (addressSpace >= 0)
        available = available < 0 ? addressSpace : qMin(available, addressSpace);
    return available;
}

void setAvailableMemory(qint64 bytes)
{
    g_override = bytes < 0 ? -1 : bytes;
}

void setSystemFilesRoot(const QString& root)
{
    g_root = root;
}

} // namespace kit
