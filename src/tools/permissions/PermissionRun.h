#pragma once

#include "tools/permissions/FarHelper.h"
#include "tools/permissions/PermissionSet.h"

#include <QStringList>

#include <functional>

// A permission run: the conversation with the Permissions pane's shell that applies the selected set, on this
// computer or over ssh. It logs in (answering the password and host-key questions), over ssh sends the far computer
// the helper the steps go through (FarHelper), lists the users' folders at each prompt, then sends one anchored chown
// or chmod step per prompt, marks failures in the log and stops after 100 in a row. Where the program's helper can
// be used, one helper started in the shell serves every step: each step is a line it reads, and its prompt ends each
// step's output. It is driven by the pane's Set All button, its login timer and its shell's output, and returns between
// them; what it needs of the pane and the shell comes through the link the pane fills.
namespace permissionstool {

struct RunLink
{
    // The set the run applies (the selected one), and the pane's "As User:" and "on computer at IP:" texts.
    std::function<const BPermissionSet*()> selectedSet;
    std::function<QString()> user;
    std::function<QString()> address;
    // This login and this computer's address: a run as this login to an address of this computer is local
    // (RunPlace.h).
    std::function<QString()> whoami;
    std::function<QString()> myIP;
    std::function<bool()> onlyLogErrors;

    // The pane: locked for the run (Set All reads "Stop"), and given back when it ends (Set All again, the
    // progress at 0, the controls of the selection enabled, the idle status text).
    std::function<void()> lockPane;
    std::function<void()> releasePane;
    std::function<void(const QString&)> setStatus;
    std::function<void(bool)> showWheel;
    // On: one Action ten seconds from now (on again: from now again); off: no Action.
    std::function<void(bool)> setLoginTimer;
    std::function<void()> clearDetails;
    // Appends text (lines separated by carriage returns) to Details, in red bold when it marks a failure.
    std::function<void(const QString& text, bool failure)> appendDetails;
    std::function<void(int)> setProgressMaximum;
    std::function<void(int)> setProgressValue;
    // The login sheet with its label; it leaves its answer (empty after Cancel) in answer, where the run keeps it.
    std::function<void(const QString& label, QString& answer)> askPassword;
    // The host-key question shown for confirmation.
    std::function<bool(const QString& question)> confirmHostKey;
    // An alert with the stop icon.
    std::function<void(const QString& message, const QString& explanation, bool beep)> alert;

    // The shell: bash started in it (or typed into it when it already runs), a line typed, a read of what waits,
    // hung up.
    std::function<bool()> startShell;
    std::function<bool(const QString&)> writeLine;
    std::function<void()> pollShell;
    std::function<void()> closeShell;
    // The terminal reads a line without echoing it, as it does while sudo or ssh waits for a password.
    std::function<bool()> awaitsHiddenLine;
    // The terminal's foreground is the shell the run started (not ssh, nor a command it runs).
    std::function<bool()> atStartedShell;
    // Asks for the shell's output to be looked at again a moment later, when nothing new arrives.
    std::function<void()> lookAgainSoon;
};

// The run's state, under the names its handlers use: the pane's controller inherits it.
class Conversation
{
public:
    // "Set All" pressed: starts a run when the button does not read "Stop", stops the run when it does.
    void setAll(const QString& caption);
    // The login timer fired: nobody answered the remote login within ten seconds, or the far side has not answered
    // the run's first command, or it has said nothing for ten seconds since.
    void loginTimedOut();
    // A piece of the shell's output (empty when the run looks again without new output).
    void shellOutput(QString piece);

    // The listing phase's step at each prompt, and the command phase's.
    void bpSetupArray();
    void bpSetPrivs();

    // Ends the run: every run flag and counter back to idle, the password forgotten, the shell closed, the pane
    // given back.
    void endRun();
    bool isRunning() const { return m_running; }

    static const QString IdleStatus;
    static const QString StoppedStatus;

    RunLink link;

