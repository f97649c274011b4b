// The run's steps: the helper sent to the far side started, the set's lines made into the helper's (or the shell's)
// steps, and these typed one by one, each answer examined before the next is sent.
#include "tools/permissions/PermissionRun.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"
#include "tools/permissions/LoginWords.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/StepOutput.h"

#include <algorithm>
#include <utility>

namespace permissionstool {

using namespace loginwords;

void Conversation::startFarHelper()
{
    m_far.begin(kit::places::systemTool(QStringLiteral("kav-safeop")), m_listFrame, m_address);
    bpshellresult.clear();
    m_sinceTyped.clear();
    m_waitingFor = QStringLiteral("the answer to its first command (") + remoteShellCommand() + QLatin1Char(')');
    awaitFarSide();
    link.writeLine(remoteShellCommand());
}

void Conversation::farHelperPrompt()
{
    const FarHelper::Turn turn = m_far.answer(bpshellresult);
    bpshellresult.clear();
    switch (turn.outcome) {
    case FarHelper::Outcome::Type:
        if (turn.total > 0) {
            link.setProgressMaximum(turn.total);
            link.setProgressValue(turn.sent);
            link.setStatus(QStringLiteral("Sending kav-safeop to %1: %2%")
                               .arg(m_address)
                               .arg(100 * (turn.sent - 1) / turn.total));
        }
        m_sinceTyped.clear();
        m_waitingFor = turn.total > 0 ? QStringLiteral("the far side to take part %1 of %2 of kav-safeop")
                                            .arg(turn.sent)
                                            .arg(turn.total)
                                      : QStringLiteral("the answer to: ") + turn.text.section(QLatin1Char('\n'), 0, 0);
        awaitFarSide();
        if (!link.writeLine(turn.text)) {
            // A batch the terminal did not take whole would leave the far side waiting for lines that never come.
            link.showWheel(false);
            endRun();
            link.alert(QStringLiteral("kav-safeop could not be sent to ") + m_address + QLatin1Char('.'),
                       QStringLiteral("The terminal took no more of it. Nothing was changed."), false);
        }
        return;
    case FarHelper::Outcome::Failed:
        link.showWheel(false);
        endRun();
        link.alert(turn.alert, turn.explanation, false);
        return;
    case FarHelper::Outcome::Ready:
    case FarHelper::Outcome::ShellForm:
        // The shell form is worth a line in every log; the helper in place only in the detailed one.
        if (turn.outcome == FarHelper::Outcome::ShellForm || !link.onlyLogErrors())
            link.appendDetails(turn.log + QLatin1Char('\r'), false);
        link.setProgressValue(0);
        link.setStatus(QStringLiteral("Logged-in as ") + m_user + QLatin1Char('@') + m_address);
        bpsetupmode = true;
        bpSetupArray();
        return;
    }
}

void Conversation::bpSetupArray()
{
    const BPermissionSet* set = link.selectedSet();
    const QList<BPermissionLine> lines = set ? set->bpLine : QList<BPermissionLine>();
    while (bpsetupArrayNumber < lines.size()) {
        const BPermissionLine& line = lines.at(bpsetupArrayNumber);
        if (hasUserMarker(line.path) && !bpexpectinglist) {
            bpexpectinglist = true;
            m_sinceTyped.clear();
            m_waitingFor = QStringLiteral("the listing of ") + listingBase(line.path);
            if (m_remote)
                awaitFarSide();
            link.writeLine(listingCommand(listingBase(line.path), m_listFrame));
            return;
        }
        QStringList skipped;
        // The steps go through the program's helper (this computer's, or the copy sent to the far one), each a line
        // for the one helper that serves the run; where none could be sent, they take the shell form.
        const QString helper = helperWord();
        // The shell form's recursive steps say that they are still working, as the helper does.
        appendLineCommands(bpsharray, line, m_prefix, bpexpectinglist ? bpshellresult : QString(), m_listFrame,
                           &skipped, helper, !helper.isEmpty(), &m_shownSteps,
                           helper.isEmpty() ? m_serveToken : QString());
        // The names the exported script skips get nothing here either, and the log names them.
        for (const QString& name : std::as_const(skipped))
            link.appendDetails(listingBase(line.path) + name + QStringLiteral(": skipped, not a plain folder name\r"),
                               false);
        bpexpectinglist = false;
        ++bpsetupArrayNumber;
        kit::YieldToNextThread();
    }
    bpsetupArrayNumber = 0;
    bpsetupmode = false;
    if (bpsharray.size() <= 1) {
        link.alert(QStringLiteral("No valid folders were found to set permissions."),
                   QStringLiteral("Folders with spaces cannot have owners set."), false);
        endRun();
        return;
    }
    if (const QString helper = helperWord(); !helper.isEmpty()) {
        // One helper for the whole run, through sudo where the set needs it (so sudo asks at most once); "exit" ends
        // it and the shell prompts again.
        bpsharray.insert(1, serveCommand(helper, m_prefix, m_serveToken));
        bpsharray << QStringLiteral("exit");
        m_shownSteps.insert(1, QString());
        m_shownSteps << QString();
        m_serveStart = 1;
        m_serveEnd = int(bpsharray.size()) - 1;
    }
    if (m_remote) {
        bpsharray << QStringLiteral("exit") << QStringLiteral("exit");
        m_shownSteps << QString() << QString();
    }
    m_stepNumbers.clear();
    m_shownCount = 0;
    for (const QString& shown : std::as_const(m_shownSteps))
        m_stepNumbers.append(shown.isEmpty() ? 0 : ++m_shownCount);
    link.setProgressMaximum(int(bpsharray.size()) - 1);
    bpIsSettingPrivs = true;
    bpSetPrivs();
}

QString Conversation::cutStepWords(int entry) const
{
    // Numbered as Details numbers them: among the steps the administrator's set stands for, without the wiring.
    const int number = m_stepNumbers.value(entry);
    if (number <= 0)
        return QString();
    return QStringLiteral("Step %1 of %2 was cut off while it ran, and was left part done: some of what it changes "
                          "may have changed, the rest not (%3). Run the set again to finish it: each step is safe "
                          "to run again.")
        .arg(number)
        .arg(m_shownCount)
        .arg(m_shownSteps.value(entry));
}

int Conversation::stepUnderWay() const
{
    // In the command phase each entry is typed as its number is reached and runs until the next prompt; after a
    // sudo password it runs until the prompt that follows the answer.
    const bool running = bpIsSettingPrivs || (bppasswordentered && (m_loggedIn || !m_remote));
    return running && !cutStepWords(bpsetupArrayNumber).isEmpty() ? bpsetupArrayNumber : 0;
}

void Conversation::endCutStep(int entry, const QString& message)
{
    const QString cut = cutStepWords(entry);
    link.setLoginTimer(false);
    link.showWheel(false);
    endRun();
    link.appendDetails(QLatin1Char('\r') + cut + QLatin1Char('\r'), true);
    link.alert(message, cut, false);
}

bool Conversation::examine(const QString& output, int step)
{
    const QString command = m_shownSteps.value(step);
    StepReport report = readStep(output, step == m_batchFirst ? m_typed : QString(), m_serveToken);
    if (!m_listFrame.isEmpty()) {
        // The listing's own lines (its command's echo, its frame) are the run's, not the administrator's.
        QStringList lines = report.said.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        lines.removeIf([&](const QString& line) { return line.contains(m_listFrame); });
        report.said = lines.isEmpty() ? QString() : lines.join(QLatin1Char('\r')) + QLatin1Char('\r');
    }
    if (report.status == 0 && !isFailure(report.said)) {
        if (!link.onlyLogErrors() && !command.isEmpty()) {
            m_detailsPending += command + QLatin1Char('\r') + report.said;
            if (m_detailsPending.size() >= 32768)
                flushDetails();
        }
        BPerrcount = 0;
        return true;
    }
    flushDetails();
    ++BPerrcount;
    if (!command.isEmpty()) {
        link.appendDetails(command + QLatin1Char('\r'), false);
        m_left.append(LeftStep{m_stepNumbers.value(step), command, entriesLeftBy(report)});
    }
    link.appendDetails(report.said.isEmpty()
                           ? QStringLiteral("Not everything was changed (status %1).\r").arg(report.status)
                           : report.said,
                       true);
    if (BPerrcount < 100)
        return true;
    BPerrcount = 0;
    return false;
}

QString Conversation::leftExplanation() const
{
    if (m_left.isEmpty())
        return QString();
    long total = 0;
    for (const LeftStep& left : m_left)
        total += left.entries;
    QStringList steps;
    for (qsizetype i = 0; i < std::min<qsizetype>(m_left.size(), 3); ++i) {
        const LeftStep& left = m_left.at(i);
        steps.append(QStringLiteral("step %1 of %2 (%3) left %4")
                         .arg(QString::number(left.number), QString::number(m_shownCount), left.command,
                              QString::number(left.entries)));
    }
    if (m_left.size() > 3)
        steps.append(QStringLiteral("%1 more steps left the rest").arg(m_left.size() - 3));
    return QStringLiteral("%1 %2 left as %3: ")
               .arg(total)
               .arg(total == 1 ? QStringLiteral("entry was") : QStringLiteral("entries were"))
               .arg(total == 1 ? QStringLiteral("it was") : QStringLiteral("they were")) +
           steps.join(QStringLiteral("; ")) + QStringLiteral(". See log details.");
}

void Conversation::flushDetails()
{
    if (m_detailsPending.isEmpty())
        return;
    const QString text = std::exchange(m_detailsPending, QString());
    if (link.appendDetails)
        link.appendDetails(text, false);
}

void Conversation::awaitFarSide()
{
    m_heard = false;
    link.setLoginTimer(true);
}

namespace {

const QString& tooManyErrors()
{
    static const QString message = QStringLiteral("Over 100 consecutive errors were encountered. Stopping execution");
    return message;
}

const QString& tooManyErrorsExplanation()
{
    static const QString explanation =
        QStringLiteral("See log details. This user may not have appropriate permissions to set permissions.");
    return explanation;
}

} // namespace

void Conversation::stopAfterTooManyErrors()
{
    stop();
    link.alert(tooManyErrors(), tooManyErrorsExplanation(), true);
}

void Conversation::bpSetPrivs()
{
    const int n = ++bpsetupArrayNumber;
    link.setProgressValue(n);
    const QString echo = n - 1 == m_batchFirst ? m_typed : QString();
    const bool helperGone = m_serving && !atServePrompt(bpshellresult, m_serveToken);
    if (helperGone || (m_serving && n - 1 < m_batchLast)) {
        // The helper ended before the run's last step (sudo refused it, or it was ended), or it answered fewer steps
        // than it was given: what it said is a failure, and no further line goes to it or to the shell, which would
        // take it as a command.
        flushDetails();
        link.appendDetails(readStep(bpshellresult, echo, m_serveToken).said +
                               (helperGone ? QStringLiteral("The helper ended before the run had finished.\r")
                                           : QStringLiteral("The helper answered fewer steps than it was given.\r")),
                           true);
        // A step the helper ended in the middle of is named; one it answered, and those it gave no answer for, are not
        // cut.
        const QString cut = helperGone ? cutStepWords(n - 1) : QString();
        if (!cut.isEmpty())
            link.appendDetails(cut + QLatin1Char('\r'), true);
        stop();
        link.alert(QStringLiteral("The run ended before it had finished."),
                   cut.isEmpty() ? QStringLiteral("See log details.") : cut + QStringLiteral(" See log details."),
                   false);
        return;
    }
    if (m_remote && !m_serving && link.atStartedShell && link.atStartedShell() && !cutStepWords(n - 1).isEmpty()) {
        // This computer's shell prompts in the middle of the steps: the far side hung up, and nothing more may be
        // typed, which this computer's shell would take.
        endCutStep(n - 1, QStringLiteral("The connection to ") + m_address +
                              QStringLiteral(" ended in the middle of a step."));
        link.setStatus(StoppedStatus);
        return;
    }
    try {
        if (n >= bpsharray.size()) {
            // The last command's output is looked at too, so that a failure of the last command is not lost.
            examine(bpshellresult, n - 1);
            link.pollShell();
            const QString left = leftExplanation();
            endRun();
            if (!left.isEmpty())
                link.alert(QStringLiteral("Not everything was changed."), left, false);
            return;
        }
        // The helper's first prompt: whether it reads long lines whole it said before it.
        if (m_serving && n - 1 == m_serveStart)
            m_longLines = bpshellresult.split(QLatin1Char('\r')).contains(longLinesWords(m_serveToken));
        if (!examine(bpshellresult, n - 1)) {
            stopAfterTooManyErrors();
            return;
        }
        typeSteps(n);
    } catch (...) {
        link.pollShell();
        endRun();
    }
}

} // namespace permissionstool
