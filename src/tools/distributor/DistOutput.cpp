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

void DistOutput::handle(const QString& text, bool startLineRule)
{
    m_startLine = m_startLine || startLineRule;
    m_pending += text;
    qsizetype from = 0;
    for (qsizetype end = m_pending.indexOf(QLatin1Char('\n')); end >= 0;
         end = m_pending.indexOf(QLatin1Char('\n'), from)) {
        line(m_pending.mid(from, end - from));
        from = end + 1;
    }
    m_pending.remove(0, from);
}

void DistOutput::finish()
{
    if (!m_pending.isEmpty())
        line(std::exchange(m_pending, QString()));
}

void DistOutput::line(const QString& piece)
{
    // The terminal ends lines with a carriage return before the line feed.
    if (piece == endLine(m_endToken) || piece == endLine(m_endToken) + QLatin1Char('\r')) {
        m_finished = true;
    } else if (piece == failedLine(m_endToken) || piece == failedLine(m_endToken) + QLatin1Char('\r')) {
        m_finished = true;
        m_failed = true;
    } else if (piece.startsWith(QLatin1String("pp"), Qt::CaseInsensitive)) {
        // The number at the start of the third field when the line is split at "p".
        const double count = kit::Val(kit::NthField(piece, QStringLiteral("p"), 3));
        m_progress = int(qBound(double(INT_MIN), count, double(INT_MAX)));
    } else if (m_keepShellWords && piece.startsWith(QLatin1String("bash: "), Qt::CaseInsensitive)) {
        m_log += piece + QLatin1Char('\n');
    } else if (piece.isEmpty() || piece.compare(EndMarker, Qt::CaseInsensitive) == 0 ||
               piece.compare(FailedMarker, Qt::CaseInsensitive) == 0 ||
               piece.startsWith(QLatin1String("bash"), Qt::CaseInsensitive)) {
        // not kept
    } else if (m_startLine && piece.contains(QLatin1String("executing as user"), Qt::CaseInsensitive)) {
        m_startLine = false;
    } else {
        m_log += piece + QLatin1Char('\n');
    }
    kit::YieldToNextThread();
}

QString cutFolders(const QStringList& folders, int done)
{
    const qsizetype total = folders.size();
    if (done < 0 || done >= total)
        return QString();
    const auto name = [&](qsizetype i) { return QString(folders.at(i)).remove(QLatin1Char('\r')); };
    const auto span = [&](qsizetype from, qsizetype to) {
        return from == to ? name(from)
                          : name(from) + QStringLiteral(" to ") + name(to) +
                                QStringLiteral(" (%1 folders)").arg(to - from + 1);
    };
    const QString served = done == 0 ? QStringLiteral("no folder was served whole")
                                     : QStringLiteral("served: ") + span(0, done - 1);
    return QStringLiteral("\rThe run was cut off after %1 of %2 folders: ").arg(done).arg(total) + served +
           QStringLiteral("; not served, or not whole: ") + span(done, total - 1) +
           QStringLiteral(". Running the job again serves its folders again, these among them.");
}

} // namespace distributortool
