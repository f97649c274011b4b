// The run's login: ssh's and sudo's questions answered with the password, a new host key confirmed, the far side's
// refusals turned into alerts, and the far shell's prompt awaited before the helper is started.
#include "tools/permissions/PermissionRun.h"

#include "kit/Terminal.h"
#include "tools/permissions/LoginWords.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/StepOutput.h"

namespace permissionstool {

using namespace loginwords;

namespace {

bool mentions(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// What ssh said when it ended before a login: its lines without the echoed command and the shell's prompt.
QString sshWords(const QString& reply)
{
    QStringList lines = reply.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    if (!lines.isEmpty() && atPrompt(lines.last()))
        lines.removeLast();
    return lines.join(QLatin1Char(' ')).simplified();
}

} // namespace

bool Conversation::passwordPending() const
{
    // Before the login, only ssh's own question: ssh (not the run's shell) reads a line that the terminal hides.
    if (m_remote && !m_loggedIn)
        return !m_greeted && asksPassword(m_lastLine) && link.awaitsHiddenLine() && !link.atStartedShell();
    // Afterwards only sudo's, in the words this run chose for it: no message of the day, banner or output of a step
    // can take their shape. Over ssh this terminal cannot see the far side hide the typing; sudo hides it before it
    // asks.
    return asksSudoPassword(m_lastLine, m_sudoToken) && (link.awaitsHiddenLine() || remoteSession());
}

void Conversation::loginPhase(const QString& piece, bool question)
{
    if (const QString shown = loginShown(piece); !shown.isEmpty() && !link.onlyLogErrors()) {
        flushDetails();
        link.appendDetails(shown, false);
    }
    // After a password, everything up to the next prompt belongs to the answer (a failing command's output too).
    bpshellresult = bppasswordentered ? bpshellresult + piece : piece;
    if (m_sshSent && !m_loggedIn)
        m_reply += piece;
    const QString text = bpshellresult;
    // The rules below read the lines said since the run last typed, never older ones, and only in the shapes their
    // writers give them.
    m_sinceTyped += piece;
    const QStringList said = saidLines(m_sinceTyped);

    if (question) {
        passwordRule();
    } else if (mentions(piece, "yes/no") && mentions(m_lastLine, "yes/no") &&
               m_lastLine.trimmed().endsWith(QLatin1Char('?'))) {
        hostKeyRule(piece);
    } else if (m_remote && !m_loggedIn && bppasswordentered && lastLoginLine(said)) {
        bppasswordsuccess = true;
        loggedIn();
    } else if (sudoRetryLine(said)) {
        // sudo's rejection of a password: its next question follows, maybe in a piece of its own.
        m_retryAsked = true;
    } else if (m_loggedIn) {
        // Logged in: what the far side says now (a message of the day, a command's output) is no word of ssh's, and
        // only sudo's refusal ends the run.
        if (notSudoerLine(said))
            endWithAlert(QStringLiteral("User is not an admin. Permission denied"), QString(), text);
        else if (atPrompt(text))
            atLoginPrompt();
    } else if (denialLine(said, QStringLiteral("gssapi,publickey,"))) {
        link.alert(text, QString(), false);
        link.setLoginTimer(false);
        link.showWheel(false);
        endRun();
    } else if (hostKeyWarning(said)) {
        endWithAlert(QStringLiteral("Warning generated."),
                     QStringLiteral("You may need to remove the entry in your known_hosts file. Please see details "
                                    "below."),
                     text);
    } else if (retryLine(said) && !denialLine(said)) {
        // ssh's rejection of a password: its next question follows, maybe in a piece of its own.
        m_retryAsked = true;
    } else if (denialLine(said)) {
        endWithAlert(QStringLiteral("User or password is incorrect. Permission denied"), QString(), text);
    } else if (notSudoerLine(said)) {
        endWithAlert(QStringLiteral("User is not an admin. Permission denied"), QString(), text);
    } else if (atPrompt(text)) {
        atLoginPrompt();
    }
}

void Conversation::atLoginPrompt()
{
    if (m_remote && !m_loggedIn) {
        if (!link.atStartedShell()) {
            // The far side's shell prompts: logged in, with a password or a key, with or without "Last login".
            bppasswordsuccess = bppasswordentered;
            loggedIn();
        } else if (!m_sshSent) {
            m_sshSent = true;
            bpshellresult.clear();
            m_sinceTyped.clear();
            awaitFarSide();
            link.writeLine(sshCommand(m_user, m_address));
        } else {
            // This computer's shell prompts again: ssh ended without logging in.
            const QString words = sshWords(m_reply);
            link.setLoginTimer(false);
            link.showWheel(false);
            endRun();
            link.alert(words.isEmpty() ? QStringLiteral("Unable to log in to ") + m_address + QLatin1Char('.') : words,
                       QStringLiteral("Make sure the remote server's Remote Login is on."), false);
        }
    } else if (m_remoteShellPending) {
        m_remoteShellPending = false;
        startFarHelper();
    } else if (bppasswordentered) {
        // The password was taken (sudo's question): the command phase goes on with the step that waited.
        bppasswordentered = false;
        link.showWheel(false);
        bpIsSettingPrivs = true;
        bpSetPrivs();
        bpshellresult.clear();
    }
}

void Conversation::passwordRule()
{
    link.setLoginTimer(false);
    m_contacted = true;
    link.setStatus(QStringLiteral("Server ") + m_address + QStringLiteral(" contacted."));
    const bool retry =
        m_retryAsked || retryLine(saidLines(bpshellresult)) || sudoRetryLine(saidLines(bpshellresult));
    m_retryAsked = false;
    if (retry) {
        bppasswordsuccess = false;
        link.askPassword(QStringLiteral("Password incorrect, please try again."), bpruserpassword);
    } else if (!bppasswordsuccess) {
        link.askPassword(QStringLiteral("Password:"), bpruserpassword);
    }
    if (!m_running)
        return;
    if (bpruserpassword.isEmpty()) {
        bppasswordentered = false;
        link.showWheel(false);
        endRun();
        link.setStatus(StoppedStatus);
        return;
    }
    // A password is typed as one line; the rest of one holding a line end would be typed as commands.
    if (const QString why = kit::Terminal::whyNotOneLine(bpruserpassword); !why.isEmpty()) {
        link.showWheel(false);
        endRun();
        link.setStatus(StoppedStatus);
        link.alert(QStringLiteral("The password cannot be typed: ") + why + QLatin1Char('.'),
                   QStringLiteral("ssh and sudo take a password as one line, which a line break or a NUL character "
                                  "would end early. Nothing was typed, and the run was ended."),
                   false);
        return;
    }
    // The question may have gone while the sheet was up (ssh gave up waiting): then nothing is typed, and the far
    // side's next word is awaited as before.
    if (!passwordPending()) {
        if (m_remote)
            awaitFarSide();
        return;
    }
    bppasswordentered = true;
    bpshellresult.clear();
    m_sinceTyped.clear();
    m_lastLine.clear();
    m_hidingAnswer = true;
    if (m_remote) {
        m_waitingFor =
            m_loggedIn ? QStringLiteral("sudo to take the password") : QStringLiteral("ssh to take the password");
        awaitFarSide();
    }
    if (!link.writeLine(bpruserpassword)) {
        link.showWheel(false);
        endRun();
        link.setStatus(StoppedStatus);
        link.alert(QStringLiteral("The password could not be typed."),
                   QStringLiteral("It holds a character the terminal acts on and has no way to take as it is, or the "
                                  "session has ended. The run was ended."),
                   false);
    }
}

void Conversation::hostKeyRule(const QString& piece)
{
    link.setLoginTimer(false);
    m_contacted = true;
    m_sinceTyped.clear();
    if (link.confirmHostKey(piece)) {
        m_waitingFor = QStringLiteral("ssh to go on after the computer's key was trusted");
        if (m_remote)
            awaitFarSide();
        link.writeLine(QStringLiteral("yes"));
        return;
    }
    link.writeLine(QStringLiteral("no"));
    link.showWheel(false);
    endRun();
    link.setStatus(StoppedStatus);
}

void Conversation::loggedIn()
{
    m_loggedIn = true;
    bppasswordentered = false;
    link.showWheel(false);
    link.setStatus(QStringLiteral("Logged-in as ") + m_user + QLatin1Char('@') + m_address);
    // The shell the commands run in starts at the login shell's prompt, so that nothing is typed ahead of it. A
    // prompt that does not end as a prompt is known to ("root@far ~> ") must not leave the run waiting for ever:
    // the login timer runs on, as it does until the far side answers the run's first command.
    m_remoteShellPending = true;
    m_waitingFor = QStringLiteral("the far shell's prompt");
    awaitFarSide();
    if (atPrompt(bpshellresult)) {
        m_remoteShellPending = false;
        startFarHelper();
    }
}

void Conversation::endWithAlert(const QString& message, const QString& explanation, const QString& reply)
{
    link.setLoginTimer(false);
    link.showWheel(false);
    endRun();
    if (link.onlyLogErrors()) {
        QString pending;
        qsizetype told = 0;
        link.appendDetails(shownLoginLines(pending, told, reply + QLatin1Char('\r'),
                                           {sshCommand(m_user, m_address), remoteShellCommand()}, m_listFrame),
                           false);
    }
    link.alert(message, explanation, false);
}

QString Conversation::loginShown(const QString& piece)
{
    return shownLoginLines(m_loginShown, m_loginShownTold, piece, {sshCommand(m_user, m_address), remoteShellCommand()},
                           m_listFrame);
}

} // namespace permissionstool
