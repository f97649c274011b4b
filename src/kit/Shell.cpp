/*
 * Runs a program to its end on the calling thread and returns its merged output and exit code,
 * quotes text for a shell, and looks up the login name and whether a process has gone. The name
 * lookup falls back on running whoami through runProgram(). Nothing is kept between calls.
 */
#include "kit/Shell.h"

#include "kit/Places.h"

#include <QProcess>

#include <cerrno>
#include <climits>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace kit {

ShellResult runProgram(const QString& program, const QStringList& args, const QByteArray& stdinData, int timeoutMs)
{
    ShellResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!stdinData.isEmpty())
        process.write(stdinData);
    process.closeWriteChannel();

    QByteArray output;
    // waitForFinished() also returns false for a program that has already ended, so the state is
    // checked before this counts as a time-out.
    if (!process.waitForFinished(timeoutMs <= 0 ? -1 : timeoutMs) && process.state() != QProcess::NotRunning) {
        result.timedOut = true;
        output = process.readAll();
        process.kill();
        process.waitForFinished(-1);
    }
    output += process.readAll();
    result.output = QString::fromUtf8(output);
    const bool normalExit = !result.timedOut && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = normalExit ? process.exitCode() : -1;
    return result;
}

QString shellQuote(const QString& text)
{
    QString quoted = text;
    // it's becomes 'it'\''s': the quotes close, an escaped quote follows, and they open again.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString currentLoginName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString whoami = places::systemTool(QStringLiteral("whoami"));
    if (whoami.isEmpty())
        return {};
    const ShellResult result = runProgram(whoami, {}, {}, 10000);
    if (!result.started || result.exitCode != 0)
        return {};
    return result.output.trimmed();
}

bool processEnded(qint64 pid)
{
    // kill() takes 0 and negative ids as process groups, and the cast could turn a larger id into
    // another process's.
    if (pid <= 0 || pid > qint64(INT_MAX))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace kit
