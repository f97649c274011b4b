#pragma once

#include "app/link/MainControls.h"
#include "kit/FolderItem.h"
#include "kit/LogText.h"
#include "kit/ui/Controls.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/ThreadM.h"

#include <QList>
#include <QPointer>
#include <QString>

class MainWindowLink;

// The Mover pane's controller: the handlers of its controls (the source and destination roots and their name
// menus, "Migrate All" / "Stop", the report and the exclusions), bound by the layout when the controls are made,
// and what the main window's interface timer applies to the pane of a run's hand-over.
class MoverPane : public MoverPaneControls
{
public:
    MoverPane(const MainControls& controls, MainWindowLink& window);

    void Smatchmenu_Open(kit::PopupMenu* control);
    void choosebutton_Action(kit::PushButton* control);
    void MigrateButton_Action(kit::PushButton* control);
    void Dmatchmenu_Open(kit::PopupMenu* control);
    void Dchoosebutton_Action(kit::PushButton* control);
    void CMMenu_Open(kit::PopupMenu* control);
    void SaveReportButton_Action(kit::PushButton* control);
    void MoverFolderExclusions_Action(kit::PushButton* control);

    // What the hand-over does to this pane (MoverModule::applyHandOver, once per tick of the interface timer).
    const MoverModule::PaneLink& handOver() const { return m_handOver; }

    // The migration report as the run wrote it: lines separated by carriage returns, every character as written,
    // one byte a character while the report is Latin-1. The report area shows it; "Save Report…" writes it.
    const kit::LogText& report() const { return m_report; }

    // What each run started from this pane works with: the account tools' formulation and duplicate checks, the
    // clock and the system's file system unless a test puts others here.
    movertool::RunLink runLink;
    // The worker of the last run started here while it is alive, for whoever watches it end (a benchmark); the
    // pane itself never calls it.
    ThreadM* lastRun() const { return m_lastRun.data(); }
    // The controls a run locks (and the end request unlocks), in the order they are set.
    QList<QWidget*> lockedWhileRunning() const;

private:
    // "Choose…": the root the dialog answers (none after a cancel) and the path its field shows.
    void chooseRoot(const QString& prompt, kit::FolderItem& root, kit::TextArea* pathField);
    // The start and end requests of a run, and the report's growth.
    void interfaceoff();
    void interfaceon();
    void appendReport(const QString& text);
    // Locks or releases the controls a run must not see changed.
    void setRunControlsEnabled(bool enabled);

    MainWindowLink& m_window;
    MoverModule::PaneLink m_handOver;
    kit::LogText m_report;
    QPointer<ThreadM> m_lastRun;
};
