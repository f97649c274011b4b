#include "tools/distributor/DistScript.h"

#include "kit/FileName.h"
#include "kit/Places.h"
#include "kit/Shell.h"

#include <QRandomGenerator>

#include <algorithm>

namespace distributortool {

namespace {

bool isPlainWordCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("-_./=,:+").contains(c);
}

QString tool(const char* macName)
{
    return commandWord(kit::places::systemToolNamed(QLatin1String(macName)));
}

} // namespace

QString escapedForDoubleQuotes(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString quotedName(const QString& name)
{
    // A control character stands outside the double quotes as bash's $'\xHH', so that the script text holds none:
    // the run turns every carriage return of the script into a line feed.
    // A byte of the folder's name that is no text (kit::decodeFileName reads it as U+DC80 + byte) goes the same
    // way, so that the script names the folder by its own bytes.
    // A name of printable ASCII with none of the four characters is written as it stands, without a look at each.
    const bool plain = std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('\\') && c != QLatin1Char('"') &&
               c != QLatin1Char('$') && c != QLatin1Char('`');
    });
    if (plain)
        return QLatin1Char('"') + name + QLatin1Char('"');
    QString quoted = QStringLiteral("\"");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (const int byte = kit::rawByteAt(name, i); byte >= 0)
            quoted += QStringLiteral("\"$'\\x%1'\"").arg(byte, 2, 16, QLatin1Char('0'));
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\"$'\\x%1'\"").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            quoted += escapedForDoubleQuotes(QString(c));
    }
    return quoted + QLatin1Char('"');
}

QString commandWord(const QString& text)
{
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlainWordCharacter))
        return text;
    return kit::shellQuote(text);
}

