#include "kit/LinkedFile.h"

#include "kit/AsideFile.h"
#include "kit/FileName.h"
#include "kit/Shell.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// The start of every hidden name, looked for before the whole pattern: a folder of many pupil files is listed fast.
constexpr char kPartPrefix[] = ".kavrelund-";

const QRegularExpression& asidePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.kavrelund-([A-Za-z0-9._]+)-([1-9][0-9]{0,9})-[0-9a-f]{12}\\.file\\.part$"));
    return pattern;
}

} // namespace

QString linkedFilePartName()
{
    return QStringLiteral(".kavrelund-%1-%2-%3.file.part")
        .arg(fileHostPart())
        .arg(qint64(::getpid()))
        .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'));
}

bool isLinkedFilePartName(const QByteArray& name, qint64* pid)
{
    const QRegularExpressionMatch match = asidePattern().match(QString::fromLatin1(name));
    if (!match.hasMatch() || match.captured(1) != fileHostPart())
        return false;
    bool ok = false;
    const qint64 process = match.captured(2).toLongLong(&ok);
    if (!ok || process > qint64(INT_MAX))
        return false;
    if (pid)
        *pid = process;
    return true;
}

int removeEndedLinkedFileParts(const RunFolder& folder)
{
    const int dirFd = folder.descriptor();
    // A folder that may not be listed keeps what it holds.
    const int listFd = dirFd < 0 ? -1 : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return 0;
    const QList<QByteArray> names = folderEntryNames(listFd);
    ::close(listFd);
    int removed = 0;
    for (const QByteArray& name : names) {
        qint64 pid = 0;
        if (!name.startsWith(kPartPrefix) || !isLinkedFilePartName(name, &pid) || pid == qint64(::getpid()) ||
            !processEnded(pid))
            continue;
        struct stat info;
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // unlinkat() without AT_REMOVEDIR never removes a folder put in its place meanwhile.
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace kit
