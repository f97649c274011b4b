// The program a step runs, and the stop signals passed on to it (see Program.h).
#include "Program.h"

#include <cerrno>
#include <cstdio>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace safeop {

namespace {

// The program the step under way runs, which a stop signal is passed on to.
volatile pid_t runningChild = 0;

} // namespace

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool stopping()
{
    return stopSignal != 0;
}

void onStopSignal(int signal)
{
    // kill() may set errno, which the code the signal broke into may be about to read.
    const int error = errno;
    stopSignal = signal;
    if (const pid_t child = runningChild; child > 0)
        kill(child, signal);
    errno = error;
}

bool runIn(int fd, const std::vector<std::string>& words)
{
    std::fflush(stdout);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, fd);
    pid_t child = -1;
    const int error = posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    runningChild = child;
    if (stopping())
        kill(child, stopSignal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace safeop
