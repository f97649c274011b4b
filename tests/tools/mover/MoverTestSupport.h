#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "tools/mover/FileSystem.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/ThreadM.h"
#include "../../accounts/AccountsTestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Trees on disk for the Mover's tests: building them from a short description, taking their picture (every entry
// with its kind and a checksum of its bytes), and a file system that fails where a test says.

// The module state as start-up leaves it.
inline void freshMover()
{
    freshAccounts();
    MoverModule::init();
}

inline QByteArray bytesOf(const QString& path)
{
    return QFile::encodeName(path);
}

// Builds entries under root from lines such as
//   "d Documents"                  a folder
//   "f Documents/a.txt hello"      a file with the text after the second blank (none: a 3000-byte body)
//   "l Documents/out /etc"         a link with that target
// Parents are made as needed.
inline void makeTree(const QString& root, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        const QString rel = line.section(QLatin1Char(' '), 1, 1);
        const QString rest = line.section(QLatin1Char(' '), 2);
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(kind == QLatin1String("d") ? path : QFileInfo(path).path());
        if (kind == QLatin1String("f")) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(rest.isEmpty() ? QByteArray(3000, char('a' + rel.size() % 26)) : rest.toUtf8());
        } else if (kind == QLatin1String("l")) {
            ::symlink(rest.toUtf8().constData(), bytesOf(path).constData());
        }
    }
}

// The bytes of a file named by the system's bytes.
inline QByteArray contentsOf(const QByteArray& path)
{
    QByteArray all;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return "(unreadable)";
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    ::close(fd);
    return all;
}

// Removes a tree whatever bytes its names hold.
inline void removeAll(const QString& path)
{
    // A file system of its own: the folders a run remembers are the run's, not the test's.
    movertool::FileSystem fs;
    fs.removeTree(bytesOf(path));
}

// Every entry under root (not root itself), by its path relative to root: "d", "l <target>", "o" (a FIFO, socket
// or device) or "f <sha1 of the bytes>". Links are never followed.
inline QMap<QByteArray, QByteArray> pictureOf(const QByteArray& root)
{
    QMap<QByteArray, QByteArray> picture;
    movertool::FileSystem fs;
    std::function<void(const QByteArray&)> walk = [&](const QByteArray& rel) {
        const QByteArray dir = rel.isEmpty() ? root : root + '/' + rel;
        int error = 0;
        for (const QByteArray& name : fs.list(dir, &error)) {
            const QByteArray r = rel.isEmpty() ? name : rel + '/' + name;
            const QByteArray path = root + '/' + r;
            const movertool::Entry e = fs.stat(path);
            if (e.kind == movertool::Entry::Folder) {
                picture[r] = "d";
                walk(r);
            } else if (e.kind == movertool::Entry::Link) {
                QByteArray target;
                fs.readLink(path, &target);
                picture[r] = "l " + target;
            } else if (e.kind == movertool::Entry::Other) {
                picture[r] = "o"; // a FIFO, socket or device: never opened, a FIFO would wait for a writer
            } else {
                picture[r] = "f " + QCryptographicHash::hash(contentsOf(path), QCryptographicHash::Sha1).toHex();
            }
        }
    };
    walk({});
    return picture;
}

inline QMap<QByteArray, QByteArray> pictureOf(const QString& root)
{
    return pictureOf(bytesOf(root));
}

// The two homes of one user, pupil01, under the roots "src" and "dst" of a folder, and the run of their pair.
struct HomePair
{
    QString root;
    QString src;
    QString dst;

    // Empties the folder and makes the two homes with the given entries (see makeTree).
    void fresh(const QString& folder, const QStringList& source, const QStringList& dest)
    {
        removeAll(folder);
        root = folder;
        src = folder + QStringLiteral("/src/pupil01");
        dst = folder + QStringLiteral("/dst/pupil01");
        QDir().mkpath(src);
        QDir().mkpath(dst);
        makeTree(src, source);
        makeTree(dst, dest);
    }
    // Transfers the pair as the worker does and gives the report text it appended.
    QString transfer(ThreadM& t) const
    {
        MoverModule::Details.clear();
        t.ExtractPathAdditions();
        t.mv(bytesOf(src), bytesOf(dst));
        return MoverModule::Details;
    }
};

// A carriage-return text made readable in a failure message.
inline QString shown(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('\r'), QLatin1Char('|'));
}

// The system's file system with faults where a test puts them. Every step that changes something is counted, and
// onStep sees it before it happens (with the path it acts on), so a test can press Stop or end the process there.
class FaultyFileSystem : public movertool::FileSystem
{
public:
    using Path = movertool::Path;

