#pragma once

#include "kit/SetSave.h"

#include <functional>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A save of a folder of saved items killed for real: the save runs in a child process that sends itself SIGKILL
// right after its step-th change of the disk (see kit::SetSave::setStepHook), as a power cut or `kill -9` would end
// it there. The child dies with the test process too, and is always reaped before the call returns.
namespace killedsave {

inline int& killAt()
{
    static int step = 0;
    return step;
}

inline void killHere(int step)
{
    if (step == killAt())
        ::raise(SIGKILL);
}

// What became of the child.
enum class End { Killed, Finished, Failed };

inline End runKilledAt(int step, const std::function<void()>& save)
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return End::Failed;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(3);
        killAt() = step;
        kit::SetSave::setStepHook(killHere);
        save();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return End::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? End::Finished : End::Failed;
}

} // namespace killedsave
