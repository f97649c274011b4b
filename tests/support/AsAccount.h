#pragma once

#include <QString>

#include <functional>
#include <vector>

#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work as another account (uid, primary group gid, and the supplementary groups given) in a child process and
// returns the text work returned: "<crashed>" when the child did not end by itself, "<could not change account>"
// without root. The child dies with the test process and is reaped before the call returns.
inline QString asAccount(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<QString()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(3);
        ::close(pipeFds[0]);
        QByteArray result = "<could not change account>";
        if (::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
            ::setresuid(uid, uid, uid) == 0)
            result = work().toUtf8();
        (void)!::write(pipeFds[1], result.constData(), size_t(result.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray result;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, int(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? QString::fromUtf8(result) : QStringLiteral("<crashed>");
}
