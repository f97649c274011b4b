/*
 * Connects the controls of the migration pane to the movertool functions and to the worker of a
 * run. Choosing a root updates the shared Module1::sf or Module1::df, and the two path fields then
 * decide whether the migrate button is enabled. A click on that button copies the pane's choices
 * into a Settings value and passes it on with runLink. From then on the run reaches the pane
 * through the callbacks in m_handOver, which lock the controls, add to the report, move the
 * progress bar and finally release the controls.
 */
#include "tools/mover/ui/MoverPane.h"

#include "accounts/Module1.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/mover/MoverActions.h"
#include "tools/mover/ui/MoverExclusionsWindow.h"

#include <QtGlobal>

MoverPane::MoverPane(const MainControls& controls, MainWindowLink& window)
    : MoverPaneControls(controls), m_window(window)
{
    // These callbacks capture this, so the pane must outlive whoever still calls them through
    // handOver().
    m_handOver.interfaceoff = [this] { interfaceoff(); };
    m_handOver.interfaceon = [this] { interfaceon(); };
    m_handOver.appendReport = [this](const QString& text) { appendReport(text); };
    m_handOver.progressValue = [this] { return fmprogressbar()->value(); };
    m_handOver.setProgress = [this](int value) { fmprogressbar()->setValue(value); };
}

// ---- The pop-up menus start on their first item -----------------------------------------------------------------

void MoverPane::Smatchmenu_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

void MoverPane::Dmatchmenu_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

void MoverPane::CMMenu_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

// ---- The roots ----------------------------------------------------------------------------------------------------

void MoverPane::choosebutton_Action(kit::PushButton*)
{
    chooseRoot(movertool::sourcePrompt, Module1::sf, SLocText());
}

void MoverPane::Dchoosebutton_Action(kit::PushButton*)
{
    chooseRoot(movertool::destinationPrompt, Module1::df, DLocText());
}

void MoverPane::chooseRoot(const QString& prompt, kit::FolderItem& root, kit::TextArea* pathField)
{
    const QString answer = kit::dialogs::selectFolder(&m_window.mainWindow(), prompt, QString(), QString(),
                                                      movertool::chooseButtonCaption);
    pathField->setText(movertool::rootChosen(kit::FolderItem(answer), root, pathField->text()));
    // The button depends on both paths, so each choice of one root tests the pair again, also
    // after a cancelled dialog.
    MigrateButton()->setEnabled(movertool::migrateEnabled(SLocText()->text(), DLocText()->text()));
}

// ---- Migrate All and Stop -----------------------------------------------------------------------------------------

void MoverPane::MigrateButton_Action(kit::PushButton* control)
{
    movertool::Settings s;
    s.sfolder = SFolder()->text();
    s.dfolder = DFolder()->text();
    s.cmMenu = CMMenu()->listIndex();
    s.ReplacePopup = ReplacePopup()->listIndex();
    s.VerifyCheckBox = VerifyCheckBox()->value();
    s.smatchmenu = Smatchmenu()->listIndex();
    s.dmatchmenu = Dmatchmenu()->listIndex();
    ThreadM* worker = nullptr;
    // One button both starts and stops, so its caption tells the action which is meant;
    // interfaceoff and interfaceon switch that caption. An outcome other than Started leaves
    // m_lastRun on the earlier worker.
    if (movertool::migrateButtonAction(control->text(), s, runLink, &worker) == movertool::MigrateOutcome::Started) {
        m_lastRun = worker;
        fmDetailsField()->moveToEnd();
    }
}

void MoverPane::interfaceoff()
{
    // The run's header comes next through the outbox, written from the choices the run took at its start.
    MigrateButton()->setText(movertool::stopCaption);
    // A run over an empty root has nothing to count; a maximum of 0 would turn the bar into a busy indicator.
    fmprogressbar()->setMaximum(qMax(1, MoverModule::barMaximum()));
    // Both copies of the report start empty together, since appendReport adds each piece to both.
    m_report.clear();
    fmDetailsField()->setText(QString());
    setRunControlsEnabled(false);
}

void MoverPane::interfaceon()
{
    // The report is left standing, so it can still be saved once its button is released here.
    MigrateButton()->setText(movertool::migrateCaption);
    fmprogressbar()->setValue(0);
    setRunControlsEnabled(true);
}

void MoverPane::appendReport(const QString& text)
{
    // Saving writes m_report and not the field's text, so each piece must be added here too.
    m_report += text;
    fmDetailsField()->appendText(text);
}

QList<QWidget*> MoverPane::lockedWhileRunning() const
{
    // MigrateButton is not in the list because it has to stay clickable as the stop button.
    return {Smatchmenu(), Dmatchmenu(), choosebutton(), Dchoosebutton(),
            CMMenu(),     SFolder(),    DFolder(),      SaveReportButton()};
}

void MoverPane::setRunControlsEnabled(bool enabled)
{
    for (QWidget* control : lockedWhileRunning())
        control->setEnabled(enabled);
}

// ---- The report and the exclusions --------------------------------------------------------------------------------

void MoverPane::SaveReportButton_Action(kit::PushButton*)
{
    const QString path = kit::dialogs::getSaveFile(&m_window.mainWindow(), QStringLiteral("Save Report"),
                                                   QStringLiteral("text"), movertool::reportFileName);
    // An empty path means that no file was chosen, so nothing is written.
    if (path.isEmpty())
        return;
    movertool::saveReportAction(kit::FolderItem(path), m_report.toString());
}

void MoverPane::MoverFolderExclusions_Action(kit::PushButton*)
{
    MoverExclusionsWindow::instance().showWithin(&m_window.mainWindow());
}
