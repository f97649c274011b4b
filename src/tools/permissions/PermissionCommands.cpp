#include "tools/permissions/PermissionCommands.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"
#include "kit/Shell.h"

#include <algorithm>

namespace Permissions {

namespace {

const QString& userMarker()
{
    static const QString marker = QStringLiteral("<username>");
    return marker;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString replaceMarker(QString text, const QString& name)
{
    return text.replace(userMarker(), name, Qt::CaseInsensitive);
}

LineCommands commandsFor(const QString& prefix, const QString& chownArgs, const QString& owner, const QString& group,
                         const QString& chmodArgs, const QString& path)
{
    const QString quotedPath = kit::shellQuote(path);
    QString target = kit::shellQuote(owner);
    if (!group.isEmpty())
        target += QLatin1Char(':') + kit::shellQuote(group);
    return {prefix + toolWord(QStringLiteral("/usr/sbin/chown")) + QLatin1Char(' ') + commandArguments(chownArgs) +
                QLatin1Char(' ') + target + QLatin1Char(' ') + quotedPath,
            prefix + toolWord(QStringLiteral("/bin/chmod")) + QLatin1Char(' ') + commandArguments(chmodArgs) +
                QLatin1Char(' ') + quotedPath};
}

} // namespace

QString toolWord(const QString& macName)
{
    const QString path = kit::Places::systemToolNamed(macName);
    const bool plain = !path.isEmpty() && std::all_of(path.begin(), path.end(), [](QChar c) {
        return isAsciiLetterOrDigit(c) || QStringLiteral("/._+-").contains(c);
    });
    return plain ? path : kit::shellQuote(path);
}

QString commandArguments(QString args)
{
    for (QChar& c : args) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return args;
}

QString commandPrefix(const QString& setUser)
{
    if (setUser.compare(QLatin1String("root"), Qt::CaseInsensitive) == 0)
        return QString();
    return toolWord(QStringLiteral("/usr/bin/sudo")) + QLatin1Char(' ');
}

bool hasUserMarker(const QString& path)
{
    return path.contains(userMarker(), Qt::CaseInsensitive);
}

QString listingBase(const QString& path)
{
    const qsizetype at = path.indexOf(userMarker(), 0, Qt::CaseInsensitive);
    return at < 0 ? path : path.left(at);
}

QString listingCommand(const QString& base)
{
    return toolWord(QStringLiteral("ls")) + QStringLiteral(" -1 ") + kit::shellQuote(base);
}

bool isFolderName(const QString& line)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('-')))
        return false;
    if (line.startsWith(QLatin1String("ls -1 '")) || line.startsWith(QLatin1String("bash-")))
        return false;
    return std::all_of(line.begin(), line.end(), [](QChar c) {
        return isAsciiLetterOrDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
    });
}

bool skipsFolder(const QString& name)
{
    return name.isEmpty() || name.compare(QLatin1String("Shared"), Qt::CaseInsensitive) == 0 ||
           name.contains(QLatin1String("Temporary"), Qt::CaseInsensitive);
}

QStringList folderNames(const QString& listing)
{
    QStringList names;
    for (const QString& line : listing.split(QLatin1Char('\r'))) {
        const QString name = line.trimmed();
        if (isFolderName(name))
            names.append(name);
        kit::YieldToNextThread();
    }
    return names;
}

LineCommands directCommands(const BPermissionLine& line, const QString& prefix)
{
    return commandsFor(prefix, line.chownArgs, line.owner, line.group, line.chmodArgs, line.path);
}

LineCommands folderCommands(const BPermissionLine& line, const QString& name, const QString& prefix)
{
    QString owner = line.owner;
    if (owner.compare(userMarker(), Qt::CaseInsensitive) == 0)
        owner = name;
    else if (owner.compare(QLatin1String("<lcusername>"), Qt::CaseInsensitive) == 0)
        owner = name.toLower();
    return commandsFor(prefix, replaceMarker(line.chownArgs, name), owner, line.group,
                       replaceMarker(line.chmodArgs, name), replaceMarker(line.path, name));
}

