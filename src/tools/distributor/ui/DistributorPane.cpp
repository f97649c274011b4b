/*
 * Keeps the job list, its rows and the option controls in agreement. Selecting a row runs
 * DistListbox_Change, which loads that job into the controls with SettingInterface raised. A
 * change by the user goes the other way: its handler may refuse it and restore the job's values,
 * and otherwise DistSaveInterface copies all the options into the selected job. Adding a job
 * appends it to DistributionObject before its row is made and selected, because the selection
 * reads the job at once.
 */
#include "tools/distributor/ui/DistributorPane.h"

#include "accounts/Module1.h"
#include "app/link/MainWindowLink.h"
#include "tools/distributor/DistScript.h"
#include "tools/distributor/DistStore.h"
#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/DistWells.h"

#include <QHash>
#include <QSignalBlocker>

// The job list, the option controls and the pane's two states. The wells are in DistWells.cpp, Start, the busy
// marker and "Save as Shell Script…" in DistRunHandlers.cpp.

namespace {

// Maps each window to its pane for DistributorPane::of. The constructor enters the pane and the
// destructor takes it out, so a lookup after that gives null, not a dangling pointer.
QHash<const MainWindowLink*, DistributorPane*>& panes()
{
    static QHash<const MainWindowLink*, DistributorPane*> table;
    return table;
}

// Raises the loading guard for as long as it lives.
struct SettingGuard
{
    // The destructor lowers the flag and does not restore its earlier value, so guards must not
    // nest: an inner one would end the outer one's protection early. The two refusal methods
    // return before making a guard when the flag is already up.
    explicit SettingGuard(bool& flag) : flag(flag) { flag = true; }
    ~SettingGuard() { flag = false; }
    bool& flag;
};

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The index of the first button of the array that is on, -1 when none is.
template <typename Button> int chosenIndex(Button button, int count)
{
    for (int i = 0; i < count; ++i)
        if (button(i)->isChecked())
            return i;
    return -1;
}

} // namespace

DistributorPane::DistributorPane(const MainControls& controls, MainWindowLink& window)
    : DistributorPaneControls(controls), m_window(window), m_alive(std::make_shared<DistributorPane*>(this))
{
    panes().insert(&window, this);
}

DistributorPane::~DistributorPane()
{
    // The jobs are flagged while the list still exists. m_alive goes after this body, and from
    // then on the run callbacks find no pane.
    cancelRuns();
    panes().remove(&m_window);
}

DistributorPane* DistributorPane::of(const MainWindowLink& window)
{
    return panes().value(&window);
}

int DistributorPane::selectedRow() const
{
    const QModelIndexList rows = DistListbox()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::shared_ptr<DistributionObj> DistributorPane::selectedJob() const
{
    const int row = selectedRow();
    // The upper bound matters while jobs and rows differ in number. With three jobs and the last
    // one just removed in DistRemoveRow, row 2 is still in the list but there is no job 2.
    return row >= 0 && row < DistributionObject.size() ? DistributionObject.at(row) : nullptr;
}

void DistributorPane::addJobRow(const DistributionObj& job, const QString& column0)
{
    kit::Listbox* list = DistListbox();
    // The new row goes to the end, so its job must already be the last one in DistributionObject.
    // A text change reported while the cells are filled then finds the right job.
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, cell(column0, false));
    list->setItem(row, 1, cell(job.dName, true));
    list->setItem(row, 2, cell(QString(), false));
}

// ---- The job list ------------------------------------------------------------------------------------------------

void DistributorPane::DistListbox_Open(kit::Listbox* control)
{
    control->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);
    control->acceptFileDrop();
    control->setIconSize(QSize(18, 18));
    // The names in dark grey, the selected one in near white.
    QPalette colours = control->palette();
    colours.setColor(QPalette::Text, QColor(0x23, 0x23, 0x23));
    colours.setColor(QPalette::HighlightedText, QColor(0xFD, 0xFD, 0xFD));
    control->setPalette(colours);
}

void DistributorPane::DistListbox_Change(kit::Listbox* control)
{
    // Setting the controls below runs their change handlers. Without the guard, checking the first
    // radio button would save at once and write the previous job's copy options and sub-path,
    // still in the fields, into this job.
    const SettingGuard guard(SettingInterface);
    DistRemoveButton()->setEnabled(control->rowCount() >= 2);
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job)
        return;
    // Values out of range are brought to the nearest button: 5 checks button 2, and -1 checks
    // button 0. The job's own value stays until the next save.
    copydelete(qBound(0, job->copydelete, 2))->setChecked(true);
    within(qBound(0, job->within, 3))->setChecked(true);
    cpArgsField()->setText(job->cpoptions);
    subfolderbox()->setText(job->subfolder);
    DistSetOwnerCheckbox()->setValue(job->SetOwner);
    DistRefreshWell(job->sourceFolder, true);
    DistRefreshWell(job->destinationFolder, false);
    DistStartButton()->setEnabled(distributortool::canStart(*job));
    DistEnableInterface(job->state == 4);
    // Must follow DistEnableInterface, which sets a plain Start or Cancel; the job's own caption
    // has the last word.
    DistStartButton()->setText(distributortool::startCaption(*job));
}

