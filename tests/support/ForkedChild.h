#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process a test forks (a racer, a run to be killed, a process that stands for another user), bound to the
// test so that it never outlives it:
//  - the kernel sends the child SIGKILL when the test process ends, however it ends (a failed check returning from
//    the test function, the watchdog's abort, a crash), and a child whose parent had already gone ends at once;
//  - the guard kills and reaps the child when it goes out of scope, unless the child was waited for already;
//  - the child's standard output and error go to /dev/null, so that nothing it leaves running, nor any process it
//    starts, holds the test runner's output pipe open.
//
//   ForkedChild child;
//   if (child.inChild()) { ...; ::_exit(0); }
//   QVERIFY(child.started());
//   ... child.pid() ..., child.wait() or child.stop()
//
// The child ends by ::_exit(); it never returns into the test.
class ForkedChild
{
public:
    ForkedChild() : m_parent(::getpid())
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        bindToParent();
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    ~ForkedChild() { stop(); }

    bool inChild() const { return m_pid == 0; }
    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Waits for the child's end and gives its wait status (-1 when there is no child to wait for).
    int wait()
    {
        if (m_pid <= 0 || m_reaped)
            return m_status;
        int status = 0;
        pid_t got;
        while ((got = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        m_status = got == m_pid ? status : -1;
        return m_status;
    }

    // Kills the child, if it still runs, and reaps it.
    void stop()
    {
        if (m_pid <= 0 || m_reaped)
            return;
        ::kill(m_pid, SIGKILL);
        wait();
    }

    // In the child: asks for SIGKILL when the parent ends, and ends at once when it has ended already. A change of
    // the child's user or group clears that request, so a child that gives root up calls this again afterwards.
    void bindToParent() const
    {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != m_parent)
            ::_exit(125);
    }

private:
    pid_t m_parent;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
};
