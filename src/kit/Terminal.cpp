/*
 * Runs a program as leader of its own session on a pseudo-terminal, types into it and collects its
 * output. start() forks, learns over a pipe whether exec worked, and then watches the master side
 * with a notifier. Every read goes through readAvailable(), which decodes into m_text until
 * readAll() takes it. The program and the session are tracked apart: reap() clears m_pid when the
 * program ends, but m_session stays set until close(), because background jobs may outlive their
 * leader. After a successful start(), close() must come before the next one.
 */
#include "kit/Terminal.h"

#include "kit/FileName.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace kit {

namespace {

// The environment of a session: ours, made predictable for the text matching of the callers.
QByteArrayList sessionEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PS1", "PS2", "PS4", "PROMPT_COMMAND", "BASH_ENV", "ENV"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    env.insert(QStringLiteral("HISTFILE"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("INPUTRC"), QStringLiteral("/dev/null"));
    QByteArrayList entries;
    for (const QString& entry : env.toStringList())
        entries.append(entry.toLocal8Bit());
    return entries;
}

// A null-terminated array of pointers into list, which must outlive it.
std::vector<char*> pointersTo(QByteArrayList& list)
{
    // The pointers aim at the items' own bytes, so list must not be changed while they are in use.
    std::vector<char*> pointers;
    pointers.reserve(list.size() + 1);
    for (QByteArray& item : list)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The child's side of start(), between fork and exec: only async-signal-safe calls.
[[noreturn]] void runChild(int slave, int errorPipe, char* const* argv, char* const* envp)
{
    // Ignored signals and the blocked mask survive exec. Without this reset the program could
    // start out deaf to SIGINT or SIGHUP because our process was.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signo = 1; signo < NSIG; ++signo)
        ::sigaction(signo, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    int error = 0;
    // setsid() has to come first: only a session leader without a controlling terminal can take
    // one.
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0)
        error = errno;
    for (int fd = 0; error == 0 && fd <= 2; ++fd)
        if (::dup2(slave, fd) < 0)
            error = errno;
    // The other descriptors are marked close-on-exec, not closed, so errorPipe still works for the
    // report when execve() fails.
    if (error == 0) {
        if (slave > 2)
            ::close(slave);
        // Nothing else of ours reaches the program (or root, when it is sudo).
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) < 0)
            for (int fd = 3; fd < 65536; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::execve(argv[0], argv, envp);
        error = errno;
    }
    // _exit() skips the exit handlers and buffered output copied from the parent, which must not
    // run twice.
    [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// The process groups of every process in the session sid (the session's program and every job it started, in
// whatever group), from /proc.
QList<qint64> sessionGroups(qint64 sid)
{
    QList<qint64> groups;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp session ...: the name may hold anything, so count from its closing parenthesis.
        const QByteArray line = stat.readAll();
        // Skipping the parenthesis and the blank leaves state at 0, ppid at 1, pgrp at 2 and
        // session at 3: "12 (a b) S 1 12 10" gives group 12 in session 10. Zombies are passed
        // over, since they have already ended and would keep close() waiting.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields.at(0) != "Z" && fields.at(3).toLongLong() == sid) {
            const qint64 group = fields.at(2).toLongLong();
            if (group > 0 && !groups.contains(group))
                groups.append(group);
        }
    }
    return groups;
}

void signalGroups(const QList<qint64>& groups, int signo)
{
    // A negative id addresses the whole process group. Failures are ignored: a group may have
    // ended since the scan.
    for (const qint64 group : groups)
        ::kill(-pid_t(group), signo);
}

} // namespace

Terminal::Terminal(QObject* parent)
    : QObject(parent)
{
}

Terminal::~Terminal()
{
    close();
}

void Terminal::fail(const QString& reason)
{
    m_error = reason;
}

