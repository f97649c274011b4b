#include "tools/distributor/DistScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include <algorithm>

namespace Distributor {

namespace {

bool isPlainWordCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("-_./=,:+").contains(c);
}

QString tool(const char* macName)
{
    return commandWord(kit::Places::systemToolNamed(QLatin1String(macName)));
}

// The checks of a folder before root touches it; the function the loop calls.
const char* const LinkCheck = "# Succeeds when no part of the path $2 below the folder $1 is a symbolic link and, with a third\n"
                              "# argument, when the folder it names holds no link either.\n"
                              "nolinks() {\n"
                              "local path=$1 rest=$2 part\n"
                              "while [ -n \"$rest\" ]; do\n"
                              "part=${rest%%/*}\n"
                              "if [ \"$part\" = \"$rest\" ]; then rest=; else rest=${rest#*/}; fi\n"
                              "[ -n \"$part\" ] || continue\n"
                              "path=$path/$part\n"
                              "[ -L \"$path\" ] && return 1\n"
                              "done\n"
                              "[ -z \"$3\" ] || [ ! -d \"$path\" ] || [ -z \"$(@find@ \"$path\" -type l -print -quit)\" ]\n"
                              "}\n";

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
    return QLatin1Char('"') + escapedForDoubleQuotes(name) + QLatin1Char('"');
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
    const QString d = escapedForDoubleQuotes(values.parentPath);
    const QString p = escapedForDoubleQuotes(values.sourcePath);
    QString itemName = values.sourceName;
    itemName.replace(QLatin1Char('/'), QLatin1Char(':'));
    const QString s = escapedForDoubleQuotes(values.subfolder);
    // The item lies inside the sub-path, also when the sub-path was typed without its last "/".
    const QString sn = s + (s.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                       escapedForDoubleQuotes(itemName);
    const QString folder = QStringLiteral("${folders[$index]}");
    const QString inFolder = QLatin1Char('"') + d + QLatin1Char('/') + folder;
    const bool removes = values.copydelete == 1 || values.copydelete == 2;
    const bool copies = values.copydelete == 0 || values.copydelete == 1;

    QStringList lines = {
        QStringLiteral("#! /bin/bash"),
        QString(),
        QString::fromLatin1(LinkCheck).replace(QStringLiteral("@find@"), tool("find")).chopped(1),
        QStringLiteral("echo PID $$ executing as user $UID"),
        QStringLiteral("folders=(") + values.folders.join(QLatin1Char(' ')) + QLatin1Char(')'),
        QStringLiteral("elements=${#folders[@]}"),
        QStringLiteral("index=0"),
        QStringLiteral("while [ \"$index\" -lt \"$elements\" ]"),
        QStringLiteral("do"),
        QStringLiteral("echo ") + inFolder + s + QLatin1Char('"'),
        QStringLiteral("if nolinks \"") + d + QStringLiteral("\" \"") + folder + sn + QLatin1Char('"') +
            (values.copydelete == 0 ? QStringLiteral(" inside") : QString()) + QStringLiteral("; then"),
    };
    if (removes)
        lines.append(tool("/bin/rm") + QStringLiteral(" -R ") + inFolder + sn + QLatin1Char('"'));
    if (copies)
        lines.append(tool("/bin/cp") + QLatin1Char(' ') + optionWords(values.cpoptions) + QStringLiteral(" \"") + p +
                     QStringLiteral("\" ") + inFolder + s + QLatin1Char('"'));
    if (values.setOwner)
        lines.append(tool("/usr/sbin/chown") + QStringLiteral(" -R -h -- \"") + folder + QStringLiteral("\" ") +
                     inFolder + sn + QLatin1Char('"'));
    lines += {
        QStringLiteral("else"),
        QStringLiteral("echo \"Skipped: a symbolic link in the path\""),
        QStringLiteral("fi"),
        QStringLiteral("let index+=1"),
        QStringLiteral("echo pp$index"),
        QStringLiteral("done"),
        QString(),
        QStringLiteral("echo \"---Finished---\""),
        QString(),
        QStringLiteral("exit 0"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace Distributor