QString optionWords(const QString& options)
{
    QStringList words;
    for (const QString& part : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.append(commandWord(part));
    return words.join(QLatin1Char(' '));
}

QString distributionScript(const ScriptValues& values)
{
    const auto quoted = [](const QString& text) {
        return QLatin1Char('"') + escapedForDoubleQuotes(text) + QLatin1Char('"');
    };
    QString itemName = values.sourceName;
    itemName.replace(QLatin1Char('/'), QLatin1Char(':'));
    const bool removes = values.copydelete == 1 || values.copydelete == 2;
    const bool copies = values.copydelete == 0 || values.copydelete == 1;

    // One helper process serves every folder: it reaches each without following a link, prints its path and every
    // message escaped, so that no name prints a line of its own, and a progress line after each folder. The folder
    // list reaches it on its standard input (printf is bash's own, so no list is too long for it), never on its
    // command line, whose size the system limits. Its exit status is 1 when a step failed somewhere, and 2 or more
    // only when it refused the job, could not start, or did not reach its end.
    QString step = QStringLiteral("printf '%s\\0' \"${folders[@]}\" | ") + tool("kav-safeop") +
                   QStringLiteral(" distribute --parent ") + quoted(values.parentPath) + QStringLiteral(" --sub ") +
                   quoted(values.subfolder) + QStringLiteral(" --item ") + quoted(itemName);
    if (removes)
        step += QStringLiteral(" --remove");
    if (copies)
        step += QStringLiteral(" --copy ") + quoted(values.sourcePath) + QStringLiteral(" --cp ") + tool("/bin/cp");
    // The helper gives the item away itself; the chown named is the one a helper of an earlier version starts, so
    // that a saved script is read by the helper of either.
    if (values.setOwner && copies)
        step += QStringLiteral(" --chown ") + tool("/usr/sbin/chown");
    if (copies) {
        const QString options = optionWords(values.cpoptions);
        for (const QString& word : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            step += QStringLiteral(" --cp-option ") + word;
    }
    step += QStringLiteral(" --folders-from-input --");

    const QStringList lines = {
        QStringLiteral("#! /bin/bash"),
        QString(),
        QStringLiteral("echo PID $$ executing as user $UID"),
        QStringLiteral("folders=(") + values.folders.join(QLatin1Char(' ')) + QLatin1Char(')'),
        step,
        QStringLiteral("status=$?"),
        QStringLiteral("[ $status -eq 0 ] && echo \"") + endLine(values.endToken) + QLatin1Char('"'),
        QStringLiteral("[ $status -eq 1 ] && echo \"") + failedLine(values.endToken) + QLatin1Char('"'),
        QString(),
        QStringLiteral("exit $status"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// The message that refuses a job whose option word (an option named long, or letter, short) sends each copy to a
// target of its own or follows a user's link; empty when it does neither.
QString refusalOf(const QString& word, const QString& longName, QChar letter)
{
    // -t and -T name a target of their own, which the staging of each copy cannot honour, and
    // --keep-directory-symlink would follow a user's link to a folder, so the job is refused before any folder is
    // touched.
    const QString elsewhere = QStringLiteral(" cannot be used: each copy goes into the folder the distribution names. "
                                             "Nothing was changed.");
    if (letter == QLatin1Char('t') || letter == QLatin1Char('T'))
        return QStringLiteral("The copy option -") + letter + elsewhere;
    if (longName.isEmpty())
        return QString();
    const bool target = QStringLiteral("target-directory").startsWith(longName);
    const bool noTarget = longName.size() >= 4 && QStringLiteral("no-target-directory").startsWith(longName);
    if (target || noTarget)
        return QStringLiteral("The copy option ") + word + elsewhere;
    if (QStringLiteral("keep-directory-symlink").startsWith(longName))
        return QStringLiteral("The copy option ") + word +
               QStringLiteral(" cannot be used: root follows no link in a user's folder. Nothing was changed.");
    return QString();
}

bool links(const QString& longName, QChar letter)
{
    return letter == QLatin1Char('l') || (!longName.isEmpty() && QStringLiteral("link").startsWith(longName));
}

} // namespace

CopyOptionReading readCopyOptions(const QString& options)
{
    static const QStringList valuedLong{QStringLiteral("target-directory"), QStringLiteral("suffix"),
                                        QStringLiteral("sparse"), QStringLiteral("no-preserve")};
    CopyOptionReading read;
    // Each option in turn: the first that refuses the job, and the first that links.
    const auto note = [&read](const QString& word, const QString& longName, QChar letter) {
        if (read.refusal.isEmpty())
            read.refusal = refusalOf(word, longName, letter);
        if (read.linking.isEmpty() && links(longName, letter))
            read.linking = word;
    };
    const QStringList words = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (word == QLatin1String("--"))
            break;
        if (word.startsWith(QLatin1String("--"))) {
            const QString name = word.mid(2).section(QLatin1Char('='), 0, 0);
            note(word, name, QChar());
            if (!word.contains(QLatin1Char('=')) && name.size() >= 2 &&
                std::any_of(valuedLong.begin(), valuedLong.end(), [&](const QString& o) { return o.startsWith(name); }))
                ++i;
        } else if (word.size() > 1 && word.startsWith(QLatin1Char('-'))) {
            for (qsizetype c = 1; c < word.size(); ++c) {
                const QChar letter = word.at(c);
                note(word, QString(), letter);
                if (letter == QLatin1Char('S') || letter == QLatin1Char('t')) {
                    if (c + 1 == word.size())
                        ++i;
                    break;
                }
            }
        }
    }
    return read;
}

QString copyOptionRefusal(const QString& options)
{
    return readCopyOptions(options).refusal;
}

QString linkingOption(const QString& options)
{
    return readCopyOptions(options).linking;
}

namespace {

QString linkOwnerRefusalOf(const CopyOptionReading& read, bool setOwner)
{
    if (!setOwner || read.linking.isEmpty())
        return QString();
    return QStringLiteral("The copy option ") + read.linking +
           QStringLiteral(" cannot be used together with \"Set owner to destination user folder name\": with it every "
                          "user's copy is the source's own file, which would be taken from its owner and given to "
                          "each user in turn. Nothing was changed.");
}

} // namespace

QString linkOwnerRefusal(const QString& options, bool setOwner)
{
    return linkOwnerRefusalOf(readCopyOptions(options), setOwner);
}

QString jobRefusal(const QString& options, bool setOwner)
{
    const CopyOptionReading read = readCopyOptions(options);
    return read.refusal.isEmpty() ? linkOwnerRefusalOf(read, setOwner) : read.refusal;
}

QString endLine(const QString& token)
{
    return token.isEmpty() ? QStringLiteral("---Finished---") : QStringLiteral("---Finished--- ") + token;
}

QString failedLine(const QString& token)
{
    return token.isEmpty() ? QStringLiteral("---Failed---") : QStringLiteral("---Failed--- ") + token;
}

QString newEndToken()
{
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1%2").arg(high, 16, 16, QLatin1Char('0')).arg(low, 16, 16, QLatin1Char('0'));
}

} // namespace distributortool
