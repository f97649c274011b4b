#include "ds/DsTools.h"

#include "ds/DsFormat.h"
#include "ds/DsSettings.h"

#include <QByteArray>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace ds {

namespace {

// The longest password line read. A longer line is no password of this directory; reading stops there, so that
// an endless input such as /dev/zero neither fills the memory nor keeps the tool waiting.
constexpr qsizetype LongestLine = 4096;

QByteArray readLine(int fd)
{
    QByteArray line;
    char c = 0;
    while (line.size() <= LongestLine && ::read(fd, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Asks on the terminal with echo turned off, as the server's tools ask for a password. The settings change at
// once rather than after a flush, so that a password typed ahead (or written by a program) is not thrown away.
QString readPassword()
{
    if (!::isatty(STDIN_FILENO))
        return utf8Text(readLine(STDIN_FILENO));
    termios saved{};
    const bool haveTerminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // Echo is off before the prompt appears, so that nothing typed after the prompt is shown.
    std::fputs("Password:", stderr);
    std::fflush(stderr);
    const QByteArray line = readLine(STDIN_FILENO);
    if (haveTerminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    return utf8Text(line);
}

} // namespace

ToolContext processToolContext()
{
    ToolContext context;
    context.dataDir = qEnvironmentVariable(DataFolderVariable);
    context.logDir = defaultImportLogDir();
    context.readPassword = readPassword;
    context.printError = [](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    context.printOutput = [](const QString& message) {
        std::fprintf(stdout, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    return context;
}

} // namespace ds
