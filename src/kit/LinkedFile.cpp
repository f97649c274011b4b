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

int removeEndedLinkedFileParts(const FolderItem& folder)
{
    const int dirFd =
        ::open(encodeFileName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    int removed = 0;
    for (const QByteArray& name : folderEntryNames(dirFd)) {
        qint64 pid = 0;
        if (!isLinkedFilePartName(name, &pid) || pid == qint64(::getpid()) || !processEnded(pid))
            continue;
        struct stat info;
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // unlinkat() without AT_REMOVEDIR never removes a folder put in its place meanwhile.
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    ::close(dirFd);
    return removed;
}

bool FolderItem::createFileLinked(const QByteArray& data, const std::function<bool(FolderItem&)>& prepare)
{
    if (!isValid() || name().isEmpty())
        return fail(EINVAL);
    FolderItem aside = parent().child(linkedFilePartName());
    if (!aside.createFile(data))
        return fail(aside.lastError());
    // Whatever leaves this function (an exception from prepare too) takes the hidden name away.
    struct HiddenName
    {
        QByteArray path;
        bool armed = true;
        ~HiddenName()
        {
            if (armed)
                ::unlink(path.constData());
        }
    } hidden{encodeFileName(aside.path())};
    if (prepare && !prepare(aside))
        return fail(aside.lastError() ? aside.lastError() : EIO);
    if (refusedByInjector(QStringLiteral("create"), m_path))
        return false;
    const QByteArray& from = hidden.path;
    const QByteArray to = encodeFileName(m_path);
    // A link never replaces an entry of the name (EEXIST, a dangling link too). Where the file system keeps no
    // second names (FAT volumes, some network shares), a rename that refuses to replace does the same; where that
    // is unknown too, the file is written under its own name as createFile() does.
    int error = ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
        error = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            ::unlink(from.constData());
            if (!createFile(data))
                return false;
            if (prepare)
                prepare(*this);
            return succeed();
        }
    }
    if (error != 0)
        return fail(error);
    // Linked: the file is whole under its name; the hidden name goes (a refused removal leaves it to a later run).
    hidden.armed = false;
    if (!refusedByInjector(QStringLiteral("remove"), aside.path()))
        ::unlink(from.constData());
    return succeed();
}

} // namespace kit