    // Fails every step named op whose path contains part, with error. A rename's path reads "from -> to".
    struct Rule
    {
        QByteArray op;
        QByteArray part;
        int error = EACCES;
    };
    QList<Rule> rules;
    // Copies of a source file whose path contains this part stop with EIO once halfWayBytes of it are written.
    QByteArray halfWayPart;
    qint64 halfWayBytes = 0;
    // The device holds this many more bytes; after that every write fails with ENOSPC (-1: no limit).
    qint64 spaceLeft = -1;
    // Renames between the two roots report EXDEV, as if the roots lay on different devices.
    bool acrossDevices = false;
    // At most this many bytes per copy step, so that one file takes several steps.
    qint64 chunk = 1 << 30;
    // Folders that report themselves not writeable.
    QByteArray notWriteablePart;

    std::function<void(const QByteArray& op, const Path& path)> onStep;
    int steps = 0;
    // The source file of the copy step being taken (its path is the target's).
    Path copyingFrom;

    movertool::Entry stat(const Path& path) override { return FileSystem::stat(path); }
    QList<QByteArray> list(const Path& folder, int* error) override
    {
        if (const int e = refused("list", folder)) {
            *error = e;
            return {};
        }
        return FileSystem::list(folder, error);
    }
    QList<QByteArray> listIn(int fd, const Path& folder, int* error) override
    {
        if (const int e = refused("list", folder)) {
            *error = e;
            return {};
        }
        return FileSystem::listIn(fd, folder, error);
    }
    QList<QByteArray> listKindsIn(int fd, const Path& folder, int* error, QList<movertool::Entry::Kind>* kinds) override
    {
        if (const int e = refused("list", folder)) {
            *error = e;
            return {};
        }
        return FileSystem::listKindsIn(fd, folder, error, kinds);
    }
    // Opening a folder ("openFolder") fails as a rule says, by whichever step it is opened.
    int openFolder(const Path& path, int* fd) override
    {
        if (const int e = refused("openFolder", path))
            return e;
        return FileSystem::openFolder(path, fd);
    }
    int openFolderIn(int dir, const Path& path, int* fd) override
    {
        if (const int e = refused("openFolder", path))
            return e;
        return FileSystem::openFolderIn(dir, path, fd);
    }
    int openFolderBelow(int dir, const QByteArray& relative, const Path& path, int* fd) override
    {
        if (const int e = refused("openFolder", path))
            return e;
        return FileSystem::openFolderBelow(dir, relative, path, fd);
    }
    bool writableIn(int fd, const Path& folder) override
    {
        return (notWriteablePart.isEmpty() || !folder.contains(notWriteablePart)) && FileSystem::writableIn(fd, folder);
    }
    int makeFolder(const Path& path, std::uint32_t mode) override
    {
        return step("makeFolder", path) ? lastRefusal : FileSystem::makeFolder(path, mode);
    }
    int makeFolderIn(int dir, const Path& path, std::uint32_t mode, int* fd, movertool::Entry* made) override
    {
        return step("makeFolder", path) ? lastRefusal : FileSystem::makeFolderIn(dir, path, mode, fd, made);
    }
    int makeFifoIn(int dir, const Path& path, std::uint32_t mode, int* fd, movertool::Entry* made) override
    {
        return step("makeFifo", path) ? lastRefusal : FileSystem::makeFifoIn(dir, path, mode, fd, made);
    }
    int openSourceIn(int dir, const Path& path, int* fd) override
    {
        if (const int e = refused("openSource", path))
            return e;
        const int e = FileSystem::openSourceIn(dir, path, fd);
        if (!e)
            m_sources[*fd] = path;
        return e;
    }
    int createTargetIn(int dir, const Path& path, int* fd, movertool::Entry* made) override
    {
        if (step("createTarget", path))
            return lastRefusal;
        const int e = FileSystem::createTargetIn(dir, path, fd, made);
        if (!e) {
            m_targets[*fd] = path;
            m_written[*fd] = 0;
        }
        return e;
    }
    std::int64_t copyData(int in, int out, std::int64_t max, bool holes) override
    {
        const Path target = m_targets.value(out);
        copyingFrom = m_sources.value(in);
        if (step("copyData", target))
            return -lastRefusal;
        std::int64_t allowed = qMin<std::int64_t>(max, chunk);
        int failWith = 0;
        if (!halfWayPart.isEmpty() && m_sources.value(in).contains(halfWayPart)) {
            allowed = qMin<std::int64_t>(allowed, halfWayBytes - m_written.value(out));
            failWith = EIO;
        }
        if (spaceLeft >= 0) {
            allowed = qMin<std::int64_t>(allowed, spaceLeft);
            failWith = failWith ? failWith : ENOSPC;
        }
        if (allowed <= 0 && failWith)
            return -failWith;
        const std::int64_t n = FileSystem::copyData(in, out, allowed, holes);
        if (n > 0) {
            m_written[out] += n;
            if (spaceLeft >= 0)
                spaceLeft -= n;
        }
        return n;
    }
    int finishTarget(int fd, const movertool::Entry& like) override
    {
        const Path target = m_targets.take(fd);
        m_written.remove(fd);
        if (step("finishTarget", target)) {
            ::close(fd);
            return lastRefusal;
        }
        return FileSystem::finishTarget(fd, like);
    }
    void closeSource(int fd) override
    {
        m_sources.remove(fd);
        FileSystem::closeSource(fd);
    }
    int makeLinkIn(int dir, const QByteArray& target, const Path& path, int* fd, movertool::Entry* made) override
    {
        return step("makeLink", path) ? lastRefusal : FileSystem::makeLinkIn(dir, target, path, fd, made);
    }
    int rename(const Path& from, const Path& to) override
    {
        if (step("rename", from + " -> " + to))
            return lastRefusal;
        if (acrossDevices && !sameSide(from, to))
            return EXDEV;
        return FileSystem::rename(from, to);
    }
    int renameIn(int fromDir, const Path& from, int toDir, const Path& to) override
    {
        if (step("rename", from + " -> " + to))
            return lastRefusal;
        if (acrossDevices && !sameSide(from, to))
            return EXDEV;
        return FileSystem::renameIn(fromDir, from, toDir, to);
    }
    int exchange(const Path& a, const Path& b) override
    {
        return step("exchange", a) ? lastRefusal : FileSystem::exchange(a, b);
    }
    int removeTree(const Path& path) override
    {
        // Entry by entry, so that a refusal or the end of the process can come between two of them.
        const movertool::Entry e = FileSystem::stat(path);
        int first = 0;
        if (e.kind == movertool::Entry::Folder) {
            int error = 0;
            for (const QByteArray& name : FileSystem::list(path, &error)) {
                const int r = removeTree(movertool::childPath(path, name));
                first = first ? first : r;
            }
        }
        if (step("remove", path))
            return first ? first : lastRefusal;
        const int r = FileSystem::removeTree(path);
        return first ? first : r;
    }
    int removeIn(int dir, const Path& path) override
    {
        return step("remove", path) ? lastRefusal : FileSystem::removeIn(dir, path);
    }
    int setAttributes(int fd, const Path& path, const movertool::Entry& like) override
    {
        return step("setFolderAttributes", path) ? lastRefusal : FileSystem::setAttributes(fd, path, like);
    }
    int sync(const Path& path) override { return step("sync", path) ? lastRefusal : 0; }
    int syncFolder(const Path& path) override { return step("syncFolder", path) ? lastRefusal : 0; }
    int trash(const Path& path) override { return step("trash", path) ? lastRefusal : FileSystem::trash(path); }

