// The shell form's changes on the folder a step entered (see ShellForm.h).
#include "tools/permissions/ShellForm.h"

#include "kit/Shell.h"
#include "rootwalk/Spared.h"
#include "tools/permissions/PermissionCommands.h"

#include <QStringList>

namespace permissionstool {

namespace {

// The words of shell text as they stand (quotes kept), split at blanks outside quotes.
QStringList rawWords(const QString& text)
{
    QStringList words;
    QString word;
    QChar quote;
    bool escaped = false;
    bool inWord = false;
    for (const QChar c : text) {
        if (escaped) {
            escaped = false;
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words.append(word);
    return words;
}

// A word of short options only ("-Rv"), which a tool reads letter by letter.
bool shortOptions(const QString& word)
{
    if (word.size() < 2 || word.at(0) != QLatin1Char('-') || word.at(1) == QLatin1Char('-'))
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

// The sh script that names spared entries in the helper's words, held in k by the action that uses it (a step is
// one line, which a terminal takes up to 4,095 characters): $0 the path the step was given, $1 the words, then each
// entry's path as find gives it, its leading "." dropped and the rest put after $0 where named (below the folder),
// else not put at all (the path is the file itself). Control characters and the backslash of a name are written as
// the helper writes them (\n, \r, \t, \\, \xHH), so that a name never reads as a line of its own; find's status is
// then 1.
QString sayDefinition(bool named)
{
    // Where the path is the file itself, its name is the path the step was given, which the words follow.
    if (!named)
        return QStringLiteral("k='printf \"%s: %s\\n\" \"$0\" \"$1\";exit 1' && ");
    return QStringLiteral("k=") +
           kit::shellQuote(QStringLiteral(
               "LC_ALL=C;w=$1;shift;for f do r=${f#.};case $r in *[[:cntrl:]\\\\]*)e=;while [ \"$r\" ];do t=${r#?};"
               "c=${r%\"$t\"};r=$t;case $c in [[:cntrl:]\\\\])c=$(printf \\\\\\\\x%02x \"'$c\");;esac;e=$e$c;done;"
               "r=$(printf %s \"$e\"|sed "
               "\"s/\\\\\\\\x0a/\\\\\\\\n/g;s/\\\\\\\\x0d/\\\\\\\\r/g;s/\\\\\\\\x09/\\\\\\\\t/g;"
               "s/\\\\\\\\x5c/\\\\\\\\\\\\\\\\/g\");;esac;printf \"%s%s: %s\\n\" \"$0\" \"$r\" \"$w\";done;exit 1")) +
           QStringLiteral(" && ");
}

// find's primaries that name and pass over each spared entry of tests (the path the step was given shownWord), with
// the script in k, so that an -o after them reaches every other entry.
QString sparedPrimaries(const QString& shownWord, const std::vector<rootwalk::FindSpare>& tests,
                        rootwalk::Change change)
{
    QString expression;
    for (const rootwalk::FindSpare& test : tests) {
        expression += QStringLiteral("\\( ") + QString::fromStdString(test.primaries) + QStringLiteral(" -exec ") +
                      toolWord(QStringLiteral("sh")) + QStringLiteral(" -c \"$k\" ") + shownWord + QLatin1Char(' ') +
                      kit::shellQuote(QString::fromStdString(rootwalk::sparedWords(test.why, change))) +
                      QStringLiteral(" {} + \\) -o ");
    }
    return expression;
}

// find as the shell form takes it: by its path, with a PATH of absolute folders only (find refuses -execdir where PATH
// holds a relative folder).
QString findWord()
{
    return QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin ") + toolWord(QStringLiteral("find"));
}

// Whether this system's find takes the primaries a walk needs beyond POSIX's (a small find has no -execdir): asked
// before anything is changed, so that a step such a find cannot take changes nothing and says why.
QString findTakesTheWalk(const QString& shownWord)
{
    return QStringLiteral("{ ") + findWord() + QStringLiteral(" -P . -maxdepth 0 -mindepth 1 -execdir ") +
           toolWord(QStringLiteral("/bin/chmod")) + QStringLiteral(" {} + 2>/dev/null || { echo ") + shownWord +
           QStringLiteral("': not changed, this find has no -execdir: Operation not' permitted; false; }; } && ");
}

// The spared entries of a walk below ".", each named in the helper's words after the folder's path, in front of
// action (find's primaries for every other entry); find's status is then 1.
QString walkBelow(const QString& shownWord, const std::vector<rootwalk::FindSpare>& tests, rootwalk::Change change,
                  const QString& action)
{
    return sayDefinition(true) + findWord() + QStringLiteral(" -P . -mindepth 1 ") +
           sparedPrimaries(shownWord, tests, change) + action;
}

// A recursive change whose path ends at the file name (a shell word) in the folder entered: the file is the whole
// tree, so the same rule spares it, and action (find's primaries) changes it otherwise.
QString fileAsTree(const QString& nameWord, const QString& shownWord, const std::vector<rootwalk::FindSpare>& tests,
                   rootwalk::Change change, const QString& action)
{
    // Only POSIX's primaries: find looks at a link itself unless told otherwise.
    return sayDefinition(false) + findWord() + QStringLiteral(" ./") + nameWord + QStringLiteral(" -prune ") +
           sparedPrimaries(shownWord, tests, change) + action;
}

} // namespace

QString chownTarget(const QString& ownerWord, const QString& groupWord)
{
    if (ownerWord.isEmpty() && groupWord.isEmpty())
        return QStringLiteral("''");
    return groupWord.isEmpty() ? ownerWord : ownerWord + QLatin1Char(':') + groupWord;
}

bool asksRecursion(const QString& args, QString* rest)
{
    bool recursive = false;
    bool optionsEnded = false;
    QStringList kept;
    for (QString word : rawWords(commandArguments(args))) {
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && word == QLatin1String("--recursive")) {
            recursive = true;
            continue;
        } else if (!optionsEnded && shortOptions(word) && word.contains(QLatin1Char('R'))) {
            recursive = true;
            word.remove(QLatin1Char('R'));
            if (word == QLatin1String("-"))
                continue;
        }
        kept.append(word);
    }
    if (rest)
        *rest = kept.join(QLatin1Char(' '));
    return recursive;
}

QString folderOwnerAction(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                          const QString& shownWord)
{
    const QString chown = toolWord(QStringLiteral("/usr/sbin/chown"));
    const QString ownerWords = chownTarget(ownerWord, groupWord);
    QString rest;
    if (!asksRecursion(chownArgs, &rest))
        return chown + QLatin1Char(' ') + commandArguments(chownArgs) + QLatin1Char(' ') + ownerWords +
               QStringLiteral(" '.'");
    const QString each =
        chown + QStringLiteral(" -h ") + (rest.isEmpty() ? QString() : rest + QLatin1Char(' ')) + ownerWords;
    return findTakesTheWalk(shownWord) + each + QStringLiteral(" '.' && ") +
           walkBelow(shownWord, rootwalk::sparedFindTests(ownerWord.toStdString(), groupWord.toStdString()),
                     ownerWord.isEmpty() ? rootwalk::Change::Group : rootwalk::Change::Owner,
                     QStringLiteral("-execdir ") + each + QStringLiteral(" {} +"));
}

QString folderModeAction(const QString& chmodArgs, const QString& shownWord)
{
    const QString chmod = toolWord(QStringLiteral("/bin/chmod"));
    QString rest;
    if (!asksRecursion(chmodArgs, &rest))
        return chmod + QLatin1Char(' ') + commandArguments(chmodArgs) + QStringLiteral(" '.'");
    const QString each = chmod + QLatin1Char(' ') + rest;
    // The account the change is made for: the owner of the folder entered, by number.
    return findTakesTheWalk(shownWord) + QStringLiteral("set -- `") + toolWord(QStringLiteral("ls")) +
           QStringLiteral(" -ldn .` && o=$3 && ") + each + QStringLiteral(" '.' && ") +
           walkBelow(shownWord, rootwalk::sparedFindTests("\"$o\"", std::string()), rootwalk::Change::Mode,
                     QStringLiteral("! -type l -execdir ") + each + QStringLiteral(" {} +"));
}

QString fileOwnerAction(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                        const QString& nameWord, const QString& shownWord)
{
    // -h changes a link itself, should one be put in the file's place, and -R descends into no link.
    const QString chown = toolWord(QStringLiteral("/usr/sbin/chown"));
    const QString ownerWords = chownTarget(ownerWord, groupWord);
    QString rest;
    if (!asksRecursion(chownArgs, &rest))
        return chown + QStringLiteral(" -h ") + commandArguments(chownArgs) + QLatin1Char(' ') + ownerWords +
               QStringLiteral(" ./") + nameWord;
    return fileAsTree(nameWord, shownWord, rootwalk::sparedFindTests(ownerWord.toStdString(), groupWord.toStdString()),
                      ownerWord.isEmpty() ? rootwalk::Change::Group : rootwalk::Change::Owner,
                      QStringLiteral("-exec ") + chown + QStringLiteral(" -h ") +
                          (rest.isEmpty() ? QString() : rest + QLatin1Char(' ')) + ownerWords +
                          QStringLiteral(" {} +"));
}

QString fileModeChange(const QString& chmodWords, const QString& chmodArgs, const QString& nameWord,
                       const QString& shownWord)
{
    QString rest;
    if (!asksRecursion(chmodArgs, &rest))
        return chmodWords + QLatin1Char(' ') + commandArguments(chmodArgs) + QStringLiteral(" ./") + nameWord;
    // The account the change is made for: the owner of the folder that holds the file, by number.
    return QStringLiteral("set -- `") + toolWord(QStringLiteral("ls")) + QStringLiteral(" -ldn .` && o=$3 && ") +
           fileAsTree(nameWord, shownWord, rootwalk::sparedFindTests("\"$o\"", std::string()), rootwalk::Change::Mode,
                      QStringLiteral("-exec ") + chmodWords + QLatin1Char(' ') + rest + QStringLiteral(" {} +"));
}

QString whileSigning(const QString& action, const QString& token)
{
    // The loop waits for its sleep in the background, so that the end of the action ends it at once (through its
    // trap, which exits quietly where a shell would report a loop killed by the signal).
    const QString loop =
        QStringLiteral("(trap 'kill $kav_z 2>/dev/null; exit 0' TERM; while :; do sleep 2 </dev/null >/dev/null "
                       "2>&1 & kav_z=$!; wait $kav_z; printf 'kav-safeop %s working: 0 entries\\n' ") +
        token + QStringLiteral("; done) & kav_s=$!; ");
    return QStringLiteral("{ ") + loop + action +
           QStringLiteral("; kav_r=$?; kill $kav_s 2>/dev/null; wait $kav_s 2>/dev/null; (exit $kav_r); }");
}

} // namespace permissionstool