QStringList guardedPaths(const QString& path, const QString& base, const QString& name)
{
    if (base.isEmpty() && name.isEmpty())
        return {path};
    QStringList paths;
    qsizetype end = path.indexOf(QLatin1Char('/'), base.size() + name.size());
    for (;;) {
        QString step = end < 0 ? path : path.left(end);
        while (step.size() > 1 && step.endsWith(QLatin1Char('/')))
            step.chop(1);
        if (!step.isEmpty() && (paths.isEmpty() || paths.last() != step))
            paths.append(step);
        if (end < 0)
            return paths;
        end = path.indexOf(QLatin1Char('/'), end + 1);
    }
}

QString guarded(const QString& command, const QStringList& paths, const QString& prefix)
{
    QStringList tests;
    for (const QString& path : paths)
        tests.append(QStringLiteral("! -L ") + kit::shellQuote(path));
    // Root's own shell checks with its builtin; an administrator's checks through sudo, so that folders the
    // administrator may not enter are checked too, and nothing runs when the check cannot.
    const QString check =
        prefix.isEmpty()
            ? QStringLiteral("[ ") + tests.join(QStringLiteral(" ] && [ ")) + QStringLiteral(" ]")
            : prefix + toolWord(QStringLiteral("test")) + QLatin1Char(' ') + tests.join(QStringLiteral(" -a "));
    // The refusal says "Operation not permitted", as chmod does when it may not change a file; the two words stand
    // apart on the command line, so that the echo of every guarded command does not read as a failure too.
    const QString refusal =
        paths.value(paths.size() - 1) + QStringLiteral(": not changed, a symbolic link is on its way: Operation not");
    return QStringLiteral("if ") + check + QStringLiteral("; then ") + command + QStringLiteral("; else echo ") +
           kit::shellQuote(refusal) + QStringLiteral(" permitted; fi");
}

void appendLineCommands(QStringList& list, const BPermissionLine& line, const QString& prefix, const QString& listing)
{
    if (!hasUserMarker(line.path)) {
        const LineCommands commands = directCommands(line, prefix);
        const QStringList paths = guardedPaths(line.path, QString(), QString());
        list.append(guarded(commands.owner, paths, prefix));
        list.append(guarded(commands.mode, paths, prefix));
        return;
    }
    const QString base = listingBase(line.path);
    for (const QString& name : folderNames(listing)) {
        if (!skipsFolder(name)) {
            const LineCommands commands = folderCommands(line, name, prefix);
            const QStringList paths = guardedPaths(replaceMarker(line.path, name), base, name);
            list.append(guarded(commands.owner, paths, prefix));
            list.append(guarded(commands.mode, paths, prefix));
        }
        kit::YieldToNextThread();
    }
}

const QStringList& failureWords()
{
    // The Mac tools' four refusals, and the words GNU chown and chmod and sudo refuse with where the Mac's tools say
    // one of those: an unknown user or group, a mode they cannot read (the Mac's access-control entries among them),
    // a usage error, a password given up on.
    static const QStringList words{
        QStringLiteral("Invalid argument"),
        QStringLiteral("No such file"),
        QStringLiteral("Operation not permitted"),
        QStringLiteral("Permission Denied"),
        QStringLiteral("invalid mode"),
        QStringLiteral("invalid user"),
        QStringLiteral("invalid group"),
        QStringLiteral("invalid spec"),
        QStringLiteral("invalid option"),
        QStringLiteral("unrecognized option"),
        QStringLiteral("missing operand"),
        QStringLiteral("incorrect password attempt"),
    };
    return words;
}

bool isFailure(const QString& output)
{
    return std::any_of(failureWords().begin(), failureWords().end(),
                       [&](const QString& word) { return output.contains(word, Qt::CaseInsensitive); });
}

QString sshCommand(const QString& user, const QString& address)
{
    return toolWord(QStringLiteral("ssh")) + QLatin1Char(' ') + kit::shellQuote(user) + QLatin1Char('@') +
           kit::shellQuote(address);
}

bool unusableLoginWord(const QString& word)
{
    return word.isEmpty() || word.startsWith(QLatin1Char('-'));
}

QString remoteShellCommand()
{
    return QStringLiteral("env LC_ALL=C bash --norc --noprofile --noediting");
}

} // namespace Permissions
