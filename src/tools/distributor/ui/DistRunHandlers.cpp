/*
 * Connects the distribution runs to the pane. A press on Start hands the selected job to the run
 * code together with a DistLink, a set of callbacks through which the run writes the log, moves
 * the progress bar and asks for the password. Runs are stopped by raising a flag in their jobs.
 * The marker tick and the script export read the same job list.
 */
#include "accounts/Module1.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/AnimationTimer.h"
#include "tools/distributor/ui/DistPWBox.h"
#include "tools/distributor/ui/DistributorPane.h"

#include <QPointer>

// "Start" and "Cancel", what a run sees of the pane, its password sheet, the busy-row marker and "Save as Shell
// Script…".

DistLink DistributorPane::runLink()
{
    // A run can outlive the pane when the window goes while the run waits: then it shows nothing more.
    const std::weak_ptr<DistributorPane*> alive = m_alive;
    // Each callback locks the weak pointer anew when it is called, so one that comes after the
    // pane has gone gets null and does nothing.
    auto pane = [alive]() -> DistributorPane* {
        const std::shared_ptr<DistributorPane*> self = alive.lock();
        return self ? *self : nullptr;
    };
    DistLink link;
    link.isShown = [pane](const DistributionObj& job) {
        // Jobs are compared by address, so two jobs with the same name are still told apart.
        DistributorPane* p = pane();
        return p && p->selectedJob().get() == &job;
    };
    link.setLogText = [pane](const QString& text) {
        if (DistributorPane* p = pane())
            p->DistLogTextArea()->setText(text);
    };
    link.appendLogText = [pane](const QString& text) {
        if (DistributorPane* p = pane())
            p->DistLogTextArea()->appendText(text);
    };
    link.setProgress = [pane](int maximum, int value) {
        if (DistributorPane* p = pane()) {
            p->distProgressBar()->setRange(0, maximum);
            p->distProgressBar()->setValue(value);
        }
    };
    link.enableInterface = [pane] {
        if (DistributorPane* p = pane())
            p->DistEnableInterface(true);
    };
    link.askPassword = [pane](const DistributionObj& job) {
        DistributorPane* p = pane();
        return p ? p->askPassword(job) : QString();
    };
    return link;
}

QString DistributorPane::askPassword(const DistributionObj& job)
{
    DistPWBox& box = DistPWBox::instance();
    // The sheet writes to the job at this index of the list, while the return below reads job
    // itself. The two are the same only as long as myIndex is the job's place in
    // DistributionObject.
    box.whichDist = job.myIndex;
    box.jobs = &DistributionObject;
    kit::dialogs::showModal(&box, &m_window.mainWindow());
    return job.pw;
}

void DistributorPane::DistStartButton_Action(kit::PushButton* control)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job)
        return;
    // The caption callback may be called after the window's widgets are gone; a QPointer turns
    // null with its widget, and the callback then skips it.
    const QPointer<kit::PushButton> button(control);
    const QPointer<kit::BevelButton> remove(DistRemoveButton());
    distributortool::pressStartButton(
        control->text(), job, selectedRow(),
        [button, remove](const QString& caption) {
            if (button)
                button->setText(caption);
            // From Start on, the job's row cannot be removed: "-" is off until the run ends.
            if (remove && caption.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
                remove->setEnabled(false);
        },
        runLink());
}

void DistributorPane::DistStartButton_Open(kit::PushButton*)
{
    AnimationTimer::install(m_window);
    // The program quits without waiting for the runs: closing the window stops them, so that no script goes on
    // as root with nobody reading it.
    QObject::connect(&m_window.mainWindow(), &kit::Window::closed, &m_window.mainWindow(), [this] { cancelRuns(); });
}

void DistributorPane::cancelRuns()
{
    // State 4 is a job at rest. It is passed over, so the flag is raised only on jobs under way.
    for (const std::shared_ptr<DistributionObj>& job : DistributionObject)
        if (job->state != 4)
            job->canceling = true;
}

void DistributorPane::markBusyRows()
{
    kit::Listbox* list = DistListbox();
    QStringList markers;
    for (int row = 0; row < list->rowCount(); ++row) {
        const QTableWidgetItem* marker = list->item(row, 2);
        // A row without a marker cell still adds an empty text, so that entry i of markers belongs
        // to row i.
        markers.append(marker ? marker->text() : QString());
    }
    for (const auto& [row, text] : distributortool::markerUpdates(DistributionObject, markers)) {
        if (QTableWidgetItem* marker = list->item(row, 2))
            marker->setText(text);
    }
}

void DistributorPane::distSaveAsSSButton_Action(kit::BevelButton*)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job || !distributortool::canStart(*job))
        return;
    // The job takes its current row as its index before the script is built from it.
    job->myIndex = selectedRow();
    QString script;
    QString message;
    // The script is built before the file dialog opens, so a job that gives none is reported
    // without first asking for a place to save it.
    if (!distributortool::scriptForSaving(*job, &script, &message)) {
        Module1::Alert(message, QString(), 1, false);
        return;
    }
    const QString path = kit::dialogs::getSaveFile(&m_window.mainWindow(), QStringLiteral("Save as Shell Script"),
                                                   QString(), distributortool::shellScriptFileName(job->dName));
    if (!path.isEmpty())
        distributortool::saveShellScript(path, script);
}