    // The two roots of a test that pretends they lie on two devices.
    QByteArray sourceSide;

private:
    bool sameSide(const Path& a, const Path& b) const { return a.startsWith(sourceSide) == b.startsWith(sourceSide); }
    int refused(const QByteArray& op, const Path& path)
    {
        for (const Rule& r : rules) {
            if (r.op == op && path.contains(r.part))
                return r.error;
        }
        return 0;
    }
    // Counts a changing step; true when it must fail (its errno in lastRefusal).
    bool step(const QByteArray& op, const Path& path)
    {
        ++steps;
        if (onStep)
            onStep(op, path);
        lastRefusal = refused(op, path);
        return lastRefusal != 0;
    }

    int lastRefusal = 0;
    QHash<int, Path> m_targets;
    QHash<int, Path> m_sources;
    QHash<int, qint64> m_written;
};

// A worker for one pair of "Documents" subfolders in the chosen mode, working through fs, which puts the roots
// "src" and "dst" of root on two devices when across is set.
inline void setUpWorker(ThreadM& t, FaultyFileSystem& fs, const QString& root, bool move, bool replace, bool verify,
                        bool across)
{
    fs.acrossDevices = across;
    fs.sourceSide = bytesOf(root + QStringLiteral("/src"));
    t.link.fs = &fs;
    t.sfolder = t.dfolder = QStringLiteral("Documents");
    t.cmMenu = move ? 1 : 0;
    t.ReplacePopup = replace ? 1 : 0;
    t.VerifyCheckBox = verify;
}