bool Terminal::start(const QStringList& argv)
{
    // A session whose program has ended still counts here until close(), as its jobs may be
    // running.
    if (m_master >= 0 || m_pid > 0 || m_session > 0) {
        fail(QStringLiteral("A session is already running."));
        return false;
    }
    // execve() does not search PATH, so a bare name could not work; an empty path is refused here
    // too.
    if (argv.isEmpty() || !argv.first().startsWith(QLatin1Char('/'))) {
        fail(QStringLiteral("No program to start."));
        return false;
    }
    // Traces of the previous session go, text not yet taken included, and a fresh decoder forgets
    // any half-read sequence.
    m_error.clear();
    m_exitCode = -1;
    m_hungUp = false;
    m_text.clear();
    m_decoder = TerminalDecoder();

    // Everything the child needs is made before the fork.
    QByteArrayList args;
    for (const QString& arg : argv)
        args.append(arg.toLocal8Bit());
    QByteArrayList env = sessionEnvironment();
    // argp and envp point into args and env, which therefore have to live until the fork.
    std::vector<char*> argp = pointersTo(args);
    std::vector<char*> envp = pointersTo(env);

    // O_NOCTTY keeps the terminal from becoming our own process's controlling terminal; the child
    // claims it in runChild().
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char slaveName[128] = {};
    if (master < 0 || ::grantpt(master) < 0 || ::unlockpt(master) < 0 ||
        ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        fail(QStringLiteral("No pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (master >= 0)
            ::close(master);
        return false;
    }
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int errorPipe[2] = {-1, -1};
    if (slave < 0 || ::pipe2(errorPipe, O_CLOEXEC) < 0) {
        fail(QStringLiteral("No pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return false;
    }
    // 24 rows by 80 columns, set before the fork so the program finds a size from its first
    // moment.
    const winsize size = {24, 80, 0, 0};
    ::ioctl(slave, TIOCSWINSZ, &size);

    // After the fork the parent must close its copies of the slave and of the pipe's write end. An
    // open slave would hide the hang-up from readAvailable(), and an open write end would leave
    // the read below waiting for ever.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::close(errorPipe[0]);
        runChild(slave, errorPipe[1], argp.data(), envp.data());
    }
    ::close(slave);
    ::close(errorPipe[1]);
    if (pid < 0) {
        fail(QStringLiteral("The program could not be started: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(errorPipe[0]);
        ::close(master);
        return false;
    }
    // The pipe closes on exec; a number on it is the reason exec failed.
    int childError = 0;
    // A successful exec closes the pipe and read() gives 0; a full int means the child is on its
    // way out.
    ssize_t got;
    do
        got = ::read(errorPipe[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    m_pid = pid;
    m_session = pid;
    // The child has reported and is about to exit, so the blocking reap is short. m_session is
    // cleared because there is nothing left for close() to hunt down.
    if (got == sizeof childError) {
        m_session = 0;
        reap(0);
        ::close(master);
        fail(QStringLiteral("%1 could not be started: %2")
                 .arg(argv.first(), QString::fromLocal8Bit(std::strerror(childError))));
        return false;
    }

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The master is non-blocking from here on: readAvailable() relies on EAGAIN to stop once
    // drained, and writeBytes() to notice a full queue.
    m_master = master;
    m_notifier = new QSocketNotifier(qintptr(master), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Terminal::onReadable);
    return true;
}

bool Terminal::execute(const QString& command)
{
    if (command == QLatin1String("sh"))
        return start({places::systemTool(QStringLiteral("sh"))});
    if (command == QLatin1String("bash"))
        return start({places::systemTool(QStringLiteral("bash")), QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                      QStringLiteral("--noediting")});
    // The command line is a single argument to -c, so sh itself does the splitting and expansion.
    return start({places::systemTool(QStringLiteral("sh")), QStringLiteral("-c"), command});
}

QString Terminal::bashCommand()
{
    return shellQuote(places::systemTool(QStringLiteral("bash"))) + QStringLiteral(" --norc --noprofile --noediting");
}

bool Terminal::isOneLine(const QString& text)
{
    return whyNotOneLine(text).isEmpty();
}

QString Terminal::whyNotOneLine(const QString& text)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return QStringLiteral("it holds a line break");
    if (text.contains(QChar(0)))
        return QStringLiteral("it holds a NUL character");
    return QString();
}

bool Terminal::endsWithPrompt(const QString& text)
{
    // The blank counts: "bash-5.2$ " matches and "bash-5.2$" does not. Ordinary output that ends
    // in "100% " matches as well.
    return text.endsWith(QLatin1String("$ ")) || text.endsWith(QLatin1String("% ")) ||
           text.endsWith(QLatin1String("# "));
}

void Terminal::reap(int options)
{
    // With options 0 this waits for the program to end; with WNOHANG it only looks. Once m_pid is
    // 0 it does nothing, so the stored exit code stays as it was.
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t done;
    do
        done = ::waitpid(pid_t(m_pid), &status, options);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return;
    // A signal death and a failed waitpid() both give -1. m_pid is cleared in either case, so
    // callers do not go on waiting for a child that cannot be collected.
    m_exitCode = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = 0;
}

bool Terminal::isRunning()
{
    reap(WNOHANG);
    return m_pid > 0;
}

bool Terminal::write(const QString& text)
{
    // Text goes as the file system's bytes: a path read back from a listing with a byte that is no text (held as a
    // lone surrogate) is typed as that very byte, never as a stand-in that names another file.
    QByteArray bytes = encodeFileName(text);
    const bool ok = writeBytes(bytes);
    // The encoded copy may hold a password, so it is overwritten before its memory is released.
    std::fill(bytes.begin(), bytes.end(), '\0');
    return ok;
}

bool Terminal::writeBytes(const QByteArray& bytes)
{
    qsizetype done = 0;
    bool ok = m_master >= 0 && !m_hungUp;
    // write() may take just part of the bytes, so done moves on by what was accepted. On failure
    // the part before done has already been typed.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            // A program blocked on writing its own output would not get round to reading its
            // input, so that output is drained first. It lands in m_text without dataAvailable()
            // being emitted.
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The terminal's input queue is full: let the program read (and write) a little.
            readAvailable();
            // Each wait for room lasts up to 1000 ms; when none appears in that time the write
            // fails.
            pollfd pfd = {m_master, POLLOUT, 0};
            ok = ::poll(&pfd, 1, 1000) > 0 && !(pfd.revents & (POLLERR | POLLHUP));
        } else if (!(n < 0 && errno == EINTR)) {
            ok = false;
        }
    }
    return ok;
}

bool Terminal::typedAsIs(const QByteArray& bytes, QByteArray* typed) const
{
    // Asked on the master, tcgetattr() reports the modes the program has set on its side. They can
    // change at any moment, so they are fetched anew for each line.
    termios modes = {};
    if (m_master < 0 || m_hungUp || ::tcgetattr(m_master, &modes) < 0)
        return false;
    // The characters the line discipline that reads the line acts on, and its literal-next character.
    QByteArray special;
    char literalNext = 0;
    const auto add = [&](cc_t c) {
        // _POSIX_VDISABLE marks a function that is switched off; its value is no special
        // character.
        if (c != _POSIX_VDISABLE)
            special.append(char(c));
    };
    // Characters count as special only while the mode that gives them meaning is on. Without
    // IEXTEN there is no literal-next, so literalNext stays 0.
    if (modes.c_lflag & ICANON) {
        for (const int at : {VEOF, VEOL, VEOL2, VERASE, VKILL})
            add(modes.c_cc[at]);
        if (modes.c_lflag & IEXTEN) {
            for (const int at : {VWERASE, VREPRINT, VLNEXT, VDISCARD})
                add(modes.c_cc[at]);
            literalNext = char(modes.c_cc[VLNEXT]);
        }
        if (modes.c_lflag & ISIG) {
            for (const int at : {VINTR, VQUIT, VSUSP})
                add(modes.c_cc[at]);
        }
        if (modes.c_iflag & IXON) {
            add(modes.c_cc[VSTART]);
            add(modes.c_cc[VSTOP]);
        }
    } else {
        // Read raw here: a terminal on the far side reads the line, set as terminals are by default.
        special = QByteArrayLiteral("\x03\x1c\x1a\x04\x15\x7f\x17\x12\x16\x0f\x11\x13");
        literalNext = '\x16';
    }
    typed->clear();
    // Room for the worst case, a literal-next before every byte, lets the loop append without
    // reallocating, which would leave an unwiped copy behind.
    typed->reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // With 0x03 special and 0x16 as literal-next, the bytes 61 03 62 become 61 16 03 62.
        // Literal-next is itself in the set, so one in the text is doubled.
        if (special.contains(c)) {
            if (literalNext == char(_POSIX_VDISABLE)) {
                // The bytes gathered so far are wiped before clear(), since the caller could no
                // longer reach them afterwards.
                std::fill(typed->begin(), typed->end(), '\0');
                typed->clear();
                return false;
            }
            typed->append(literalNext);
        }
        typed->append(c);
    }
    return true;
}

bool Terminal::writeLine(const QString& line)
{
    QByteArray bytes = encodeFileName(line);
    QByteArray typed;
    bool ok = typedAsIs(bytes, &typed);
    if (ok) {
        // The line feed is added after the escaping, because this one is meant to act and end the
        // line.
        typed.append('\n');
        ok = writeBytes(typed);
    }
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::fill(typed.begin(), typed.end(), '\0');
    return ok;
}

bool Terminal::interrupt()
{
    termios modes = {};
    if (m_master < 0 || ::tcgetattr(m_master, &modes) < 0)
        return false;
    // The character goes out without literal-next, so that the line discipline acts on it. When
    // the function is switched off (0), 0x03 is sent instead. There is no retry: a full queue
    // gives false.
    const char intr = modes.c_cc[VINTR] ? char(modes.c_cc[VINTR]) : '\x03';
    return ::write(m_master, &intr, 1) == 1;
}

bool Terminal::readAvailable()
{
    if (m_master < 0 || m_hungUp)
        return false;
    bool added = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            // fromRawData() does not copy, so the array is valid only while buffer holds this
            // chunk. A chunk of nothing but escape sequences decodes to no text and leaves added
            // as it was.
            const QString text = m_decoder.decode(QByteArray::fromRawData(buffer, n));
            added = added || !text.isEmpty();
            m_text += text;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // End of file, or EIO: every process has closed its side of the terminal.
        const QString rest = m_decoder.finish();
        added = added || !rest.isEmpty();
        m_text += rest;
        m_hungUp = true;
        // A hung-up descriptor stays readable, so an enabled notifier would fire on every turn of
        // the event loop. The master itself stays open until close().
        if (m_notifier)
            m_notifier->setEnabled(false);
        break;
    }
    return added;
}

// The signal is emitted only here. Text that poll(), waitForData() or a write pulls in is not
// announced, so those callers have to look at readAll() themselves.
void Terminal::onReadable()
{
    if (readAvailable())
        emit dataAvailable();
}

void Terminal::poll()
{
    readAvailable();
}

bool Terminal::waitForData(int ms)
{
    // It waits only while m_text is empty; text already there returns at once. There is one wait,
    // so output that decodes to nothing gives false before ms has passed.
    if (m_text.isEmpty() && m_master >= 0 && !m_hungUp) {
        pollfd pfd = {m_master, POLLIN, 0};
        if (::poll(&pfd, 1, ms) > 0)
            readAvailable();
    } else {
        readAvailable();
    }
    return !m_text.isEmpty();
}

QString Terminal::readAll()
{
    readAvailable();
    return std::exchange(m_text, QString());
}

bool Terminal::readsWithoutEcho() const
{
    termios modes = {};
    if (m_master < 0 || m_hungUp || ::tcgetattr(m_master, &modes) < 0)
        return false;
    // ICANON is required as well: a program that reads raw also turns echo off, but it is not
    // waiting for a hidden line.
    return (modes.c_lflag & ICANON) && !(modes.c_lflag & ECHO);
}

qint64 Terminal::foregroundGroup() const
{
    if (m_master < 0 || m_hungUp)
        return -1;
    const pid_t group = ::tcgetpgrp(m_master);
    return group > 0 ? qint64(group) : -1;
}

void Terminal::close(int graceMs)
{
    // Clearing m_session first makes a repeated call, such as the destructor's after an explicit
    // close(), return early.
    const qint64 session = std::exchange(m_session, 0);
    QList<qint64> groups = session > 0 ? sessionGroups(session) : QList<qint64>();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // close() may be called from a slot on dataAvailable(), which runs inside the notifier's
        // own signal, so the notifier must not be deleted on the spot.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_master >= 0) {
        // The last chance to collect output: once the master is closed, what is still unread is
        // lost.
        readAvailable();
        // Closing our side hangs the terminal up: the kernel sends SIGHUP to the session's leader and to its
        // foreground job, root's included.
        ::close(m_master);
        m_master = -1;
    }
    if (session <= 0)
        return;
    // SIGCONT follows because a stopped job acts on its SIGHUP only when it is continued.
    signalGroups(groups, SIGHUP);
    signalGroups(groups, SIGCONT);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        reap(WNOHANG);
        // The scan is repeated about every 5 ms, so groups formed since the hang-up are seen too.
        // The loop ends when the program is reaped and no group is left, or at graceMs; with 0 it
        // makes a single pass.
        groups = sessionGroups(session);
        if ((m_pid <= 0 && groups.isEmpty()) || clock.elapsed() >= graceMs)
            break;
        ::usleep(5000);
    }
    // groups holds the result of the last scan, so SIGKILL goes to what was still alive then. The
    // blocking reap keeps the program from staying behind as a zombie, and returns at once if it
    // was already collected.
    signalGroups(groups, SIGKILL);
    reap(0);
}

} // namespace kit
