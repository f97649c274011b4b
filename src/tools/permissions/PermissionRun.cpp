#include "tools/permissions/PermissionRun.h"

#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/Places.h"
#include "kit/Terminal.h"
#include "tools/permissions/LoginWords.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/RunPlace.h"
#include "tools/permissions/StepOutput.h"

#include <QRandomGenerator>

#include <algorithm>

namespace permissionstool {

using namespace loginwords;

namespace {

bool holds(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// Overwrites a secret before letting it go.
void wipe(QString& secret)
{
    secret.fill(QChar(0));
    secret.clear();
}

void replaceFirst(QString& text, const char* from, const char* to)
{
    const qsizetype at = text.indexOf(QLatin1String(from));
    if (at >= 0)
        text.replace(at, qsizetype(qstrlen(from)), QLatin1String(to));
}

} // namespace

const QString Conversation::IdleStatus =
    QStringLiteral("Most permissions require an admin user. Remote Login must be on for other users or computers.");
const QString Conversation::StoppedStatus = QStringLiteral("Login stopped.");

QString readPiece(QString piece)
{
    piece.remove(QString(25, QLatin1Char(' ')) + QString(25, QChar(8)));
    piece.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return piece;
}

bool asksPassword(const QString& lastLine)
{
    const QString line = lastLine.trimmed();
    return line.endsWith(QLatin1Char(':')) && holds(line, "password");
}

bool atPrompt(const QString& text)
{
    return kit::Terminal::endsWithPrompt(text);
}

void Conversation::setAll(const QString& caption)
{
    if (caption.compare(QLatin1String("Stop"), Qt::CaseInsensitive) == 0) {
        // Stopped in the middle of a step: that step is left part done, and the alert says so.
        const int cut = m_running ? stepUnderWay() : 0;
        if (cut > 0) {
            endCutStep(cut, QStringLiteral("The run was stopped in the middle of a step."));
            link.setStatus(StoppedStatus);
        } else {
            stop();
        }
    } else
        start();
}

void Conversation::start()
{
    const BPermissionSet* set = link.selectedSet ? link.selectedSet() : nullptr;
    if (m_running || !set)
        return;
    m_user = link.user();
    m_address = link.address();
    m_listFrame = QStringLiteral("kavrelund-listing-%1")
                      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_serveToken = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_sudoToken = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_serveStart = m_serveEnd = m_aheadFirst = m_aheadLast = 0;
    m_serving = m_longLines = false;
    m_remote = !runsHere(m_user, m_address, thisComputer(link.whoami(), link.myIP()));
    if (m_remote && (unusableLoginWord(m_user) || unusableLoginWord(m_address))) {
        link.alert(QStringLiteral("Unable to log in as ") + m_user + QLatin1Char('@') + m_address + QLatin1Char('.'),
                   QStringLiteral("The user and the computer's address must be given and must not begin with \"-\"."),
                   false);
        return;
    }
    m_prefix = commandPrefix(set->user, m_sudoToken);
    m_running = true;
    m_loggedIn = m_sshSent = m_remoteShellPending = m_retryAsked = m_answered = m_hidingAnswer = m_greeted = false;
    m_lastLine.clear();
    m_sinceTyped.clear();
    m_reply.clear();
    m_loginShown.clear();
    m_loginShownTold = 0;
    m_contacted = false;
    m_shownSteps = QStringList{QString()};
    m_left.clear();

    link.clearDetails();
    link.lockPane();
    if (!m_remote) {
        link.setStatus(QStringLiteral("User is current user on this computer."));
        bpsetupmode = true;
    } else {
        link.showWheel(true);
        awaitFarSide();
        link.setStatus(QStringLiteral("Logging in as ") + m_user + QLatin1Char('@') + m_address);
    }
    // The ssh line waits for the first prompt of this bash, so that every later prompt of it means ssh has ended.
    if (!link.startShell()) {
        link.setLoginTimer(false);
        link.showWheel(false);
        endRun();
        link.alert(QStringLiteral("Unable to start bash."), QString(), false);
    }
}

void Conversation::stop()
{
    link.setLoginTimer(false);
    endRun();
    link.showWheel(false);
    link.setStatus(StoppedStatus);
}

void Conversation::loginTimedOut()
{
    if (!m_running)
        return;
    if (m_answered && m_heard) {
        // The far side has spoken since the time-out was set: a step's output, or the helper's word that the step
        // is still working. Only ten seconds without a word end the run.
        awaitFarSide();
        return;
    }
    if (m_remoteShellPending) {
        link.alert(QStringLiteral("Logged in to ") + m_address +
                       QStringLiteral(", but its shell showed no prompt the run knows after 10 seconds."),
                   QStringLiteral("The run waits for a prompt ending in \"$ \", \"% \" or \"# \". Log in as a user "
                                  "whose shell prompts so, or change the prompt of the login shell."),
                   false);
        link.showWheel(false);
        endRun();
        link.setLoginTimer(false);
        return;
    }
    QString message;
    QString explanation;
    if (m_answered) {
        // The far side answered the run before and has since gone silent.
        message = QStringLiteral("Nothing was heard from ") + m_address + QStringLiteral(" for 10 seconds.");
        explanation = QStringLiteral("The run waited for ") + m_waitingFor +
                      QStringLiteral(". It was ended; the steps before it were carried out.");
        if (const QString cut = cutStepWords(stepUnderWay()); !cut.isEmpty()) {
            explanation += QLatin1Char(' ') + cut;
            link.appendDetails(QLatin1Char('\r') + cut + QLatin1Char('\r'), true);
        }
    } else if (m_loggedIn) {
        message = QStringLiteral("Logged in to ") + m_address +
                  QStringLiteral(", but it did not answer the run's first command within 10 seconds.");
        explanation = QStringLiteral("The run waited for ") + m_waitingFor +
                      QStringLiteral(". Nothing was changed.");
    } else if (m_contacted) {
        message = QStringLiteral("The server ") + m_address + QStringLiteral(" said nothing more for 10 seconds.");
        explanation = QStringLiteral("The run waited for ") + m_waitingFor + QStringLiteral(". Nothing was changed.");
    } else {
        message = QStringLiteral("Unable to contact the server ") + m_address + QStringLiteral(" after 10 seconds.");
        explanation = QStringLiteral("Make sure the remote server's Remote Login is on.");
    }
    link.alert(message, explanation, false);
    link.showWheel(false);
    endRun();
    link.setLoginTimer(false);
}

void Conversation::endRun()
{
    flushDetails();
    wipe(bpruserpassword);
    bppasswordsuccess = false;
    bpsharray = QStringList{QString()};
    bpIsSettingPrivs = false;
    if (link.closeShell)
        link.closeShell();
    bpsetupArrayNumber = 0;
    bpsetupmode = bpexpectinglist = bppasswordentered = false;
    BPerrcount = 0;
    bpshellresult.clear();
    m_loggedIn = m_sshSent = m_remoteShellPending = m_retryAsked = m_answered = m_hidingAnswer = m_greeted = false;
    m_lastLine.clear();
    m_sinceTyped.clear();
    m_reply.clear();
    m_waitingFor.clear();
    m_contacted = false;
    if (link.setLoginTimer)
        link.setLoginTimer(false);
    m_serveStart = m_serveEnd = m_batchFirst = m_batchLast = m_aheadFirst = m_aheadLast = 0;
    m_serving = m_longLines = false;
    m_typed.clear();
    m_aheadLine.clear();
    m_heard = false;
    m_shownSteps.clear();
    m_stepNumbers.clear();
    m_shownCount = 0;
    m_left.clear();
    m_far.reset();
    m_running = false;
    if (link.releasePane)
        link.releasePane();
}

void Conversation::shellOutput(QString piece)
{
    if (!m_running)
        return;
    piece = readPiece(piece);
    if (m_hidingAnswer && !piece.isEmpty()) {
        // The line a password was typed on is nobody's to see, should anything echo it: it is neither logged nor
        // read, up to its line end.
        const qsizetype end = piece.indexOf(QLatin1Char('\r'));
        if (end < 0)
            return;
        piece = piece.mid(end);
        m_hidingAnswer = false;
    }
    // The far side said something: once it has answered the run, a time-out ends the run only when it has said
    // nothing since the time-out was set (a served step that lasts says now and then that it is still working).
    if (m_answered && !piece.isEmpty() && !echoOnly(piece))
        m_heard = true;
    if (m_remote && !m_answered && !m_listFrame.isEmpty() &&
        (bpshellresult + piece).split(QLatin1Char('\r')).contains(m_listFrame)) {
        m_answered = true;
        awaitFarSide();
    }
    // The far side's greeting shows that ssh has logged in, even where the login's rules have not yet taken it.
    if (m_remote && !m_loggedIn && lastLoginLine(saidLines(m_sinceTyped + piece)))
        m_greeted = true;
    const qsizetype lineEnd = piece.lastIndexOf(QLatin1Char('\r'));
    m_lastLine = lineEnd < 0 ? m_lastLine + piece : piece.mid(lineEnd + 1);
    // Only a question that waits at the end of the output gets the password: a "password:" inside other output
    // (an error naming a file, a listing) is output like any other.
    const bool question = passwordPending();
    if (question)
        bpIsSettingPrivs = false;
    else if ((asksPassword(m_lastLine) || asksSudoPassword(m_lastLine, m_sudoToken)) && link.lookAgainSoon)
        link.lookAgainSoon(); // the terminal may hide what is typed only a moment after the question shows

    if (bpIsSettingPrivs) {
        const qsizetype from = bpshellresult.size();
        bpshellresult += piece;
        typeAhead();
        if (takeEndedSteps(from) && stepEnded(piece)) {
            bpSetPrivs();
            bpshellresult.clear();
        }
    } else if (m_far.active()) {
        bpshellresult += piece;
        if (atPrompt(bpshellresult))
            farHelperPrompt();
    } else if (bpsetupmode) {
        bpshellresult += piece;
        if (atPrompt(bpshellresult))
            listingPrompt();
    } else {
        loginPhase(piece, question);
    }
}

void Conversation::listingPrompt()
{
    replaceFirst(bpshellresult, "$ ", "$\r");
    replaceFirst(bpshellresult, "% ", "%\r");
    replaceFirst(bpshellresult, "# ", "#\r");
    bpSetupArray();
    bpshellresult.clear();
}

} // namespace permissionstool
