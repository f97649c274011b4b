#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// What the benchmarks print their figures with.
namespace bench {

inline double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

// CPU time of this process: on a busy machine it stays what the work costs, where the wall clock does not.
inline qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The cores this process may run on (as taskset sets them), for the heading of figures pinned to them.
inline int coresAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

// The most memory the process has held so far (its high-water mark), in KiB; -1 when the system does not say.
inline long peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The memory the process holds now (its resident set), in KiB; -1 when the system does not say.
inline long currentMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the high-water mark again from the memory held now, so that one step's peak can be read on its own; false
// when the system does not let it.
inline bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Writes a generated input file: the header, then line(block, i) appends row i (1 to rows) to the block being
// filled; the blocks go to the file at about 1 MiB each.
template <typename Line> bool writeRows(const QString& path, const QByteArray& header, int rows, Line line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block.reserve(1 << 20);
    block += header;
    for (int i = 1; i <= rows; ++i) {
        line(block, i);
        if (block.size() > (1 << 20) - 200) {
            f.write(block);
            block.clear();
        }
    }
    return f.write(block) == block.size();
}

// The plain scripts that the road benchmarks run beside the program, run as a user runs them: by the system's own
// interpreter, /usr/bin/python3, never a version manager's shim that comes first in PATH and would add its own
// start-up to every run. Only a system without /usr/bin/python3 has the python3 that PATH finds, and the benchmark
// says so.
struct ScriptRun
{
    bool ok = false;       // it ran and ended with status 0
    double seconds = 0;    // wall clock time from its start to its end
    double cpuSeconds = 0; // the CPU time it took, user and system
    long peakKiB = -1;     // its peak resident memory, as last seen while it ran (read every millisecond)
    QByteArray out;        // what it wrote to its standard output
    QByteArray err;        // and to its standard error
};

// The interpreter the scripts run by.
inline const QString& pythonInterpreter()
{
    static const QString interpreter = [] {
        const QString system = QStringLiteral("/usr/bin/python3");
        if (QFileInfo(system).isExecutable())
            return system;
        const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
        return found.isEmpty() ? QStringLiteral("python3") : found;
    }();
    return interpreter;
}

// Runs program with arguments to its end, its output kept aside, and measures it alone (wall time, peak memory).
// Its time is taken from its start to the moment it ends, which the wait below notices at once.
inline ScriptRun runProgram(const QString& program, const QStringList& arguments)
{
    ScriptRun run;
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return run;
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // Spawned rather than forked, so that copying this process (a window and a table of many rows) is not timed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, int(out.handle()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, int(err.handle()), STDERR_FILENO);
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    // The child's own high-water mark, read while it runs: what the system reports at its end would count this
    // process's memory too (a child's peak starts from its parent's size).
    const int exited = int(::syscall(SYS_pidfd_open, pid, 0));
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    int state = 0;
    rusage usage{};
    while (::wait4(pid, &state, WNOHANG, &usage) == 0) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    run.peakKiB = qMax(run.peakKiB, line.mid(6).trimmed().split(' ').first().toLong());
            }
        }
        pollfd end{exited, POLLIN, 0};
        if (exited < 0 || ::poll(&end, 1, 1) < 0)
            ::usleep(1000);
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (exited >= 0)
        ::close(exited);
    run.ok = WIFEXITED(state) && WEXITSTATUS(state) == 0;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.seek(0);
    err.seek(0);
    run.out = out.readAll();
    run.err = err.readAll();
    return run;
}

// What runChild() tells of a program run to its end.
struct ChildRun
{
    int status = -1;    // its exit status, 128 and the signal's number for one a signal ended
    double seconds = 0; // wall clock time from its start to its end
    double peakMB = 0;  // its maximum resident set as the system reports it at the end
};

// Runs a program (arguments[0], looked up in PATH when it has no "/") to its end, with standard output and error
// thrown away, and measures it alone. The peak is what the system reports of the child, which counts what it shared
// with this process when it was forked: for benchmarks whose own process stays small.
inline ChildRun runChild(const QStringList& arguments)
{
    QList<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = seconds(timer.nsecsElapsed());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// Which interpreter that is, as every benchmark that runs a script prints it once: "/usr/bin/python3 (Python
// 3.11.2), the system's interpreter".
inline const QString& pythonInterpreterNote()
{
    static const QString note = [] {
        const ScriptRun version = runProgram(pythonInterpreter(), {QStringLiteral("--version")});
        const QString said = QString::fromUtf8(version.out + version.err).trimmed();
        const QString which = pythonInterpreter() == QLatin1String("/usr/bin/python3")
                                  ? QStringLiteral("the system's interpreter")
                                  : QStringLiteral("found in PATH: this system has no /usr/bin/python3");
        return QStringLiteral("%1 (%2), %3")
            .arg(pythonInterpreter(), said.isEmpty() ? QStringLiteral("?") : said, which);
    }();
    return note;
}

// Prints which interpreter runs the plain scripts.
inline void printPythonInterpreter()
{
    std::printf("Plain Python scripts run by %s\n", qPrintable(pythonInterpreterNote()));
}

// Runs the plain Python script with arguments by that interpreter, to its end.
inline ScriptRun runPython(const QString& script, const QStringList& arguments)
{
    return runProgram(pythonInterpreter(), QStringList{script} + arguments);
}

} // namespace bench
