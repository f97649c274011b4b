#include "tools/distributor/DistributionObj.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "kit/Terminal.h"
#include "tools/distributor/DistOutput.h"
#include "tools/distributor/DistScript.h"
#include "tools/distributor/DistScriptFile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace {

// How long a wait pass blocks for the shell's output when nothing is pending; events are handled between passes.
constexpr int PassMs = 20;
// How often, at most, the pane is brought up to date with a running job's log and progress.
constexpr qint64 ShowEveryMs = 100;
// How long a cancelled run gives the script to stop after the interrupt before the session is hung up.
constexpr int InterruptGraceMs = 2000;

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

} // namespace

// One run of a job: the terminal session, the text read from it, and what the pane has been shown of the job.
class DistributionObj::Runner
{
public:
    Runner(DistributionObj& job, const DistLink& link) : job(job), link(link), output(job.Log, job.sri) {}

    void run();

private:
    enum class Wait { Met, Cancelled, Ended };

    bool shown() const { return link.isShown && link.isShown(job); }
    // Brings the log area up to date with the job's log: only the new text, unless it shows another text.
    void showLog(bool whole = false);
    void showProgress();
    void report(const QString& message);
    // The pane's idle state, when it shows this job.
    void restorePane();

    // One wait pass: events, the cancel request, then the shell's output into buffer.
    bool pass();
    Wait waitFor(const std::function<bool()>& condition);

    // sudo waits for the password: the terminal reads a line without echo, and the last thing written (after
    // from) is sudo's question, with this run's own prompt or, where an authentication module puts its own, one
    // that asks for a password.
    bool passwordPending(qsizetype from) const
    {
        const QString text = buffer.mid(from);
        const QString question = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
        return !question.isEmpty() && (question.endsWith(prompt) || holds(question, "password")) &&
               terminal.readsWithoutEcho();
    }
    // The shell that ran sudo prompts again: sudo, and the script if it ran, has ended.
    bool shellBack() const
    {
        return terminal.atEnd() ||
               (shellGroup > 0 && kit::Terminal::endsWithPrompt(buffer) && terminal.foregroundGroup() == shellGroup);
    }

    void converse(const distributortool::DistScriptFile& file);
    bool answerPassword();
    void follow();
    // Keeps what the session said (sudo's refusal, the shell's complaint) in the log; when it said nothing but the
    // echo of what was typed, the log ends with reason instead.
    void logSessionWords(const QString& reason);
    // Control-C through the terminal, which reaches the script whoever runs it; then the session is hung up.
    void interruptScript();

    DistributionObj& job;
    const DistLink& link;
    kit::Terminal terminal;
    distributortool::DistOutput output;
    QString buffer;
    QString prompt;
    qint64 shellGroup = -1;
    qsizetype shownLength = -1; // how much of the log the log area shows; -1 while it shows something else
    int shownProgress = -1;
    bool cancelled = false;
    bool following = false; // the script runs: its folders are being served
};

void DistributionObj::Runner::showLog(bool whole)
{
    if (!shown()) {
        shownLength = -1;
        return;
    }
    if (whole || shownLength < 0 || shownLength > job.Log.size()) {
        if (link.setLogText)
            link.setLogText(job.Log);
    } else if (job.Log.size() > shownLength && link.appendLogText) {
        link.appendLogText(job.Log.mid(shownLength));
    }
    shownLength = job.Log.size();
}

void DistributionObj::Runner::showProgress()
{
    if (!shown()) {
        shownProgress = -1;
        return;
    }
    if (shownProgress != job.sri && link.setProgress)
        link.setProgress(job.pmax, job.sri);
    shownProgress = job.sri;
}

void DistributionObj::Runner::report(const QString& message)
{
    job.Log += message;
    showLog();
}

void DistributionObj::Runner::restorePane()
{
    if (!shown())
        return;
    if (link.setProgress)
        link.setProgress(500, 0);
    if (link.enableInterface)
        link.enableInterface();
}

bool DistributionObj::Runner::pass()
{
    if (link.doEvents)
        link.doEvents();
    else
        kit::DoEvents();
    if (job.canceling) {
        cancelled = true;
        return false;
    }
    terminal.waitForData(PassMs);
    buffer += terminal.readAll();
    kit::YieldToNextThread();
    return true;
}

