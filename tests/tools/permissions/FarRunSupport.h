#pragma once

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Terminal.h"
#include "tools/permissions/PermissionRun.h"

#include <QTimer>

// A permission run over ssh without the pane: the conversation on a real pseudo-terminal, with the ssh stand-in
// (which logs in on this computer, so that the far side is this one) and a key login as root. What the pane would
// show goes into the log and the alerts.
namespace permissionstest {

struct FarRun
{
    permissionstool::Conversation run;
    kit::Terminal terminal;
    BPermissionSet set;
    QString log;
    QStringList alerts;
    QStringList typed; // every line typed but the helper's batches
    qint64 shellGroup = -1;
    bool reading = false;
    bool more = false;

    FarRun()
    {
        kit::places::setToolOverride(QStringLiteral("ssh"),
                                     QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/ssh"));
        set.user = QStringLiteral("root");
        permissionstool::RunLink& l = run.link;
        l.selectedSet = [this]() -> const BPermissionSet* { return &set; };
        l.user = [] { return QStringLiteral("root"); };
        l.address = [] { return QStringLiteral("10.9.9.9"); };
        l.whoami = [] { return QStringLiteral("admin"); };
        l.myIP = [] { return QStringLiteral("10.0.0.5"); };
        l.onlyLogErrors = [] { return false; };
        l.lockPane = [] {};
        l.releasePane = [] {};
        l.setStatus = [](const QString&) {};
        l.showWheel = [](bool) {};
        l.setLoginTimer = [](bool) {};
        l.clearDetails = [this] { log.clear(); };
        l.appendDetails = [this](const QString& text, bool) { log += text; };
        l.setProgressMaximum = [](int) {};
        l.setProgressValue = [](int) {};
        l.askPassword = [](const QString&, QString& answer) { answer.clear(); };
        l.confirmHostKey = [](const QString&) { return false; };
        l.alert = [this](const QString& message, const QString&, bool) { alerts.append(message); };
        l.startShell = [this] {
            terminal.execute(QStringLiteral("bash"));
            shellGroup = terminal.foregroundGroup();
            return terminal.isRunning();
        };
        l.writeLine = [this](const QString& line) {
            if (!line.startsWith(QLatin1String("head -n ")))
                typed.append(line);
            return terminal.writeLine(line);
        };
        l.pollShell = [this] { terminal.poll(); };
        l.closeShell = [this] { terminal.close(); };
        l.awaitsHiddenLine = [this] { return terminal.readsWithoutEcho(); };
        l.atStartedShell = [this] { return shellGroup > 0 && terminal.foregroundGroup() == shellGroup; };
        l.lookAgainSoon = [this] { QTimer::singleShot(25, &terminal, [this] { read(true); }); };
        QObject::connect(&terminal, &kit::Terminal::dataAvailable, &terminal, [this] { read(false); });
    }

    // Output is handled a piece at a time and in order, as the pane does it.
    void read(bool lookAgain)
    {
        if (reading) {
            more = true;
            return;
        }
        reading = true;
        if (lookAgain && run.isRunning())
            run.shellOutput(QString());
        do {
            more = false;
            const QString piece = terminal.readAll();
            if (!piece.isEmpty() && run.isRunning())
                run.shellOutput(piece);
        } while (more);
        reading = false;
    }

    void start() { run.setAll(QStringLiteral("Set All")); }
};

} // namespace permissionstest
