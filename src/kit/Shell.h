#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kit {

// What a program run by runProgram() left behind.
struct ShellResult
{
    // Standard output and standard error together, in the order the program wrote them, decoded as UTF-8. When
    // the program could not start, the reason.
    QString output;
    // The exit status; -1 when the program did not start, was killed at the time-out or crashed.
    int exitCode = -1;
    bool started = false;
    bool timedOut = false;
};

// The synchronous shell: runs program with args directly (no shell reads the arguments), hands it stdinData on
// its standard input and then closes that, and waits until it ends. timeoutMs <= 0 waits for as long as it
// takes; at the time-out the program is killed. It blocks the calling thread, event loop included.
ShellResult runProgram(const QString& program, const QStringList& args, const QByteArray& stdinData = {},
                       int timeoutMs = -1);

// text in the POSIX single-quote form ('...' with each ' written as '\''), which a POSIX shell reads back as
// exactly text, whatever it holds: quotes, $, backquotes, blanks and line breaks included.
QString shellQuote(const QString& text);

// The login name of the effective user, from the password database; when that has no entry, the answer of
// whoami; empty when neither answers.
QString currentLoginName();

// True when no process of that id exists any more on this machine. A process that runs, even one this user may
// not signal, counts as alive: what it left behind (a temporary file, a staging folder) may still be in use.
bool processEnded(qint64 pid);

} // namespace kit