DistributionObj::Runner::Wait DistributionObj::Runner::waitFor(const std::function<bool()>& condition)
{
    for (;;) {
        if (condition())
            return Wait::Met;
        if (terminal.atEnd())
            return Wait::Ended;
        if (!pass())
            return Wait::Cancelled;
    }
}

void DistributionObj::Runner::run()
{
    if (!job.BuildScript()) {
        job.Stop(link);
        return;
    }
    if (job.l.isEmpty()) {
        job.Log += QStringLiteral("No destination folders found");
        showLog(true);
        restorePane();
        return;
    }
    const QString refusal = distributortool::jobRefusal(job.cpoptions, job.SetOwner);
    if (!refusal.isEmpty() && (job.copydelete == 0 || job.copydelete == 1)) {
        job.Log += refusal;
        showLog(true);
        restorePane();
        return;
    }
    output.setEndToken(job.endToken);
    job.pmax = int(job.l.size());
    job.sri = 0;
    if (link.setProgress)
        link.setProgress(job.pmax, 0);
    shownProgress = shown() ? 0 : -1;

    job.shscript.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    distributortool::DistScriptFile file;
    switch (file.write(job.shscript.toUtf8())) {
    case distributortool::DistScriptFile::Result::Written:
        converse(file);
        break;
    case distributortool::DistScriptFile::Result::NoFolder:
        report(QStringLiteral("Missing Application Support folder in user directory."));
        break;
    case distributortool::DistScriptFile::Result::NotCreated:
        report(QStringLiteral("Failed to create script file ") + file.path());
        break;
    case distributortool::DistScriptFile::Result::NotExecutable:
        report(QStringLiteral("Failed to set permissions on script file. ") + QString::number(file.error()));
        break;
    }
    if (cancelled)
        interruptScript();
    else
        terminal.close();
    file.remove();
    if (cancelled && following)
        job.Log += distributortool::cutFolders(job.LogFolder, job.sri);
    if (cancelled)
        job.Stop(link);
    else
        restorePane();
}

