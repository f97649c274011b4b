#pragma once

#include "support/ForkedChild.h"

#include <QString>

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work as the user nobody (65534, group 65534, no other groups) in a child process and returns the text work
// returned: "<crashed>" when the child did not end by itself, "<could not become nobody>" without root.
inline constexpr uid_t NobodyUid = 65534;
inline constexpr gid_t NobodyGid = 65534;

inline QString asNobody(const std::function<QString()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("<no pipe>");
    ForkedChild child;
    if (child.inChild()) {
        ::close(pipeFds[0]);
        QByteArray result = "<could not become nobody>";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(NobodyGid, NobodyGid, NobodyGid) == 0 &&
            ::setresuid(NobodyUid, NobodyUid, NobodyUid) == 0) {
            child.bindToParent();
            result = work().toUtf8();
        }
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
    const int status = child.wait();
    return status != -1 && WIFEXITED(status) ? QString::fromUtf8(result) : QStringLiteral("<crashed>");
}
