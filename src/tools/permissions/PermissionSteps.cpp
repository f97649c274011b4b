// The run's steps: the helper sent to the far side started, the set's lines made into the helper's (or the shell's)
// steps, and these typed one by one, each answer examined before the next is sent.
#include "tools/permissions/PermissionRun.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"
#include "tools/permissions/LoginWords.h"
#include "tools/permissions/PermissionCommands.h"

namespace permissionstool {

using namespace loginwords;

void Conversation::startFarHelper()
{
    m_far.begin(kit::places::systemTool(QStringLiteral("kav-safeop")), m_listFrame, m_address);
    bpshellresult.clear();
    m_sinceTyped.clear();
    m_waitingFor = QStringLiteral("the answer to its first command (") + remoteShellCommand() + QLatin1Char(')');
    link.setLoginTimer(true);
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
        if (!m_answered)
            link.setLoginTimer(true);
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
            if (m_remote && !m_answered)
                link.setLoginTimer(true);
            link.writeLine(listingCommand(listingBase(line.path), m_listFrame));
            return;
        }
        QStringList skipped;
        // The steps go through the program's helper (this computer's, or the copy sent to the far one), each a line
        // for the one helper that serves the run; where none could be sent, they take the shell form.
        const QString helper = helperWord();
        appendLineCommands(bpsharray, line, m_prefix, bpexpectinglist ? bpshellresult : QString(), m_listFrame,
                           &skipped, helper, !helper.isEmpty());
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
        m_serveStart = 1;
        m_serveEnd = int(bpsharray.size()) - 1;
    }
    if (m_remote)
        bpsharray << QStringLiteral("exit") << QStringLiteral("exit");
    link.setProgressMaximum(int(bpsharray.size()) - 1);
    bpIsSettingPrivs = true;
    bpSetPrivs();
}

QString Conversation::cutStepWords(int entry) const
{
    const auto isStep = [this](int i) {
        return i >= 1 && i < bpsharray.size() && bpsharray.at(i) != QLatin1String("exit") &&
               !(m_serveStart > 0 && i == m_serveStart);
    };
    if (!isStep(entry))
        return QString();
    int number = 0;
    int total = 0;
    for (int i = 1; i < bpsharray.size(); ++i) {
        if (isStep(i)) {
            ++total;
            number += i <= entry ? 1 : 0;
        }
    }
    return QStringLiteral("Step %1 of %2 was cut off while it ran, and was left part done: some of what it changes "
                          "may have changed, the rest not (%3). Run the set again to finish it: each step is safe "
                          "to run again.")
        .arg(number)
        .arg(total)
        .arg(bpsharray.at(entry));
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

bool Conversation::examine(const QString& output, const QString& next)
{
    if (!isFailure(output)) {
        if (!link.onlyLogErrors())
            link.appendDetails(output + next, false);
        BPerrcount = 0;
        return true;
    }
    ++BPerrcount;
    link.appendDetails(output, true);
    if (BPerrcount < 100) {
        if (!link.onlyLogErrors())
            link.appendDetails(next, false);
        return true;
    }
    BPerrcount = 0;
    return false;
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
    if (bpshellresult.endsWith(servePrompt(m_serveToken)))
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

void Conversation::bpSetPrivs()
{
    const int n = ++bpsetupArrayNumber;
    link.setProgressValue(n);
    if (m_serving && !bpshellresult.endsWith(servePrompt(m_serveToken))) {
        // The helper ended before the run's last step (sudo refused it, or it was ended): what it said is a
        // failure, and no further line goes to the shell, which would take it as a command.
        link.appendDetails(bpshellresult + QStringLiteral("\rThe helper ended before the run had finished.\r"), true);
        const QString cut = cutStepWords(n - 1);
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
            examine(bpshellresult, QString());
            link.pollShell();
            endRun();
            return;
        }
        const QString entry = bpsharray.at(n);
        if (!examine(bpshellresult, entry + QLatin1Char('\r'))) {
            stop();
            link.alert(QStringLiteral("Over 100 consecutive errors were encountered. Stopping execution"),
                       QStringLiteral("See log details. This user may not have appropriate permissions to set "
                                      "permissions."),
                       true);
            return;
        }
        // The helper reads the lines from its start to its "exit"; the shell the rest.
        if (n == m_serveStart)
            m_serving = true;
        else if (n == m_serveEnd)
            m_serving = false;
        m_sinceTyped.clear();
        m_waitingFor = QStringLiteral("the end of step %1 of %2 (%3)").arg(n).arg(bpsharray.size() - 1).arg(entry);
        if (m_remote && !m_answered)
            link.setLoginTimer(true);
        link.writeLine(entry);
    } catch (...) {
        link.pollShell();
        endRun();
    }
}


} // namespace permissionstool