    int BPerrcount = 0;
    bool bpexpectinglist = false;
    bool bpIsSettingPrivs = false;
    bool bppasswordentered = false;
    QString bpruserpassword;
    int bpsetupArrayNumber = 0;
    bool bpsetupmode = false;
    QStringList bpsharray{QString()};
    QString bpshellresult;
    bool bppasswordsuccess = false;

private:
    void start();
    void stop();
    void loginPhase(const QString& piece, bool question);
    // The shell prompts in the login phase: ssh has logged in, or ended, or a password was taken.
    void atLoginPrompt();
    void passwordRule();
    void hostKeyRule(const QString& piece);
    void loggedIn();
    // The far shell is up: the helper goes there before the first step (FarHelper), at each of its prompts.
    void startFarHelper();
    void farHelperPrompt();
    void endWithAlert(const QString& message, const QString& explanation, const QString& reply);
    // What the login said, for the log: without prompts and the echo of the run's own commands.
    QString loginShown(const QString& piece);
    // At a prompt of the listing phase: the three prompt endings each set on a line of their own.
    void listingPrompt();
    // The output of entry step of bpsharray, up to the prompt that ended it: logged under the step as the
    // administrator would type it, a failure marked and kept for the run's end; false after the 100th failure in
    // a row.
    bool examine(const QString& output, int step);
    // At the run's end: where steps left entries as they were, the explanation of the alert that says how many
    // and which steps; empty where every step did all it was asked.
    QString leftExplanation() const;
    // The steps that did all they were asked, as Details shows them, go to Details a batch at a time: appended one
    // by one, the log would cost more than the steps. Shown before anything else is appended, and at the run's end.
    void flushDetails();
    // The time-out is set afresh for the far side's next word.
    void awaitFarSide();
    // The command phase's output since the step was typed, with piece, is no more than the terminal's echo of it:
    // no word of the far side's.
    bool echoOnly(const QString& piece) const;
    // The served helper's signs that a step is still working, taken out of output (the command phase's, or a step's
    // in it) as read since from.
    void takeSigns(QString& output, qsizetype from);
    // The command phase's output since from: while a batch of served steps runs, each step's output up to the
    // helper's line that ends it, examined in turn as it comes; then the signs of the step still working (takeSigns).
    // False when the run has ended.
    bool takeEndedSteps(qsizetype from);
    // The 100th failure in a row: the run is stopped and the alert says why.
    void stopAfterTooManyErrors();
    // The step that ended: the next one counted and what it said examined; false when the run has ended.
    bool stepDone(const QString& output);
    // Types entry n of bpsharray; while the helper serves, with as many of the steps after it as one line of the
    // terminal takes and the run may still carry out before 100 failures in a row would stop it.
    void typeSteps(int n);
    // The line of the batch of steps from entry n while the helper serves (entry n alone otherwise), with as many of
    // the steps after it as one line takes and fewer than failuresLeft; its last entry in last.
    QString batchLine(int n, int failuresLeft, int* last) const;
    // The output holds the end of every step of the batch typed and none of them failed: the batch after it is typed
    // at once, before the steps are read (which cannot change it), so that the helper carries it out meanwhile.
    void typeAhead();
    // The command phase's output has reached the end of a step: the shell's prompt, or while the helper serves the
    // run, that helper's prompt; another prompt then (the helper has ended) only once no more output follows it.
    bool stepEnded(const QString& piece);
    // The words that name the step at entry of bpsharray as one the run ended while it ran: which it was, that it
    // was left part done and that running the set again finishes it; empty when that entry is no step of the set
    // (the helper's start, an "exit") or out of range.
    QString cutStepWords(int entry) const;
    // The step under way now, if any: the entry last typed while no prompt has followed it.
    int stepUnderWay() const;
    // Ends a run cut in the middle of a step (entry): the log and the alert (message) say which step and what to do.
    void endCutStep(int entry, const QString& message);
    // The helper word of the run's steps, empty where there is none to use: then each step is a shell command.
    QString helperWord() const;
    // A password question waits at the end of the output: its last line asks for one and the terminal hides what
    // is typed (or, in a remote session, the far side does).
    bool passwordPending() const;
    bool remoteSession() const { return m_remote && m_loggedIn; }

    bool m_running = false;
    bool m_remote = false;
    bool m_loggedIn = false;
    bool m_sshSent = false;
    bool m_remoteShellPending = false;
    bool m_retryAsked = false;
    bool m_contacted = false;    // ssh asked a question of the login: the server was reached
    bool m_greeted = false;      // the far side said "Last login": ssh asks nothing more
    bool m_answered = false;     // the far side has answered the run's first command: its own frame came back
    bool m_hidingAnswer = false; // a password was typed: the output up to the next line end is kept out of sight
    bool m_heard = false;        // the far side said something since the time-out was last set
    QString m_waitingFor;        // what the run waits for from the far side, for the time-out's message
    QString m_sudoToken;         // in the words sudo asks for the password with in this run
    QString m_lastLine;           // the output after its last line end, across pieces
    QString m_sinceTyped;         // the login's output since the run last typed a line, for the login rules
    QString m_user;
    QString m_address;
    QString m_prefix;
    QString m_reply; // what ssh said since the login line, for a login that ends without a known refusal
    QString m_listFrame; // this run's own line around each folder listing
    QString m_loginShown;           // the login's output after its last whole line, for the log
    qsizetype m_loginShownTold = 0; // how much of it the log shows already (a question that waits)
    // The helper that serves the run's steps: its token, the entries of bpsharray that start and end it, and
    // whether it reads the lines sent now.
    QString m_serveToken;
    int m_serveStart = 0;
    int m_serveEnd = 0;
    bool m_serving = false;
    bool m_longLines = false; // the helper reads the lines typed whole, however long
    // The line last typed in the command phase, and the entries of bpsharray it holds: one, or while the helper
    // serves, a batch of its steps separated by ";" (see typeSteps).
    QString m_typed;
    int m_batchFirst = 0;
    int m_batchLast = 0;
    // The batch typed ahead (see typeAhead), from its first entry to its last; 0 when none is.
    QString m_aheadLine;
    int m_aheadFirst = 0;
    int m_aheadLast = 0;
    // Each entry of bpsharray as the log shows it: a step as the administrator would type it, empty for the run's
    // own lines (the helper's start, its exit, the shells').
    QStringList m_shownSteps;
    QList<int> m_stepNumbers; // each entry's number among the shown steps
    int m_shownCount = 0;
    // The steps that left entries as they were: their numbers, commands and counts.
    struct LeftStep
    {
        int number = 0;
        QString command;
        long entries = 0;
    };
    QList<LeftStep> m_left;
    QString m_detailsPending;
    FarHelper m_far;
};

// The output's text as the run reads it: the terminal's erase filler (25 blanks, 25 backspaces) removed and every
// line feed a carriage return.
QString readPiece(QString piece);
// Its last line asks for a password ("Password:", "[sudo] password for admin: ", "admin@host's password: ").
bool asksPassword(const QString& lastLine);
// The text ends at a shell prompt: "$ ", "% " or "# ".
bool atPrompt(const QString& text);

} // namespace permissionstool
