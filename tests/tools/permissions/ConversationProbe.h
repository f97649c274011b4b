#pragma once

#include "PermissionsTestSupport.h"

#include "tools/permissions/PermissionRun.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

// A run's conversation with the shell driven piece by piece against a probe in place of the pane and the terminal.
namespace conversationtest {

using namespace permissionstool;

// The pane and the shell as the conversation sees them: what it wrote, said and showed, and the state of the
// terminal that each piece of output arrives in.
struct Probe
{
    std::shared_ptr<BPermissionSet> set;
    QString user = QStringLiteral("admin");
    QString address = QStringLiteral("10.9.9.9");
    bool onlyErrors = true;
    bool hidden = false; // the terminal hides what is typed
    bool atShell = true; // the terminal's foreground is the run's own shell
    int jammedWrite = -1; // the write the terminal does not take whole
    QStringList sheetAnswers;

    QStringList writes;
    QStringList alerts;
    QStringList explanations;
    QStringList sheets;
    QList<bool> timerAtSheet; // the login timer's state while each sheet was up
    QStringList statuses;
    QString details;
    int failuresShown = 0;
    int looksAgain = 0;
    bool timer = false;
    int maximum = -1;
    int releases = 0;

    void connect(Conversation& run)
    {
        RunLink& l = run.link;
        l.selectedSet = [this]() -> const BPermissionSet* { return set.get(); };
        l.user = [this] { return user; };
        l.address = [this] { return address; };
        l.whoami = [] { return permissionstest::Whoami; };
        l.myIP = [] { return permissionstest::MyIP; };
        l.onlyLogErrors = [this] { return onlyErrors; };
        l.lockPane = [] {};
        l.releasePane = [this] { ++releases; };
        l.setStatus = [this](const QString& text) { statuses.append(text); };
        l.showWheel = [](bool) {};
        l.setLoginTimer = [this](bool on) { timer = on; };
        l.clearDetails = [this] { details.clear(); };
        l.appendDetails = [this](const QString& text, bool failure) {
            details += text;
            failuresShown += failure ? 1 : 0;
        };
        l.setProgressMaximum = [this](int m) { maximum = m; };
        l.setProgressValue = [](int) {};
        l.askPassword = [this](const QString& label, QString& answer) {
            sheets.append(label);
            timerAtSheet.append(timer);
            answer = sheetAnswers.isEmpty() ? QString() : sheetAnswers.takeFirst();
        };
        l.confirmHostKey = [](const QString&) { return true; };
        l.alert = [this](const QString& message, const QString& explanation, bool) {
            alerts.append(message);
            explanations.append(explanation);
        };
        l.startShell = [] { return true; };
        l.writeLine = [this](const QString& line) {
            writes.append(line);
            return writes.size() - 1 != jammedWrite;
        };
        l.pollShell = [] {};
        l.closeShell = [] {};
        l.awaitsHiddenLine = [this] { return hidden; };
        l.atStartedShell = [this] { return atShell; };
        l.lookAgainSoon = [this] { ++looksAgain; };
    }
};

// A step of output: "S|" the run's shell in front, "R|" the far side (ssh) in front, "H|" the far side asking with
// the terminal hiding what is typed, "T|" the run's own shell in front with the terminal hiding what is typed; "L"
// the run looking again without new output.
inline void feed(Conversation& run, Probe& probe, const QString& step)
{
    const QString kind = step.left(1);
    probe.atShell = kind == QLatin1String("S") || kind == QLatin1String("T");
    probe.hidden = kind == QLatin1String("H") || kind == QLatin1String("T");
    run.shellOutput(kind == QLatin1String("L") ? QString() : step.mid(2));
}

// The line a run's listing command writes around its listing.
inline QString frameOf(const QString& listingCommand)
{
    return QRegularExpression(QStringLiteral("printf '%s\\\\n' '([^']+)'")).match(listingCommand).captured(1);
}

// The far side answers the run's first question with a system other than this computer's: no helper goes
// there, and the run goes on at once with its first listing or step.
inline void farSideDiffers(Conversation& run, Probe& probe)
{
    const QString frame = frameOf(probe.writes.last());
    QVERIFY(probe.writes.last().contains(QLatin1String("uname -sm")));
    feed(run, probe, "R|" + frame + "\rPlan9 mips\r" + frame + "\rbash-5.2$ ");
    QVERIFY(probe.details.contains(QLatin1String("kav-safeop was not sent to 10.9.9.9 (its system is \"Plan9 mips\"")));
}

} // namespace conversationtest
