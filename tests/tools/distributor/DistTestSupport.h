#pragma once

#include "TestData.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <fcntl.h>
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
