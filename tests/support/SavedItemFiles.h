#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files of a folder of saved items as the tests of other accounts look at them: by their bytes, names included
// (a name that is no UTF-8 is listed with each such byte as "\xHH"), never through the program's own readers.
namespace saveditems {

// Two administrators sharing a group folder, and their group; no one on the machine has these IDs.
inline constexpr uid_t Alice = 64321;
inline constexpr uid_t Bob = 64322;
inline constexpr gid_t Staff = 64330;

inline bool writeBytes(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

inline QByteArray bytesOf(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// The folder's entries, sorted, the hidden ones too unless visibleOnly.
inline QStringList entriesOf(const QByteArray& folder, bool visibleOnly = false)
{
    QStringList names;
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return {"<no folder>"};
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || (visibleOnly && name.startsWith('.')))
            continue;
        QString shown;
        for (const char c : name)
            shown += uchar(c) < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(uchar(c), 2, 16);
        names.append(shown);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// "owner:group mode" of the entry, as ls shows them in numbers.
inline QString ownerAndMode(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("<missing>");
    return QStringLiteral("%1:%2 %3")
        .arg(info.st_uid)
        .arg(info.st_gid)
        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// In a forked child that must still die with the test (a change of account clears that): becomes the account, in
// the shared group, with the umask of a group folder.
inline void becomeAccount(uid_t uid)
{
    const gid_t groups[] = {Staff};
    if (::setgroups(1, groups) != 0 || ::setresgid(Staff, Staff, Staff) != 0 || ::setresuid(uid, uid, uid) != 0 ||
        ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ::_exit(4);
    ::umask(002);
}

} // namespace saveditems