// The list paints its own stripes, every second row from the first.
bool DistributorPane::DistListbox_CellBackgroundPaint(kit::Listbox*, G&, int, int)
{
    return false;
}

// The names' colours are the list's (set when it opens) and the source icons are the first column's pictures, so
// that the selection's highlight never covers them; the list draws both.
bool DistributorPane::DistListbox_CellTextPaint(kit::Listbox*, G&, int, int, int, int)
{
    return false;
}

void DistributorPane::DistListbox_CellTextChange(kit::Listbox* control, int row, int column)
{
    // Only column 1 holds a name. The marker tick and the source icon write to columns 2 and 0,
    // and those texts must not reach dName.
    if (column != 1 || row < 0 || row >= DistributionObject.size())
        return;
    if (const QTableWidgetItem* name = control->item(row, 1))
        DistributionObject.at(row)->dName = name->text();
}

bool DistributorPane::DistListbox_DragReorderRows(kit::Listbox*, int newPosition, int)
{
    // A running job is known by its row, so nothing moves while one runs.
    if (AreAnyThreadsRunning())
        return true;
    // True refuses the move. The list moves its row only when moveJob has moved the job, which
    // keeps row i and job i together.
    return !distributortool::moveJob(DistributionObject, selectedRow(), newPosition);
}

void DistributorPane::DistListbox_DropObject(kit::Listbox*, const QMimeData* item, int)
{
    const kit::FolderItem dropped = distributortool::ui::firstDroppedItem(item);
    if (!dropped.isValid())
        return;
    DistNewItem(dropped.name());
    // DistNewItem has appended the job and selected its row, so the last job is also the selected
    // one that DistRefreshWell works on.
    const std::shared_ptr<DistributionObj> job = DistributionObject.last();
    job->sourceFolder = dropped;
    DistRefreshWell(dropped, true);
}

bool DistributorPane::DistListbox_KeyDown(kit::Listbox* control, const QString& key)
{
    // Character 8 is the backspace. With a single row the key removes nothing.
    if (key == QString(QChar(8)) && control->rowCount() >= 2)
        DistRemoveRow();
    return false;
}

void DistributorPane::DistAddButton_Action(kit::BevelButton*)
{
    DistNewItem(QStringLiteral("Distribution"));
}

void DistributorPane::DistRemoveButton_Action(kit::BevelButton*)
{
    DistRemoveRow();
}

void DistributorPane::DistNewItem(const QString& base)
{
    std::shared_ptr<DistributionObj> job = distributortool::newJob(base, DistListbox()->rowCount() + 1);
    // Appended before the row is selected, because the selection's change handler looks the job up
    // by its row.
    DistributionObject.append(job);
    addJobRow(*job, QString());
    DistListbox()->selectRow(DistListbox()->rowCount() - 1);
}

void DistributorPane::DistRemoveRow()
{
    const int row = selectedRow();
    if (!distributortool::canRemoveRow(DistributionObject, row))
        return;
    // Every later job moves up one place: with row 1 of four removed, jobs 2 and 3 become 1 and 2,
    // and the loop below gives those at rest their new myIndex.
    DistributionObject.removeAt(row);
    DistListbox()->removeRow(row);
    // A running job below keeps naming its row.
    for (int i = row; i < DistributionObject.size(); ++i)
        if (DistributionObject.at(i)->state != 4)
            DistributionObject.at(i)->myIndex = i;
    DistListbox()->selectRow(distributortool::rowAfterRemoval(row));
}

// ---- Saved distributions -----------------------------------------------------------------------------------------

void DistributorPane::DistRead()
{
    for (const std::shared_ptr<DistributionObj>& job : distributortool::DistRead(DistListbox()->rowCount())) {
        DistributionObject.append(job);
        addJobRow(*job, QStringLiteral(" "));
        if (job->sourceFolder.isValid() && job->sourceFolder.exists()) {
            // The picture is made directly here because DistRefreshWell serves the selected job
            // only, and these rows are not selected yet.
            distributortool::ui::picturesOf(*job).sourcePicture = distributortool::ui::itemIcon(job->sourceFolder);
            showRowIcon(DistListbox()->rowCount() - 1, *job);
        }
    }
    if (DistListbox()->rowCount() > 0)
        DistListbox()->selectRow(0);
}

void DistributorPane::DistWrite()
{
    distributortool::DistWrite(DistributionObject);
}

bool DistributorPane::AreAnyThreadsRunning()
{
    return distributortool::AreAnyThreadsRunning(DistributionObject, DistListbox()->rowCount());
}

// ---- The options -------------------------------------------------------------------------------------------------

void DistributorPane::DistSaveInterface()
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job)
        return;
    // When no button of the group is on, chosenIndex gives -1 and the job keeps its earlier mode.
    if (const int mode = chosenIndex([this](int i) { return copydelete(i); }, 3); mode >= 0)
        job->copydelete = mode;
    if (const int filter = chosenIndex([this](int i) { return within(i); }, 4); filter >= 0)
        job->within = filter;
    job->cpoptions = cpArgsField()->text();
    job->subfolder = subfolderbox()->text();
    job->SetOwner = DistSetOwnerCheckbox()->value();
}

