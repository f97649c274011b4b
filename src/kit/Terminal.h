#pragma once

#include "kit/TerminalDecoder.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace kit {

// The framework's interactive shell: a program run in a terminal session of its own, on a pseudo-terminal, as a
// person at a terminal would run it. The program is the session's leader and the terminal is its controlling
// terminal, so sudo and ssh read their passwords from it, shells print their prompts and what is written to the
// terminal is echoed back in its output.
//
// The session's environment is the program's own with these changes, so that the text the callers match is the
// same on every system: LC_ALL=C (English messages), TERM=dumb (no colours, no bracketed paste), HISTFILE=/dev/null
// and INPUTRC=/dev/null, and no PS1, PS2, PS4, PROMPT_COMMAND, BASH_ENV or ENV: each shell prints its plain
// default prompt ("$ " for sh, "bash-5.2$ " for bash 5.2, "#" in place of "$" for root).
//
// Output is read as it arrives: a socket notifier reads it into a buffer whenever the event loop runs (nested loops
// included) and then emits dataAvailable(); poll() and waitForData() read into the same buffer from the caller's own
// loop. What is read goes through a TerminalDecoder: no escape sequences, the terminal's CR LF as one LF.
class Terminal : public QObject
{
    Q_OBJECT

public:
    explicit Terminal(QObject* parent = nullptr);
    // Closes the session (close()).
    ~Terminal() override;

    // Starts argv[0] (an absolute path) with the other elements as its arguments; no shell reads them. False, with
    // the reason in errorString(), when a session is open (until close()) or the program cannot be started.
    bool start(const QStringList& argv);
    // Runs a command line: "sh" starts the system's sh and "bash" the controlled bash (bashCommand()), both from the
    // tool-path table; any other command line runs as sh -c command.
    bool execute(const QString& command);
    // The line that starts bash in a running shell, where the program types "bash": bash from the tool-path table,
    // without rc files and without line editing, so it echoes and prompts as a plain terminal does.
    static QString bashCommand();
    // The shell-prompt rule: the text's last two characters are "$ ", "% " or "# ".
    static bool endsWithPrompt(const QString& text);
    // Whether text can be typed as one answer: it holds no line end (LF or CR, which would end the answer there and
    // type the rest as a line of its own) and no NUL (which ends the answer for every program that reads it as C
    // text). Every other character, a tab among them, is typed as it is (writeLine()).
    static bool isOneLine(const QString& text);
    // Why text cannot be typed as one answer, in words for the user ("it holds a line break"); empty when it can.
    static QString whyNotOneLine(const QString& text);

    // Whether the session's program still runs (an ended program is reaped here).
    bool isRunning();
    // The program's exit status once it has ended normally; -1 while it runs, after a signal, or with no session.
    int exitCode() const { return m_exitCode; }
    QString errorString() const { return m_error; }

    // Types text into the terminal; false when there is no session or the terminal takes no more.
    bool write(const QString& text);
    // Types line and a line feed (the Return key), every character as it is: one the terminal's line discipline
    // would act on (the interrupt, end-of-file, erase, kill characters and their kin, as the terminal is set now) goes
    // behind its literal-next character (Control-V), as a person types it. Where this terminal reads raw (ssh's
    // session: the far terminal reads the line), the far terminal's usual characters are taken so. False, with
    // nothing typed, when such a character cannot be typed as it is (no literal-next character), or when there is no
    // session or the terminal takes no more. The copies made on the way are wiped afterwards, so a password typed
    // this way leaves none behind.
    bool writeLine(const QString& line);
    // Types the terminal's interrupt character (Control-C): the terminal sends SIGINT to the job in its foreground,
    // whoever runs it.
    bool interrupt();

    // Reads whatever the session has written by now, without waiting.
    void poll();
    // Waits up to ms milliseconds for output (blocking the caller, not the session), then reads it; true when there
    // is text to take.
    bool waitForData(int ms);
    // All text read so far and not taken yet.
    QString readAll();
    // Every process of the session has let go of the terminal and all of its output has been read.
    bool atEnd() const { return m_master < 0 || m_hungUp; }

    // The terminal reads a line without echoing it: the state a password prompt (sudo's, ssh's, read -s) leaves it
    // in while it waits for its answer. A shell waiting at its prompt echoes.
    bool readsWithoutEcho() const;
    // The process group in the terminal's foreground; -1 without a session.
    qint64 foregroundGroup() const;

    // Hangs the session up as closing a terminal window does: SIGHUP to every process group of the session (the
    // kernel's hang-up also reaches jobs that run as root). Waits up to graceMs for the program and every job to
    // end, then kills what is left that it may kill, and reaps the program. Text read before stays available to
    // readAll(). A new session may be started afterwards.
    void close(int graceMs = 2000);

signals:
    void dataAvailable();

private:
    // The bytes that type bytes as they are on this terminal as it is set now (see writeLine()); false when one
    // cannot be.
    bool typedAsIs(const QByteArray& bytes, QByteArray* typed) const;
    // Types bytes; false when there is no session or the terminal takes no more.
    bool writeBytes(const QByteArray& bytes);
    // Reads until the terminal has nothing more; true when text was added.
    bool readAvailable();
    void onReadable();
    void reap(int options);
    void fail(const QString& reason);

    int m_master = -1;
    qint64 m_pid = 0;     // the session's program until it has been reaped
    qint64 m_session = 0; // the session's id (its program's process id) until close()
    int m_exitCode = -1;
    bool m_hungUp = false;
    QString m_error;
    QString m_text;
    TerminalDecoder m_decoder;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kit
