#include "tools/permissions/PermissionScript.h"

#include "kit/FileName.h"


#include "kit/Shell.h"
#include "kit/TextStream.h"
#include "tools/permissions/PermissionCommands.h"

#include <QStringList>

namespace permissionstool {

namespace {

const QString& scriptUserMarker()
{
    static const QString marker = QStringLiteral("<username>");
    return marker;
}

QString groupWord(const QString& group)
{
    return group.isEmpty() ? QString() : kit::shellQuote(group);
}

QString groupPart(const QString& group)
{
    return group.isEmpty() ? QString() : QLatin1Char(':') + groupWord(group);
}

// The text of a path below the user's folder as words that follow "$i": literal pieces single-quoted, a further
// "<username>" written as the entry's name "$u", as the run puts the folder's name there.
QString belowFolder(const QString& rest)
{
    QString words;
    const QStringList pieces = rest.split(scriptUserMarker(), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            words += QStringLiteral("\"$u\"");
        if (!pieces.at(i).isEmpty())
            words += kit::shellQuote(pieces.at(i));
    }
    return words;
}

// The program's helper, named as the Distributor's saved script names it: a saved script runs its steps through
// it, as a run on this computer does, so that no step follows a link a user swaps in.
QString helperWord()
{
    return toolWord(QStringLiteral("kav-safeop"));
}

// What the script says where it takes the shell form: which form it took, what that form keeps of the helper's
// guarantees and what it does not. Text inside double quotes.
QString shellFormWords()
{
    return QStringLiteral("the steps take the shell form, with this system's chown, chmod and find: a folder is "
                          "changed only where no link led to it, and a file of several names that is root's or "
                          "another account's is left as it is and named, as kav-safeop leaves it; but unlike "
                          "kav-safeop, chown and chmod look each entry up again by its name, so a link a user swaps "
                          "in while a step runs can lead chmod to another file");
}

// What follows each step: a step that fails makes the script's exit status non-zero.
QString failedStep()
{
    return QStringLiteral(" || status=1");
}

// Each of a line's two steps, through the helper where it is installed, else in the shell form that anchors where no
// user can change anything and enters the rest with cd -P, never through a user's link.
void bothForms(QStringList& out, const QString& indent, const QStringList& helperSteps, const QStringList& shellSteps)
{
    for (qsizetype k = 0; k < helperSteps.size() && k < shellSteps.size(); ++k) {
        out << indent + QStringLiteral("if [ -n \"$helper\" ]; then");
        out << indent + QLatin1Char(' ') + helperSteps.at(k) + failedStep();
        out << indent + QStringLiteral("else");
        out << indent + QLatin1Char(' ') + shellSteps.at(k) + failedStep();
        out << indent + QStringLiteral("fi");
    }
}

// The words of a path below root: none when a component is "." or ".." (no step is taken there).
bool usableParts(const QStringList& parts)
{
    return !parts.contains(QStringLiteral(".")) && !parts.contains(QStringLiteral(".."));
}

void directForm(QStringList& out, const BPermissionLine& line)
{
    QStringList steps;
    appendLineCommands(steps, line, QString(), QString(), QString(), nullptr, helperWord());
    const QString root = anchorRoot(line.path, QString());
    QString below = line.path.mid(root.size());
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ScriptStepPath path;
    path.shown = kit::shellQuote(line.path);
    if (!parts.isEmpty() && usableParts(parts)) {
        path.below = kit::shellQuote(parts.join(QLatin1Char('/')));
        path.name = kit::shellQuote(parts.last());
        if (parts.size() > 1)
            path.parent = kit::shellQuote(parts.mid(0, parts.size() - 1).join(QLatin1Char('/')));
    }
    bothForms(out, QString(), steps,
              anchoredScriptSteps(line.chownArgs, line.owner.isEmpty() ? QString() : kit::shellQuote(line.owner),
                                  groupWord(line.group), line.chmodArgs, root, path));
}

void loopForm(QStringList& out, const BPermissionLine& line)
{
    const qsizetype at = line.path.indexOf(scriptUserMarker(), 0, Qt::CaseInsensitive);
    const QString base = line.path.left(at);
    const QString rest = line.path.mid(at + scriptUserMarker().size());
    // The field of an entry's path, split at "/", that holds its name.
    const int field = int(base.count(QLatin1Char('/'))) + 1;
    // As in the run: the owner "<username>" is the entry's name, "<lcusername>" that name in lower case, and a
    // "<username>" in the argument texts the entry's name too (a plain folder name, which any shell text takes).
    const bool lowerCase = line.owner.compare(QLatin1String("<lcusername>"), Qt::CaseInsensitive) == 0;
    const QString owner = line.owner.compare(scriptUserMarker(), Qt::CaseInsensitive) == 0 ? QStringLiteral("\"$u\"")
                          : lowerCase                                                      ? QStringLiteral("\"$l\"")
                                      : kit::shellQuote(line.owner);
    const auto arguments = [](QString args) {
        return commandArguments(args.replace(scriptUserMarker(), QStringLiteral("$u"), Qt::CaseInsensitive));
    };
    // Each step is the helper's: it walks the path below the users' folder by descriptors and acts on the folder
    // or file reached, never following a link.
    QString tail = rest;
    while (tail.endsWith(QLatin1Char('/')))
        tail.chop(1);
    const QString rootWord = kit::shellQuote(anchorRoot(line.path, base));
    const QString belowWords = QStringLiteral("\"$u\"") + belowFolder(tail);
    const auto step = [&](const QString& fileAs, const QString& toolWords) {
        return helperStepCommand(helperWord(), rootWord, belowWords, fileAs, toolWords);
    };
    out << QStringLiteral("for i in ") + kit::shellQuote(base) + QLatin1Char('*');
    out << QStringLiteral("do");
    out << QStringLiteral(" u=`printf '%s\\n' \"$i\" | cut -d/ -f") + QString::number(field) + QLatin1Char('`');
    out << QStringLiteral(" case \"$u\" in");
    out << QStringLiteral("  Shared)") << QStringLiteral("   ;;");
    out << QStringLiteral("  Temporary)") << QStringLiteral("   ;;");
    // Names the run would not take as a folder name (an option's "-", blanks, quotes) get no command either.
    out << QStringLiteral("  -*|*[!A-Za-z0-9._-]*)") << QStringLiteral("   ;;");
    out << QStringLiteral("  *)");
    if (lowerCase)
        out << QStringLiteral("   l=`printf '%s\\n' \"$u\" | tr 'A-Z' 'a-z'`");
    const QStringList helperSteps{
        step(QStringLiteral("name"), toolWord(QStringLiteral("/usr/sbin/chown")) + QLatin1Char(' ') +
                                         arguments(line.chownArgs) + QLatin1Char(' ') + owner + groupPart(line.group)),
        step(QStringLiteral("descriptor"),
             toolWord(QStringLiteral("/bin/chmod")) + QLatin1Char(' ') + arguments(line.chmodArgs))};
    // The same path as words for the shell form: the user's folder, then the rest of the path, whose last component
    // may be a file.
    const QStringList tailParts = tail.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ScriptStepPath path;
    path.shown = kit::shellQuote(anchorRoot(line.path, base)) + belowWords;
    if (usableParts(tailParts)) {
        path.below = belowWords;
        path.name = tailParts.isEmpty() ? QStringLiteral("\"$u\"") : belowFolder(tailParts.last());
        if (tailParts.size() == 1)
            path.parent = QStringLiteral("\"$u\"");
        else if (tailParts.size() > 1)
            path.parent = QStringLiteral("\"$u\"") +
                          belowFolder(QLatin1Char('/') + tailParts.mid(0, tailParts.size() - 1).join(QLatin1Char('/')));
    }
    bothForms(out, QStringLiteral("   "), helperSteps,
              anchoredScriptSteps(arguments(line.chownArgs), line.owner.isEmpty() ? QString() : owner,
                                  groupWord(line.group), arguments(line.chmodArgs), anchorRoot(line.path, base), path));
    out << QStringLiteral("  ;;") << QStringLiteral(" esac") << QStringLiteral("done");
}

} // namespace

QString permissionScript(const BPermissionSet& set)
{
    QStringList out{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("#"),
        QStringLiteral("# Generated using Kavrelund"),
        QStringLiteral("# https://kavrelund.example.org/"),
        QStringLiteral("# This shell script should be run as super-user to be effective"),
        QStringLiteral("#"),
        QStringLiteral("status=0"),
        // Where the helper is not installed (another server), each step takes the shell form instead.
        QStringLiteral("if [ -x ") + helperWord() + QStringLiteral(" ]; then"),
        QStringLiteral(" helper=") + helperWord(),
        QStringLiteral("else"),
        QStringLiteral(" helper="),
        QStringLiteral(" echo \"kav-safeop is not installed at \"") + helperWord() + QStringLiteral("\": ") +
            shellFormWords() + QStringLiteral("\" >&2"),
        QStringLiteral("fi"),
    };
    for (const BPermissionLine& line : set.bpLine) {
        if (hasUserMarker(line.path))
            loopForm(out, line);
        else
            directForm(out, line);
    }
    out << QStringLiteral("exit $status");
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString scriptFileName(const QString& setName)
{
    QString name = setName;
    name.remove(QLatin1Char(' '));
    return name + QStringLiteral(".sh");
}

bool saveScript(const QString& path, const QString& script, QString* error)
{
    // The script holds each path as the file system's bytes: a folder whose name holds a byte that is no text is
    // the folder the script acts on, not one named with a stand-in.
    kit::TextOutputStream out;
    if (!out.open(path, kit::Encoding::UTF8, QStringLiteral("\n"), error))
        return false;
    out.writeBytes(kit::encodeFileName(script));
    return out.commit(error);
}

} // namespace permissionstool