void DistributionObj::Runner::converse(const distributortool::DistScriptFile& file)
{
    if (!terminal.execute(QStringLiteral("sh"))) {
        report(QStringLiteral("Can't start the shell. ") + terminal.errorString());
        return;
    }
    Wait step = waitFor([this] { return buffer.contains(QLatin1Char('$')) || buffer.contains(QLatin1Char('#')); });
    if (step == Wait::Met) {
        buffer.clear();
        terminal.writeLine(kit::Terminal::bashCommand());
        step = waitFor([this] { return kit::Terminal::endsWithPrompt(buffer); });
    }
    if (step != Wait::Met) {
        logSessionWords(QStringLiteral("The shell ended before the script started."));
        return;
    }
    shellGroup = terminal.foregroundGroup();
    if (!file.intact()) {
        report(QStringLiteral("Failed to create script file ") + file.path());
        return;
    }

    // sudo asks with a prompt of this run's own, so that only its real question gets the password.
    prompt = QStringLiteral("Password [kavrelund %1]: ")
                 .arg(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
    buffer.clear();
    terminal.writeLine(distributortool::commandWord(kit::places::systemTool(QStringLiteral("sudo"))) + QStringLiteral(" -p ") +
                       kit::shellQuote(prompt) + QLatin1Char(' ') + kit::shellQuote(file.path()));
    step = waitFor([this] { return passwordPending(0) || holds(buffer, "executing as user") || shellBack(); });
    if (step == Wait::Cancelled)
        return;
    if (!holds(buffer, "executing as user") && passwordPending(0) && !answerPassword())
        return;
    if (holds(buffer, "executing as user"))
        follow();
    else
        logSessionWords(QStringLiteral("sudo ended before the script started."));
}

bool DistributionObj::Runner::answerPassword()
{
    QString answer = link.askPassword ? link.askPassword(job) : QString();
    job.pw = answer;
    wipe(answer);
    const qsizetype answeredAt = buffer.size();
    // A password is typed as one line: whatever followed a line end in it would reach the shell as a command of its
    // own (the sheet refuses such a text; nothing else may bring one here either).
    if (!kit::Terminal::isOneLine(job.pw)) {
        wipe(job.pw);
        job.Log += QStringLiteral("\rPassword was not accepted.");
        return false;
    }
    // Only a prompt that still waits gets it; otherwise it would be typed into the shell.
    if (passwordPending(0))
        terminal.writeLine(job.pw);
    wipe(job.pw);
    const Wait replied = waitFor([&] {
        const QString reply = buffer.mid(answeredAt);
        return holds(reply, "executing as user") || holds(reply, "Sorry, try again") || passwordPending(answeredAt) ||
               shellBack();
    });
    if (replied == Wait::Cancelled)
        return false;
    const QString reply = buffer.mid(answeredAt);
    if (!holds(reply, "executing as user") && (holds(reply, "Sorry, try again") || passwordPending(answeredAt))) {
        job.Log += QStringLiteral("\rPassword was not accepted.");
        return false;
    }
    return true;
}

void DistributionObj::Runner::follow()
{
    following = true;
    // What came before the script's own first line is the session's wiring (the echo of the sudo line, sudo's
    // question in this run's words), not the administrator's log.
    if (const qsizetype at = buffer.indexOf(QLatin1String("executing as user"), 0, Qt::CaseInsensitive); at >= 0)
        buffer.remove(0, buffer.lastIndexOf(QLatin1Char('\n'), at) + 1);
    output.handle(buffer, true);
    showLog();
    showProgress();
    // The pane shows the log and the progress as they come, but no more often than a person can read them: over
    // many folders the script's lines come faster than a log area can be laid out and painted line by line.
    QElapsedTimer sinceShown;
    sinceShown.start();
    while (!output.finished() && !shellBack()) {
        buffer.clear();
        if (!pass())
            return;
        output.handle(buffer, false);
        if (sinceShown.elapsed() >= ShowEveryMs) {
            showLog();
            showProgress();
            sinceShown.restart();
        }
    }
    showLog();
    showProgress();
    output.finish();
    // "Complete" only when every folder was served whole; the helper's lines above say what failed where.
    if (!output.finished())
        job.Log += QStringLiteral("\rThe script ended before it had finished.") +
                   distributortool::cutFolders(job.LogFolder, job.sri);
    else if (output.failed())
        job.Log += QStringLiteral("\rFailed: not every folder was served whole.");
    else
        job.Log += QStringLiteral("\rComplete");
}

void DistributionObj::Runner::logSessionWords(const QString& reason)
{
    if (cancelled)
        return;
    const qsizetype before = job.Log.size();
    output.keepShellWords(true);
    output.handle(buffer, false);
    output.finish();
    // The echoed sudo command and sudo's question both carry the run's own prompt; any other line is a word.
    const QStringList said = job.Log.mid(before).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool words = std::any_of(said.begin(), said.end(), [this](const QString& line) {
        return !line.trimmed().isEmpty() && (prompt.isEmpty() || !line.contains(prompt.trimmed()));
    });
    if (!words)
        job.Log += QLatin1Char('\r') + reason;
    showLog();
}

void DistributionObj::Runner::interruptScript()
{
    terminal.interrupt();
    QElapsedTimer clock;
    clock.start();
    while (!shellBack() && shellGroup > 0 && clock.elapsed() < InterruptGraceMs) {
        buffer.clear();
        terminal.waitForData(PassMs);
        buffer = terminal.readAll();
        // The folders the script still finishes as it stops count as served.
        if (following)
            output.handle(buffer, false);
    }
    terminal.close();
}

void DistributionObj::Run(const DistLink& link)
{
    // Whatever way the run ends, the job is idle afterwards and keeps no password.
    struct Idle
    {
        DistributionObj& job;
        ~Idle()
        {
            wipe(job.pw);
            job.state = 4;
        }
    } idle{*this};
    state = 0;
    Runner(*this, link).run();
}

void DistributionObj::Stop(const DistLink& link)
{
    l.clear();
    LogFolder.clear();
    Log += QStringLiteral("Canceled");
    pmax = 0;
    wipe(pw);
    shscript.clear();
    sri = 0;
    if (link.isShown && link.isShown(*this)) {
        if (link.setProgress)
            link.setProgress(500, 0);
        if (link.enableInterface)
            link.enableInterface();
    }
    state = 4;
    canceling = false;
}
