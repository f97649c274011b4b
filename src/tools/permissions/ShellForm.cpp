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

// The spared entries of a walk below ".", each named in the helper's words after the folder's path, in front of
// action (find's primaries for every other entry); find's status is then 1.
QString walkBelow(const QString& shownWord, const std::vector<rootwalk::FindSpare>& tests, rootwalk::Change change,
                  const QString& action)
{
    // A spared entry is named by the path the step was given, then its path below the folder ("./x" without ".").
    const QString say = kit::shellQuote(
        QStringLiteral("w=$1; shift; for f do printf '%s%s: %s\\n' \"$0\" \"${f#.}\" \"$w\"; done; exit 1"));
    QString expression;
    for (const rootwalk::FindSpare& test : tests) {
        expression += QStringLiteral("\\( ") + QString::fromStdString(test.primaries) + QStringLiteral(" -exec ") +
                      toolWord(QStringLiteral("sh")) + QStringLiteral(" -c ") + say + QLatin1Char(' ') + shownWord +
                      QLatin1Char(' ') +
                      kit::shellQuote(QString::fromStdString(rootwalk::sparedWords(test.why, change))) +
                      QStringLiteral(" {} + \\) -o ");
    }
    // find refuses -execdir where PATH holds a relative folder; the tools are named by their paths anyway.
    return QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin ") + toolWord(QStringLiteral("find")) +
           QStringLiteral(" -P . -mindepth 1 ") + expression + action;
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
    return each + QStringLiteral(" '.' && ") +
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
    return QStringLiteral("set -- `") + toolWord(QStringLiteral("ls")) + QStringLiteral(" -ldn .` && o=$3 && ") + each +
           QStringLiteral(" '.' && ") +
           walkBelow(shownWord, rootwalk::sparedFindTests("\"$o\"", std::string()), rootwalk::Change::Mode,
                     QStringLiteral("! -type l -execdir ") + each + QStringLiteral(" {} +"));
}

} // namespace permissionstool
