#pragma once

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

// The program a distribution's step runs (cp, where the options need it), and the stop signals: SIGINT, SIGHUP or
// SIGTERM end the step under way at the next point it can stop, and are passed on to that program.
namespace safeop {

// Set by SIGINT, SIGHUP or SIGTERM during a distribution: the helper stops at the next step, removes its staging
// folder and ends as that signal ends a program. The program under way is sent the signal too. Read by the threads
// that serve folders beside each other, so an atomic that needs no lock (safe in a signal handler).
extern std::atomic<int> stopSignal;
bool stopping();
// The handler of the stop signals: notes the signal and passes it on to the program under way.
void onStopSignal(int signal);

// Runs the program with its words in the folder fd; true when it succeeded. The child is spawned without copying
// this process, and in the folder by descriptor, never by a name that could have been swapped.
bool runIn(int fd, const std::vector<std::string>& words);

} // namespace safeop
