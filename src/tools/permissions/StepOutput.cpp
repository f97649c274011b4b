/*
 * Separates a permission step's own output from the lines the run's wiring adds, on text whose
 * lines end in carriage returns. readStep takes a finished step: the working signs go first, then
 * the closing prompt and the leading echo, and last the status line is picked out; entriesLeftBy
 * turns that report into a count. takeWorkingSigns and shownLoginLines can also work on growing
 * output, where an unfinished line waits for the next call. An empty token switches off the tests
 * for the helper's lines.
 */
#include "tools/permissions/StepOutput.h"

#include "kit/Terminal.h"
#include "tools/permissions/PermissionCommands.h"

#include <QRegularExpression>

#include <algorithm>

namespace permissionstool {

namespace {

QString signStart(const QString& token)
{
    return QStringLiteral("kav-safeop ") + token + QStringLiteral(" working: ");
}

} // namespace

long takeWorkingSigns(QString& output, const QString& token, qsizetype from)
{
    if (token.isEmpty())
        return -1;
    const QString start = signStart(token);
    long last = -1;
    qsizetype at = output.indexOf(start, std::max<qsizetype>(0, from));
    while (at >= 0) {
        const qsizetype end = output.indexOf(QLatin1Char('\r'), at);
        if (end < 0)
            break; // the rest of it comes in the next piece
        // Only a line of its own: the sign begins the output or follows a line end.
        if (at == 0 || output.at(at - 1) == QLatin1Char('\r')) {
            // For the line "kav-safeop ab12 working: 7 entries" the words are "7 entries" and done
            // becomes 7. A line without a number there stays in output.
            const QString words = output.mid(at + start.size(), end - at - start.size());
            bool number = false;
            const long done = words.section(QLatin1Char(' '), 0, 0).toLong(&number);
            if (number && words.endsWith(QLatin1String(" entries"))) {
                last = done;
                // The carriage return goes with the sign. The text behind it moves up to the same
                // position, so a sign that follows directly still counts as starting a line.
                output.remove(at, end + 1 - at);
                at = output.indexOf(start, at);
                continue;
            }
        }
        at = output.indexOf(start, end);
    }
    return last;
}

QString longLinesWords(const QString& token)
{
    return QStringLiteral("kav-safeop ") + token + QStringLiteral(" reads long lines");
}

bool atServePrompt(const QString& output, const QString& token)
{
    const QString prompt = servePrompt(token);
    // The output that is nothing but the prompt is tested first, since the index of the character
    // before it would be -1.
    return !token.isEmpty() && output.endsWith(prompt) &&
           (output.size() == prompt.size() || output.at(output.size() - prompt.size() - 1) == QLatin1Char('\r'));
}

StepReport readStep(const QString& output, const QString& typed, const QString& token)
{
    StepReport report;
    QString text = output;
    takeWorkingSigns(text, token);
    QStringList lines = text.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    // The prompt that ended the step, the helper's or the shell's.
    if (!lines.isEmpty() &&
        ((!token.isEmpty() && lines.last() == servePrompt(token)) || kit::Terminal::endsWithPrompt(lines.last())))
        lines.removeLast();
    // The terminal's echo of the line typed comes first.
    const QString echo = typed.trimmed();
    // Only the end is compared, because a shell prompt can stand before the echo on its line.
    // Every line ends with an empty string, so without the test for an empty echo the first line
    // of real output would be lost.
    if (!lines.isEmpty() && !echo.isEmpty() && lines.first().trimmed().endsWith(echo))
        lines.removeFirst();
    static const QRegularExpression statusLine(
        QStringLiteral("^kav-safeop ([0-9a-f]+) status ([0-9]+): ([0-9]+) entries left as they were$"));
    QString said;
    for (const QString& line : std::as_const(lines)) {
        const QRegularExpressionMatch status = statusLine.match(line);
        if (!token.isEmpty() && status.hasMatch() && status.captured(1) == token) {
            report.status = status.captured(2).toInt();
            report.left = status.captured(3).toLong();
            continue;
        }
        if (!token.isEmpty() && line == longLinesWords(token))
            continue;
        said += line + QLatin1Char('\r');
    }
    report.said = said;
    return report;
}

long entriesLeftBy(const StepReport& report)
{
    // A count of 0 is treated like no count. With left at -1, two failure lines give 2 and none
    // gives 1.
    if (report.left > 0)
        return report.left;
    long lines = 0;
    for (const QString& line : report.said.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        lines += isFailure(line) ? 1 : 0;
    return std::max(1L, lines);
}

QString shownLoginLines(QString& pending, qsizetype& told, const QString& piece, const QStringList& wiring,
                        const QString& frame)
{
    pending += piece;
    const qsizetype end = pending.lastIndexOf(QLatin1Char('\r'));
    QString shown;
    if (end >= 0) {
        const QStringList lines = pending.left(end).split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            const QString trimmed = line.trimmed();
            const bool echo = std::any_of(wiring.begin(), wiring.end(), [&](const QString& typed) {
                return !typed.isEmpty() && trimmed.endsWith(typed);
            });
            if (trimmed.isEmpty() || echo || kit::Terminal::endsWithPrompt(line) ||
                (!frame.isEmpty() && line.contains(frame)))
                continue;
            // The first line may have shown in part already, as a question that waited.
            shown += (i == 0 ? line.mid(told) : line) + QLatin1Char('\r');
        }
        pending.remove(0, end + 1);
        // told counts from the start of pending, so it returns to 0 once the lines it covered are
        // gone. If "Password:" has shown as a waiting question, told is 9, and the carriage return
        // that arrives later adds only itself for that line.
        told = 0;
    }
    const QString question = pending.trimmed();
    if (!kit::Terminal::endsWithPrompt(pending) &&
        (question.endsWith(QLatin1Char(':')) || question.endsWith(QLatin1Char('?'))) && pending.size() > told) {
        shown += pending.mid(told);
        told = pending.size();
    }
    return shown;
}

} // namespace permissionstool