void DistributorPane::DistEnableInterface(bool idle)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    DistStartButton()->setText(idle ? QStringLiteral("Start") : QStringLiteral("Cancel"));
    // The Start button is not among these: while the job runs it is the Cancel button and has to
    // stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{
             SourceLabel(), DestinationLabel(), subfolderLabel(), SourceWell(), DestinationWell(), GroupBox1(),
             GroupBox2(), cplabel(), cpPopup(), cpArgsField(), PopupMenu1(), subfolderbox(), distSaveAsSSButton()})
        control->setEnabled(idle);
    // A running job's row cannot be removed.
    DistRemoveButton()->setEnabled(idle && DistListbox()->rowCount() >= 2);
    if (idle || !job) {
        distProgressBar()->setRange(0, 500);
        distProgressBar()->setValue(0);
    } else {
        // One more than the folders done, as far as the bar reaches.
        distProgressBar()->setRange(0, job->pmax);
        // With pmax 10, an sri of 3 shows 4, and an sri of 10 stays at 10.
        distProgressBar()->setValue(qMin(job->sri + 1, job->pmax));
    }
    // The log comes from the job, so selecting another row and coming back shows the job's text
    // again.
    DistLogTextArea()->setText(job ? job->Log : QString());
}

void DistributorPane::saveUnlessLoading()
{
    if (!SettingInterface)
        DistSaveInterface();
}

void DistributorPane::copydelete_Action(kit::RadioButton*)
{
    saveUnlessLoading();
}

void DistributorPane::within_Action(kit::RadioButton*)
{
    saveUnlessLoading();
}

bool DistributorPane::refusedLineBreak(kit::TextField* field, const QString& jobValue)
{
    const QString refusal = distributortool::lineBreakRefusal(field->text());
    if (SettingInterface || refusal.isEmpty())
        return false;
    {
        // Putting the old text back runs the field's change handler again. With the flag up, that
        // inner call neither refuses nor saves, so jobValue, a reference into the job, stays as it
        // was.
        const SettingGuard guard(SettingInterface);
        field->setText(jobValue);
    }
    Module1::Alert(refusal,
                   QStringLiteral("A distribution keeps its sub-path and its copy options on one line "
                                  "each. The field keeps its earlier text."),
                   1, false);
    return true;
}

void DistributorPane::subfolderbox_TextChange(kit::TextField* control)
{
    // The check comes before the save, which copies every option control and would otherwise store
    // the line break.
    if (const std::shared_ptr<DistributionObj> job = selectedJob(); job && refusedLineBreak(control, job->subfolder))
        return;
    saveUnlessLoading();
}

bool DistributorPane::refusedLinkingOwner()
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    // The refusal depends on the field and the box together, so a change to either one is tested
    // against the other's present state.
    const QString refusal = distributortool::linkOwnerRefusal(cpArgsField()->text(), DistSetOwnerCheckbox()->value());
    if (SettingInterface || !job || refusal.isEmpty())
        return false;
    {
        const SettingGuard guard(SettingInterface);
        // Either control may have caused the refusal, so both go back to the job's values.
        cpArgsField()->setText(job->cpoptions);
        DistSetOwnerCheckbox()->setValue(job->SetOwner);
    }
    Module1::Alert(refusal, QStringLiteral("The distribution keeps its earlier setting."), 1, false);
    return true;
}

void DistributorPane::cpArgsField_TextChange(kit::TextField* control)
{
    // The line break is tested first; a text refused there is already restored, so the owner rule
    // need not look at it.
    if (const std::shared_ptr<DistributionObj> job = selectedJob(); job && refusedLineBreak(control, job->cpoptions))
        return;
    if (refusedLinkingOwner())
        return;
    saveUnlessLoading();
}

void DistributorPane::DistSetOwnerCheckbox_Action(kit::CheckBox*)
{
    if (refusedLinkingOwner())
        return;
    saveUnlessLoading();
}

// The two pop-ups put their choice into their field, whose change stores it, and then show no choice again;
// clearing the choice runs nothing.
void DistributorPane::PopupMenu1_Change(kit::PopupMenu* control)
{
    const int index = control->listIndex();
    if (index < 0)
        return;
    subfolderbox()->setText(control->itemText(index));
    // Without the blocker, clearing the choice would call this handler again. Once no choice is
    // shown, picking the same entry again counts as a change.
    const QSignalBlocker quiet(control);
    control->setListIndex(-1);
}

void DistributorPane::cpPopup_Change(kit::PopupMenu* control)
{
    const int index = control->listIndex();
    if (index < 0)
        return;
    // An entry without an option text leaves the field alone, but the menu's choice is still
    // cleared below.
    if (const QString option = distributortool::cpPopupOption(index); !option.isEmpty())
        cpArgsField()->setText(option);
    const QSignalBlocker quiet(control);
    control->setListIndex(-1);
}
