/*
 * Turns the terminal text of a run into a folder count and a log. handle() gathers text until a
 * line feed completes a line, line() sorts each line by tests whose order matters, and finish()
 * passes on a rest without a line feed. The log and the count are the caller's variables, held by
 * reference, so both must outlive the object. cutFolders() stands apart and words the log's
 * closing sentence from the folder list and the count reached.
 */
#include "tools/distributor/DistOutput.h"

#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "tools/distributor/DistScript.h"

#include <climits>
#include <utility>

namespace distributortool {

namespace {

const QLatin1String EndMarker("---Finished---");
const QLatin1String FailedMarker("---Failed---");

} // namespace

DistOutput::DistOutput(QString& log, int& progress) : m_log(log), m_progress(progress)
{
    // Fills the comparison lines before any text comes; left empty, they would equal an empty
    // line, which would then end the run.
    setEndToken(QString());
}

void DistOutput::setEndToken(const QString& token)
{
    m_endToken = token;
    m_endLine = endLine(token);
    m_endLineCr = m_endLine + QLatin1Char('\r');
    m_failedLine = failedLine(token);
    m_failedLineCr = m_failedLine + QLatin1Char('\r');
}

void DistOutput::handle(const QString& text, bool startLineRule)
{
    // A later call with false does not withdraw the rule, since the first line may still be
    // incomplete; line() ends it.
    m_startLine = m_startLine || startLineRule;
    m_pending += text;
    // The view looks into m_pending, so that must not change until the loop is done. From
    // "pp3\npp" the line "pp3" is taken, from becomes 4, and "pp" waits for the next read.
    const QStringView pending(m_pending);
    qsizetype from = 0;
    for (qsizetype end = pending.indexOf(QLatin1Char('\n')); end >= 0; end = pending.indexOf(QLatin1Char('\n'), from)) {
        line(pending.sliced(from, end - from));
        from = end + 1;
    }
    m_pending.remove(0, from);
}

void DistOutput::finish()
{
    if (!m_pending.isEmpty())
        line(std::exchange(m_pending, QString()));
}

namespace {

// The count of the usual progress line, "pp" in small letters and up to nine digits (and the terminal's carriage return), read
// without splitting the line; -1 for any other line.
int plainProgress(QStringView piece)
{
    const qsizetype end = piece.endsWith(QLatin1Char('\r')) ? piece.size() - 1 : piece.size();
    // Nine digits at most, so the largest count, 999999999, fits an int.
    if (end <= 2 || end > 11 || !piece.startsWith(QLatin1String("pp")))
        return -1;
    int count = 0;
    for (qsizetype i = 2; i < end; ++i) {
        const char16_t c = piece.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        count = count * 10 + (c - u'0');
    }
    return count;
}

} // namespace

void DistOutput::line(QStringView piece)
{
    // The terminal ends lines with a carriage return before the line feed.
    if (piece == m_endLine || piece == m_endLineCr) {
        m_finished = true;
    } else if (piece == m_failedLine || piece == m_failedLineCr) {
        m_finished = true;
        m_failed = true;
    } else if (piece.startsWith(QLatin1String("pp"), Qt::CaseInsensitive)) {
        // The number at the start of the third field when the line is split at "p".
        if (const int count = plainProgress(piece); count >= 0) {
            m_progress = count;
        } else {
            const double read = kit::Val(kit::NthField(piece.toString(), QStringLiteral("p"), 3));
            // Bounded while still a double, because converting a value outside int's range is
            // undefined.
            m_progress = int(qBound(double(INT_MIN), read, double(INT_MAX)));
        }
    } else if (m_keepShellWords && piece.startsWith(QLatin1String("bash: "), Qt::CaseInsensitive)) {
        // Has to be tested before the branch below, which drops lines beginning with "bash".
        m_log += piece;
        m_log += QLatin1Char('\n');
    } else if (piece.isEmpty() || piece.compare(EndMarker, Qt::CaseInsensitive) == 0 ||
               piece.compare(FailedMarker, Qt::CaseInsensitive) == 0 ||
               piece.startsWith(QLatin1String("bash"), Qt::CaseInsensitive)) {
        // not kept
    } else if (m_startLine && piece.contains(QLatin1String("executing as user"), Qt::CaseInsensitive)) {
        m_startLine = false;
    } else {
        m_log += piece;
        m_log += QLatin1Char('\n');
    }
    kit::YieldToNextThread();
}

QString cutFolders(const QStringList& folders, int done)
{
    const qsizetype total = folders.size();
    // An empty list ends here too, so the second span below always names at least one folder.
    if (done < 0 || done >= total)
        return QString();
    const auto name = [&](qsizetype i) { return QString(folders.at(i)).remove(QLatin1Char('\r')); };
    const auto span = [&](qsizetype from, qsizetype to) {
        return from == to ? name(from)
                          : name(from) + QStringLiteral(" to ") + name(to) +
                                QStringLiteral(" (%1 folders)").arg(to - from + 1);
    };
    // With five folders and done 2, the first two are named as served and the third to fifth as
    // not served.
    const QString served = done == 0 ? QStringLiteral("no folder was served whole")
                                     : QStringLiteral("served: ") + span(0, done - 1);
    // The numbers are put in before the paths are joined on, so a "%1" in a folder's name stays as
    // it is.
    return QStringLiteral("\rThe run was cut off after %1 of %2 folders: ").arg(done).arg(total) + served +
           QStringLiteral("; not served, or not whole: ") + span(done, total - 1) +
           QStringLiteral(". Running the job again serves its folders again, these among them.");
}

} // namespace distributortool
