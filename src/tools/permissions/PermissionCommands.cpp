#include "tools/permissions/PermissionCommands.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/ShellForm.h"

#include <algorithm>
#include <utility>

namespace permissionstool {

namespace {

const QString& commandUserMarker()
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
    return text.replace(commandUserMarker(), name, Qt::CaseInsensitive);
}

} // namespace

QString toolWord(const QString& macName)
{
    const QString path = kit::places::systemToolNamed(macName);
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

QString commandPrefix(const QString& setUser, const QString& token)
{
    if (setUser.compare(QLatin1String("root"), Qt::CaseInsensitive) == 0)
        return QString();
    const QString sudo = toolWord(QStringLiteral("/usr/bin/sudo")) + QLatin1Char(' ');
    if (token.isEmpty())
        return sudo;
    // Two quoted words that the shell joins: the typed line shows the token cut in two.
    const QString prompt = sudoPrompt(token);
    const qsizetype cut = prompt.indexOf(token) + token.size() / 2;
    return sudo + QStringLiteral("-p ") + kit::shellQuote(prompt.left(cut)) + kit::shellQuote(prompt.mid(cut)) +
           QLatin1Char(' ');
}

QString sudoPrompt(const QString& token)
{
    return QStringLiteral("[sudo] password for this run (") + token + QStringLiteral("): ");
}

bool asksSudoPassword(const QString& lastLine, const QString& token)
{
    // The whole line, as sudo writes it: the same words at the end of another line (a name in a step's output, cut
    // there between two pieces) are that line's, whoever read the run's words in the list of processes.
    return !token.isEmpty() && lastLine.trimmed() == sudoPrompt(token).trimmed();
}

bool hasUserMarker(const QString& path)
{
    return path.contains(commandUserMarker(), Qt::CaseInsensitive);
}

QString listingBase(const QString& path)
{
    const qsizetype at = path.indexOf(commandUserMarker(), 0, Qt::CaseInsensitive);
    return at < 0 ? path : path.left(at);
}

QString listingCommand(const QString& base, const QString& frame)
{
    // ls -b writes every character that is not printable as a backslash escape, so a name holding a line break
    // stays one line; the frame lines around the listing tell its lines from the echo and the prompts.
    const QString listing = toolWord(QStringLiteral("ls")) + QStringLiteral(" -1b -- ") + kit::shellQuote(base);
    if (frame.isEmpty())
        return listing;
    const QString mark = QStringLiteral("printf '%s\\n' ") + kit::shellQuote(frame);
    return mark + QStringLiteral("; ") + listing + QStringLiteral("; ") + mark;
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

QStringList folderNames(const QString& listing, const QString& frame, QStringList* skipped)
{
    QStringList names;
    QStringList lines = listing.split(QLatin1Char('\r'));
    if (!frame.isEmpty()) {
        // Only the lines between the two frame lines are the listing.
        const qsizetype first = lines.indexOf(frame);
        const qsizetype last = first < 0 ? -1 : lines.indexOf(frame, first + 1);
        lines = last < 0 ? QStringList() : lines.mid(first + 1, last - first - 1);
    }
    for (const QString& line : lines) {
        const QString name = line.trimmed();
        if (isFolderName(name))
            names.append(name);
        else if (!frame.isEmpty() && skipped && !line.isEmpty())
            skipped->append(line);
        kit::YieldToNextThread();
    }
    return names;
}

namespace {

QString fileModeAction(const QString& chmodArgs, const QString& nameWord, const QString& shownWord,
                       bool refusalFails = false)
{
    // Only a chmod that can leave a link alone may change it; an older one is not trusted.
    const QString chmod = toolWord(QStringLiteral("/bin/chmod"));
    return QStringLiteral("case \"`") + chmod + QStringLiteral(" --help 2>&1`\" in *--no-dereference*) ") +
           fileModeChange(chmod + QStringLiteral(" --no-dereference"), chmodArgs, nameWord, shownWord) +
           QStringLiteral(";; *) echo ") + shownWord +
           QStringLiteral("': not changed, the chmod here would follow a symbolic link put in its place: Operation "
                          "not' permitted") +
           (refusalFails ? QStringLiteral("; false") : QString()) + QStringLiteral(";; esac");
}

// The shell words that find a step's anchor: the deepest folder along root whose every component no ordinary
// user can change (root's, writable by no group and nobody else), in r (ending in "/"); the components of root
// from the first a user could change on, in b (each ending in "/"), which the step then walks and checks as it walks
// the path below root. Links inside unchangeable folders are root's own and are followed; ls -ldn names a folder's
// owner by number and its mode in letters on every system the shell form meets.
QString anchorSearch(const QString& root)
{
    QStringList components;
    for (const QString& part : root.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        components.append(kit::shellQuote(part));
    if (components.isEmpty())
        return QStringLiteral("r=/ b=; ");
    return QStringLiteral("r=/ b=; for c in ") + components.join(QLatin1Char(' ')) +
           QStringLiteral("; do if [ -z \"$b\" ] && n=`cd -P -- \"$r$c\" 2>/dev/null && ") +
           toolWord(QStringLiteral("pwd")) + QStringLiteral(" -P` && set -- `") + toolWord(QStringLiteral("ls")) +
           QStringLiteral(" -ldn -- \"$n\"` && [ \"$3\" = 0 ] && case \"$1\" in d???\?-?\?-*) true;; *) false;; "
                          "esac; then r=${n%/}/; else b=$b$c/; fi; done; ");
}

QString anchoredSnippet(const QString& action, const QString& root, const QString& belowWord, const QString& shownWord,
                        const QString& fileAction, const QString& parentWord, const QString& nameWord,
                        bool refusalFails = false)
{
    // From the anchor, cd -P enters the real folders; the path it reached is compared with the path asked for, so
    // a link anywhere a user could have put it (which would lead elsewhere) refuses the step; the command then acts
    // on "." only: the folder entered, whatever a user renames or swaps afterwards.
    // The folder's path comes from the pwd program, which asks the system: bash's own pwd -P looks the path it
    // remembers up again by name, which a user could have swapped back in the meantime.
    const QString pwd = QStringLiteral("`") + toolWord(QStringLiteral("pwd")) + QStringLiteral(" -P`");
    const QString check = QStringLiteral("cd -P -- \"$r\" && cd -P -- \"$b\"") + belowWord +
                          QStringLiteral(" 2>/dev/null && [ \"") + pwd + QStringLiteral("\" = \"$r$b\"") + belowWord +
                          QStringLiteral(" ]");
    // A path that ends at a file: the folder that holds it is entered and checked the same way, and the file is
    // changed by its bare name with a tool that never follows a link put in its place.
    QString fileCheck;
    if (!fileAction.isEmpty()) {
        fileCheck = QStringLiteral("elif cd -P -- \"$r\" && ");
        if (!parentWord.isEmpty())
            fileCheck += QStringLiteral("cd -P -- \"$b\"") + parentWord + QStringLiteral(" && [ \"") + pwd +
                         QStringLiteral("\" = \"$r$b\"") + parentWord + QStringLiteral(" ] && ");
        else
            fileCheck += QStringLiteral("{ [ -z \"$b\" ] || { cd -P -- \"$b\" && [ \"") + pwd +
                         QStringLiteral("/\" = \"$r$b\" ]; }; } && ");
        fileCheck += QStringLiteral("[ -f ./") + nameWord + QStringLiteral(" ] && [ ! -h ./") + nameWord +
                     QStringLiteral(" ]; then ") + fileAction + QStringLiteral("; ");
    }
    // The refusal says "Operation not permitted", as chmod does when it may not change a file; the two words stand
    // apart on the command line, so that the echo of every command does not read as a failure too.
    return QStringLiteral("(") + anchorSearch(root) + QStringLiteral("if ") + check + QStringLiteral("; then ") +
           action + QStringLiteral("; ") + fileCheck + QStringLiteral("else echo ") + shownWord +
           QStringLiteral("': not changed, a symbolic link is on its way or it is no folder or file: Operation not' "
                          "permitted") +
           (refusalFails ? QStringLiteral("; false") : QString()) + QStringLiteral("; fi)");
}

} // namespace

QString anchored(const StepActions& actions, const QString& path, const QString& root, const QString& prefix)
{
    QString below = path.mid(root.size());
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString snippet;
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")) ||
        !root.endsWith(QLatin1Char('/'))) {
        snippet = QStringLiteral("echo ") + kit::shellQuote(path) +
                  QStringLiteral("': not changed, a symbolic link is on its way or it is no folder or file: Operation "
                                 "not' permitted");
    } else {
        const QString shown = kit::shellQuote(path);
        const QString name = kit::shellQuote(parts.last());
        const QString parent =
            parts.size() > 1 ? kit::shellQuote(parts.mid(0, parts.size() - 1).join(QLatin1Char('/'))) : QString();
        snippet = anchoredSnippet(actions.folder, root, kit::shellQuote(parts.join(QLatin1Char('/'))), shown,
                                  actions.file ? actions.file(name, shown) : QString(), parent, name);
    }
    // An administrator's steps run as root through sudo, the whole step in one shell, so that folders the
    // administrator may not enter are reached too.
    if (prefix.isEmpty())
        return snippet;
    return prefix + toolWord(QStringLiteral("sh")) + QStringLiteral(" -c ") + kit::shellQuote(snippet);
}

QStringList anchoredScriptSteps(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                                const QString& chmodArgs, const QString& root, const ScriptStepPath& path)
{
    if (path.below.isEmpty() || !root.endsWith(QLatin1Char('/'))) {
        const QString refusal = QStringLiteral("(echo ") + path.shown +
                                QStringLiteral("': not changed, a symbolic link is on its way or it is no folder or "
                                               "file: Operation not' permitted; false)");
        return {refusal, refusal};
    }
    return {anchoredSnippet(folderOwnerAction(chownArgs, ownerWord, groupWord, path.shown), root, path.below,
                            path.shown, fileOwnerAction(chownArgs, ownerWord, groupWord, path.name, path.shown),
                            path.parent, path.name, true),
            anchoredSnippet(folderModeAction(chmodArgs, path.shown), root, path.below, path.shown,
                            fileModeAction(chmodArgs, path.name, path.shown, true), path.parent, path.name, true)};
}

QString helperStepCommand(const QString& helperWord, const QString& rootWord, const QString& belowWords,
                          const QString& fileAs, const QString& toolWords)
{
    return helperWord + QStringLiteral(" step ") + servedStepWords(rootWord, belowWords, fileAs, toolWords);
}

QString servedStepWords(const QString& rootWord, const QString& belowWords, const QString& fileAs,
                        const QString& toolWords)
{
    return QStringLiteral("--root ") + rootWord + QStringLiteral(" --path ") + belowWords +
           QStringLiteral(" --file-as ") + fileAs + QStringLiteral(" -- ") + toolWords;
}

QString serveCommand(const QString& helperWord, const QString& prefix, const QString& token)
{
    return prefix + helperWord + QStringLiteral(" serve --token ") + token;
}

bool typedAlone(const QString& step)
{
    // Outside single quotes only letters, digits, blanks, a few marks and a backslash before a printable character:
    // a double quote, "~" and "#" send a step alone too, although the helper takes some of them, at no cost but a
    // line of its own.
    for (qsizetype at = 0; at < step.size(); ++at) {
        const QChar c = step.at(at);
        if (c == QLatin1Char('\\')) {
            if (++at >= step.size() || step.at(at).unicode() < 0x20 || step.at(at) == QLatin1Char(';'))
                return true;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = step.indexOf(QLatin1Char('\''), at + 1);
            if (end < 0 || step.mid(at + 1, end - at - 1).contains(QLatin1Char(';')))
                return true;
            at = end;
        } else if (!(isAsciiLetterOrDigit(c) || c.unicode() >= 0x80 || QStringLiteral(" /._+-=,:@%^").contains(c))) {
            return true;
        }
    }
    return false;
}

QString servePrompt(const QString& token)
{
    return QStringLiteral("kav-safeop ") + token + QStringLiteral("# ");
}

QString anchorRoot(const QString& path, const QString& base)
{
    if (!base.isEmpty())
        return base.left(base.lastIndexOf(QLatin1Char('/')) + 1);
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.left(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

// A step through the helper, which walks path below root by descriptors and runs the tool words on the folder
// reached or on the file the path ends at (by its bare name with -h, or by its open descriptor).
// With served, only the step's words, for the helper that serves the run.
QString helperStep(const QString& helper, const QString& root, const QString& path, const QString& fileAs,
                   const QString& toolWords, const QString& prefix, bool served)
{
    QString below = path.mid(root.size());
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    if (served)
        return servedStepWords(kit::shellQuote(root), kit::shellQuote(below), fileAs, toolWords);
    return prefix + helperStepCommand(helper, kit::shellQuote(root), kit::shellQuote(below), fileAs, toolWords);
}

// The owner and the mode step of a line, on the folder entered or on the file at the end of the path.
// With a sign token, a recursive change says while it lasts that it is working (whileSigning).
std::pair<StepActions, StepActions> lineActions(const QString& chownArgs, const QString& owner, const QString& group,
                                                const QString& chmodArgs, const QString& path,
                                                const QString& signToken)
{
    const QString ownerWord = owner.isEmpty() ? QString() : kit::shellQuote(owner);
    const QString groupWord = group.isEmpty() ? QString() : kit::shellQuote(group);
    const QString shown = kit::shellQuote(path);
    const auto signing = [&](const QString& args, const QString& action) {
        return signToken.isEmpty() || !asksRecursion(args, nullptr) ? action : whileSigning(action, signToken);
    };
    StepActions ownerStep{signing(chownArgs, folderOwnerAction(chownArgs, ownerWord, groupWord, shown)),
                          [=](const QString& name, const QString&) {
                              return fileOwnerAction(chownArgs, ownerWord, groupWord, name, shown);
                          }};
    StepActions modeStep{signing(chmodArgs, folderModeAction(chmodArgs, shown)),
                         [=](const QString& name, const QString& shown) {
                             return fileModeAction(chmodArgs, name, shown);
                         }};
    return {ownerStep, modeStep};
}

// A step as the administrator would type it: the system tool's own name, the line's words, the path quoted.
QString shownStep(const char* tool, const QStringList& words, const QString& path)
{
    QStringList all{QLatin1String(tool)};
    for (const QString& word : words) {
        if (!word.trimmed().isEmpty())
            all.append(word.trimmed());
    }
    all.append(kit::shellQuote(path));
    return all.join(QLatin1Char(' '));
}

// A line's two steps on path: through the helper where there is one, else in the anchored shell form.
void appendSteps(QStringList& list, const QString& chownArgs, const QString& owner, const QString& group,
                 const QString& chmodArgs, const QString& path, const QString& root, const QString& prefix,
                 const QString& helper, bool served, QStringList* shown, const QString& signToken)
{
    if (shown) {
        QString ownerWords = kit::shellQuote(owner);
        if (!group.isEmpty())
            ownerWords += QLatin1Char(':') + kit::shellQuote(group);
        shown->append(shownStep("chown", {commandArguments(chownArgs), ownerWords}, path));
        shown->append(shownStep("chmod", {commandArguments(chmodArgs)}, path));
    }
    if (helper.isEmpty()) {
        const auto [ownerStep, modeStep] = lineActions(chownArgs, owner, group, chmodArgs, path, signToken);
        list.append(anchored(ownerStep, path, root, prefix));
        list.append(anchored(modeStep, path, root, prefix));
        return;
    }
    QString ownerWords = kit::shellQuote(owner);
    if (!group.isEmpty())
        ownerWords += QLatin1Char(':') + kit::shellQuote(group);
    list.append(helperStep(helper, root, path, QStringLiteral("name"),
                           toolWord(QStringLiteral("/usr/sbin/chown")) + QLatin1Char(' ') +
                               commandArguments(chownArgs) + QLatin1Char(' ') + ownerWords,
                           prefix, served));
    list.append(helperStep(helper, root, path, QStringLiteral("descriptor"),
                           toolWord(QStringLiteral("/bin/chmod")) + QLatin1Char(' ') + commandArguments(chmodArgs),
                           prefix, served));
}

} // namespace

void appendLineCommands(QStringList& list, const BPermissionLine& line, const QString& prefix, const QString& listing,
                        const QString& frame, QStringList* skipped, const QString& helper, bool served,
                        QStringList* shown, const QString& signToken)
{
    if (!hasUserMarker(line.path)) {
        appendSteps(list, line.chownArgs, line.owner, line.group, line.chmodArgs, line.path,
                    anchorRoot(line.path, QString()), prefix, helper, served, shown, signToken);
        return;
    }
    const QString base = listingBase(line.path);
    const QString root = anchorRoot(line.path, base);
    for (const QString& name : folderNames(listing, frame, skipped)) {
        if (!skipsFolder(name)) {
            QString owner = line.owner;
            if (owner.compare(commandUserMarker(), Qt::CaseInsensitive) == 0)
                owner = name;
            else if (owner.compare(QLatin1String("<lcusername>"), Qt::CaseInsensitive) == 0)
                owner = name.toLower();
            appendSteps(list, replaceMarker(line.chownArgs, name), owner, line.group,
                        replaceMarker(line.chmodArgs, name), replaceMarker(line.path, name), root, prefix, helper,
                        served, shown, signToken);
        } else if (skipped) {
            skipped->append(name);
        }
        kit::YieldToNextThread();
    }
}

const QStringList& failureWords()
{
    // The Mac tools' four refusals, and the words GNU chown and chmod and sudo refuse with where the Mac's tools say
    // one of those: an unknown user or group, a mode they cannot read (the Mac's access-control entries among them),
    // a usage error, a password given up on, a path or folder they could not reach.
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
        // What chown and chmod say of a path they cannot reach or a folder they cannot read ("Not a directory",
        // "Too many open files").
        QStringLiteral("cannot access"),
        QStringLiteral("cannot read directory"),
        // What the helper says of an entry it left as it was, another owner's file of several names.
        QStringLiteral(": not given to the user: "),
        QStringLiteral(": not given to the group: "),
        QStringLiteral(": mode not changed: "),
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
    return toolWord(QStringLiteral("ssh")) + QStringLiteral(" -e none ") + kit::shellQuote(user) + QLatin1Char('@') +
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

} // namespace permissionstool
