// The served helper's lines of steps: a batch typed on one line, each step's end found in what the helper says back,
// the signs of a step still working, and the next batch typed before the last is read where it cannot change it.
#include "tools/permissions/PermissionRun.h"

#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/StepOutput.h"

#include <algorithm>

namespace permissionstool {

bool Conversation::echoOnly(const QString& piece) const
{
    // Only the first step of a batch has the echo of the line in front of it.
    if (!bpIsSettingPrivs || bpsetupArrayNumber != m_batchFirst)
        return false;
    const QString typed = m_typed.trimmed();
    // Beyond the line's length and its line end, it is more than the echo.
    if (bpshellresult.size() + piece.size() > typed.size() + 4)
        return false;
    QString said = bpshellresult + piece;
    said.remove(QLatin1Char('\r'));
    said = said.trimmed();
    return typed.startsWith(said);
}

void Conversation::takeSigns(QString& output, qsizetype from)
{
    // The served helper's signs, or the shell form's, which it says with the same token.
    if (!m_serving && !helperWord().isEmpty())
        return;
    // A sign may have begun in the piece before.
    const long done = takeWorkingSigns(output, m_serveToken, from - 100);
    if (done < 0)
        return;
    // The step lasts: the steps done before it show now, not only once it and the ones after it fill a batch.
    flushDetails();
    // The shell form knows no count of entries done.
    const int number = m_stepNumbers.value(bpsetupArrayNumber);
    link.setStatus(done > 0 ? QStringLiteral("Step %1 of %2: %3 entries done").arg(number).arg(m_shownCount).arg(done)
                            : QStringLiteral("Step %1 of %2 is still working").arg(number).arg(m_shownCount));
}

QString Conversation::helperWord() const
{
    // On this computer the program's helper lies beside it; over ssh it is the copy sent for the run, if any.
    return m_remote ? m_far.helperWord() : toolWord(QStringLiteral("kav-safeop"));
}

bool Conversation::stepEnded(const QString& piece)
{
    if (!m_serving)
        return atPrompt(bpshellresult);
    if (atServePrompt(bpshellresult, m_serveToken))
        return true;
    if (!atPrompt(bpshellresult))
        return false;
    // The shell's prompt while the helper serves: the helper has ended. Output of a step that merely looks like a
    // prompt where a piece was cut is followed by more at once, so only a prompt that stays counts.
    if (!piece.isEmpty()) {
        if (link.lookAgainSoon)
            link.lookAgainSoon();
        return false;
    }
    return true;
}

namespace {

// The longest line typed to the helper: a terminal gathers at most 4,095 characters a line. A helper that has said
// it reads long lines takes a batch on several, each but the last continued by a backslash (then a batch is bounded
// by its steps alone).
constexpr qsizetype LongestLine = 4000;
constexpr qsizetype LongestWholeLine = 1 << 20;

} // namespace

bool Conversation::takeEndedSteps(qsizetype from)
{
    const QString frame = QStringLiteral("kav-safeop ") + m_serveToken + QStringLiteral(" end of step");
    qsizetype at = m_serving && bpsetupArrayNumber < m_batchLast
                       ? bpshellresult.indexOf(frame, std::max<qsizetype>(0, from - frame.size() - 1))
                       : -1;
    while (at >= 0 && bpsetupArrayNumber < m_batchLast) {
        const qsizetype end = at + frame.size();
        if (end >= bpshellresult.size())
            break; // its line end comes in the next piece
        // Only a line of its own: the helper escapes every line end in a name, and no name holds the token.
        if ((at == 0 || bpshellresult.at(at - 1) == QLatin1Char('\r')) && bpshellresult.at(end) == QLatin1Char('\r')) {
            // The signs before the line are the ending step's.
            QString output = bpshellresult.left(at);
            takeSigns(output, from);
            bpshellresult.remove(0, end + 1);
            if (!stepDone(output))
                return false;
            from = 0; // what is left is the next step's
            at = bpshellresult.indexOf(frame);
            continue;
        }
        at = bpshellresult.indexOf(frame, at + 1);
    }
    // The signs that follow, of the step now working.
    takeSigns(bpshellresult, from);
    return true;
}

bool Conversation::stepDone(const QString& output)
{
    const int n = ++bpsetupArrayNumber;
    link.setProgressValue(n);
    // The step's output read as one the helper's prompt ended, so that nothing of its own is taken for the prompt.
    if (!examine(output + servePrompt(m_serveToken), n - 1)) {
        stopAfterTooManyErrors();
        return false;
    }
    m_waitingFor =
        QStringLiteral("the end of step %1 of %2 (%3)").arg(n).arg(bpsharray.size() - 1).arg(m_shownSteps.value(n));
    return true;
}

QString Conversation::batchLine(int n, int failuresLeft, int* last) const
{
    QString line = bpsharray.at(n);
    *last = n;
    if (!m_serving || n <= m_serveStart)
        return line;
    // A batch is no longer than the failures the run may still meet before it stops, so that the helper is never
    // given a step after the 100th failure in a row.
    // A step holding a ";" of its own (a quoted name's, or a set's options'), or shell text the helper refuses a
    // line of steps for, goes alone, as it always did.
    // A line of a terminal is broken only between two steps, after the next one's token, so that each line begins
    // outside quotes: a shell that read what the helper left, had it ended in the middle, would run no word of it.
    const QString then = QStringLiteral(" ; --token ") + m_serveToken + QLatin1Char(' ');
    qsizetype bytes = line.toUtf8().size();
    qsizetype onLine = bytes; // of the terminal's line now typed
    const bool alone = typedAlone(line);
    while (!alone && *last + 1 < m_serveEnd && *last + 1 - n < failuresLeft) {
        const QString& next = bpsharray.at(*last + 1);
        const qsizetype more = then.size() + next.toUtf8().size();
        if (typedAlone(next) || bytes + more > (m_longLines ? LongestWholeLine : LongestLine))
            break;
        if (onLine + more > LongestLine) {
            line += then + QStringLiteral("\\\n") + next;
            onLine = next.toUtf8().size();
            bytes += 2;
        } else {
            line += then + next;
            onLine += more;
        }
        bytes += more;
        ++*last;
    }
    return line;
}

void Conversation::typeAhead()
{
    const int next = m_batchLast + 1;
    // A step of shell text goes alone and is typed only at the helper's prompt: should the helper end meanwhile, the
    // shell would read a line typed ahead, and of plain words it runs nothing ("--root" is no command).
    if (!m_serving || m_aheadFirst > 0 || m_batchFirst <= m_serveStart || next >= m_serveEnd ||
        typedAlone(bpsharray.at(next)) || !atServePrompt(bpshellresult, m_serveToken))
        return;
    // Every step of the batch not read yet has answered, each but the last by its line, and none says that it
    // failed: read, they leave no failure in a row, and the run types the batch after them, the one typed now.
    const QString frame = QStringLiteral("kav-safeop ") + m_serveToken + QStringLiteral(" end of step");
    if (bpshellresult.split(QLatin1Char('\r')).count(frame) != m_batchLast - bpsetupArrayNumber ||
        bpshellresult.contains(QStringLiteral("kav-safeop ") + m_serveToken + QStringLiteral(" status ")) ||
        isFailure(bpshellresult))
        return;
    m_aheadLine = batchLine(next, 100, &m_aheadLast);
    m_aheadFirst = next;
    if (m_remote)
        awaitFarSide();
    link.writeLine(m_aheadLine);
}

void Conversation::typeSteps(int n)
{
    // The helper reads the lines from its start to its "exit"; the shell the rest.
    if (n == m_serveStart)
        m_serving = true;
    else if (n == m_serveEnd)
        m_serving = false;
    // The batch typed already, while the one before it was read, is the one the run types now.
    const bool typed = n == m_aheadFirst;
    int last = n;
    const QString line = typed ? m_aheadLine : batchLine(n, 100 - BPerrcount, &last);
    if (typed)
        last = m_aheadLast;
    m_aheadFirst = m_aheadLast = 0;
    m_aheadLine.clear();
    m_typed = line;
    m_batchFirst = n;
    m_batchLast = last;
    m_sinceTyped.clear();
    const QString shown = m_shownSteps.value(n);
    m_waitingFor = QStringLiteral("the end of step %1 of %2 (%3)")
                       .arg(n)
                       .arg(bpsharray.size() - 1)
                       .arg(!shown.isEmpty()    ? shown
                            : n == m_serveStart ? QStringLiteral("the start of kav-safeop")
                                                : line);
    if (typed)
        return;
    if (m_remote)
        awaitFarSide();
    link.writeLine(line);
}

} // namespace permissionstool
