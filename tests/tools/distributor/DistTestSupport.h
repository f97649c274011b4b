#pragma once

#include "TestData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

// The Distributor's fixtures live in tests/data/tools/distributor.
inline QString fixturePath(const QString& relative)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/tools/distributor/") + relative;
}

inline QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QString readFixture(const QString& relative)
{
    return readText(fixturePath(relative));
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The record the helper keeps of the folders a run makes staging folders in, as it writes it: parent, sub-path and
// each folder, each ended by a NUL byte, after its line.
inline QByteArray stagingRecordText(const QString& parent, const QString& sub, const QStringList& folders)
{
    QByteArray text("kav-safeop staging record 1\n");
    for (const QString& name : QStringList{parent, sub} + folders)
        text += QFile::encodeName(name) + '\0';
    return text;
}

// Waits until no helper holds the record at path: a helper that another test (or another checkout's) started on the
// same machine may be sweeping it, and a run that found it held left it to that one.
inline void waitForSweepOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::flock(fd, LOCK_EX);
    ::close(fd);
}

// Every record of the folders a run stages in that the running helper pid holds open.
inline QStringList heldStagingRecords(qint64 pid)
{
    QStringList held;
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors + "/" + fd);
        if (target.startsWith(QLatin1String("/var/tmp/.kav-run-")))
            held.append(target);
    }
    return held;
}

// Whether the helper run reaches the test seam's gate (it opens the gate's fifo and closes it again) before it ends.
inline bool arrivesAtGate(QProcess& run, const QString& gate)
{
    const int fd = ::open(QFile::encodeName(gate).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    for (;;) {
        struct pollfd seen = {fd, POLLIN, 0};
        if (::poll(&seen, 1, 10) > 0 && (seen.revents & POLLHUP)) {
            ::close(fd);
            return true;
        }
        if (run.waitForFinished(10)) {
            ::close(fd);
            return false;
        }
    }
}

// Lets the helper waiting at the gate go on; false when it ended instead.
inline bool answerGate(QProcess& run, const QString& gate)
{
    for (;;) {
        const int go = ::open(QFile::encodeName(gate + ".go").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (go >= 0) {
            const bool written = ::write(go, "g", 1) == 1;
            ::close(go);
            return written;
        }
        if (run.waitForFinished(10))
            return false;
    }
}

// A record's name in root's staging place that no other run can have chosen.
inline QString stagingRecordPath()
{
    return "/var/tmp/.kav-run-" +
           QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Copies the stand-in program name (tests/data/tools/distributor/stand-ins) into folder as an executable of the
// same name, or of the name given, and gives its path.
inline QString installStandIn(const QString& folder, const QString& name, const QString& as = QString())
{
    const QString path = folder + QLatin1Char('/') + (as.isEmpty() ? name : as);
    QFile::remove(path);
    if (!QFile::copy(fixturePath(QStringLiteral("stand-ins/") + name), path))
        return {};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A run's log without the shell's echo of the sudo line and sudo's question, which hold the run's own prompt.
inline QString logWithoutEcho(QString log)
{
    log.remove(QRegularExpression(QStringLiteral("[^\r\n]*sudo -p [^\n]*\n")));
    log.remove(QRegularExpression(QStringLiteral("Password \\[kavrelund [0-9a-f]+\\]: \n")));
    return log;
}
