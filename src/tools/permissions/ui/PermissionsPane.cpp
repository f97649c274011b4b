/*
 * Keeps the set list, the rest of the pane and BPSet in step; a row number in the set list is the
 * index of the set in BPSet. Selecting a set first stores a log still pending, then fills the line
 * list, login fields and log from the new set, while bpinterfaceChanging keeps the login handlers
 * from storing. Edits to the name and login go straight into the set, but a run's log is stored
 * only after the run, with m_logOwner remembering whose it is.
 */
#include "tools/permissions/ui/PermissionsPane.h"

#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "tools/permissions/LineEditor.h"
#include "tools/permissions/SetEditing.h"
#include "tools/permissions/SetFiles.h"
#include "tools/permissions/ui/PaneLists.h"

#include <QPainter>

using namespace permissionstool::ui;

namespace {

// Raises the loading guard for a scope and puts back what it was.
class Loading
{
public:
    explicit Loading(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~Loading() { m_flag = m_before; }

private:
    bool& m_flag;
    // In nested scopes the inner one puts back true, so the flag drops only when the outermost
    // scope ends.
    bool m_before;
};

} // namespace

PermissionsPane::PermissionsPane(const MainControls& controls, MainWindowLink& window)
    : PermissionsPaneControls(controls), m_window(window)
{
    connectRun();
}

int PermissionsPane::setRow() const
{
    return selectedRow(bpPermissionSetList());
}

int PermissionsPane::lineRow() const
{
    return selectedRow(bpPSetList());
}

// ---- The sets kept between runs ---------------------------------------------------------------------------------

void PermissionsPane::bpBuildPermissionSets()
{
    permissionstool::bpBuildPermissionSets(BPSet, m_window.whoami, m_window.myIP);
}

void PermissionsPane::bpRead()
{
    const int added = permissionstool::bpRead(BPSet);
    kit::Listbox* list = bpPermissionSetList();
    // bpRead reports how many sets it added at the end: with 5 sets of which 3 are new, rows are
    // appended for indexes 2, 3 and 4.
    for (qsizetype i = BPSet.size() - added; i < BPSet.size(); ++i)
        appendRow(list, BPSet.at(i)->name, true);
}

void PermissionsPane::bpWrite()
{
    permissionstool::bpWrite(BPSet);
}

// ---- The set list -----------------------------------------------------------------------------------------------

void PermissionsPane::bpPermissionSetList_Open(kit::Listbox* control)
{
    // Names are edited in place, the built-in set's excepted.
    setColumnEditable(control, true, 1);
}

bool PermissionsPane::bpPermissionSetList_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int)
{
    // Every cell on the pane's grey, no stripes; the selected row keeps the selection's colour.
    const bool selected = control->selectionModel()->isRowSelected(row, QModelIndex());
    g.painter.fillRect(QRect(0, 0, 400, 24),
                       selected ? control->palette().color(QPalette::Highlight) : QColor(0xED, 0xED, 0xED));
    return true;
}

void PermissionsPane::bpPermissionSetList_Change(kit::Listbox*)
{
    const int s = setRow();
    BPermissionSet* set = permissionstool::setAt(BPSet, s);
    // While a run applies the set, the pane stays as the run locked it (the tool bar's refill included).
    if (!set || isRunning())
        return;
    // Must come before the Details text is replaced below, or a log still pending would be lost.
    storeLog();
    Loading loading(bpinterfaceChanging);
    kit::Listbox* lines = bpPSetList();
    lines->setRowCount(0);
    const bool ownSet = !permissionstool::isBuiltIn(s);
    for (const BPermissionLine& line : set->bpLine)
        appendRow(lines, line.path, ownSet);
    // Selecting row 0 runs bpPSetList_Change. An empty list has no row to select, so the handler
    // is called directly to bring the line controls up to date.
    if (lines->rowCount() > 0)
        selectRow(lines, 0);
    else
        bpPSetList_Change(lines);
    bpRuserBox()->setText(set->user);
    bpRipbox()->setText(set->ip);
    bpRSetButton()->setEnabled(ownSet);
    bpbasepathbutton()->setEnabled(ownSet);
    setColumnEditable(lines, ownSet);
    lines->setDragReorderRows(ownSet);
    // A change of text here runs bpResultField_TextChange, which takes this set as the log's owner
    // and stores the shown text back into it.
    bpResultField()->setText(set->log);
}

void PermissionsPane::bpPermissionSetList_CellTextChange(kit::Listbox* control, int row, int column)
{
    if (column == 1)
        permissionstool::renameSet(BPSet, row, cellText(control, row, 1));
}

bool PermissionsPane::bpPermissionSetList_DragReorderRows(kit::Listbox*, int newPosition, int)
{
    Loading loading(bpinterfaceChanging);
    return !permissionstool::moveSet(BPSet, setRow(), newPosition);
}

void PermissionsPane::bpNsetButton_Action(kit::BevelButton*)
{
    const std::optional<int> row = permissionstool::newSet(BPSet, setRow(), m_window.whoami, m_window.myIP);
    if (!row)
        return;
    kit::Listbox* list = bpPermissionSetList();
    appendRow(list, BPSet.at(*row)->name, true);
    selectRow(list, *row);
}

void PermissionsPane::bpRSetButton_Action(kit::BevelButton*)
{
    const int s = setRow();
    const std::optional<int> row = permissionstool::removeSet(BPSet, s);
    if (!row)
        return;
    kit::Listbox* list = bpPermissionSetList();
    removeRow(list, s, *row, [&] { bpPermissionSetList_Change(list); });
}

// ---- The set's login and log ------------------------------------------------------------------------------------

void PermissionsPane::bpRuserBox_TextChange(kit::TextField* control)
{
    // Typing is stored at once; text put in by the fill is skipped, as it came from the set.
    if (!bpinterfaceChanging)
        permissionstool::storeUser(BPSet, setRow(), control->text());
}

void PermissionsPane::bpRipbox_TextChange(kit::TextField* control)
{
    if (!bpinterfaceChanging)
        permissionstool::storeIp(BPSet, setRow(), control->text());
}

void PermissionsPane::bpResultField_TextChange(kit::TextArea*)
{
    // A run appends to the log at every step; the whole text is stored once the run has ended.
    if (permissionstool::setAt(BPSet, setRow()))
        m_logOwner = BPSet.at(setRow());
    if (!isRunning())
        storeLog();
}

void PermissionsPane::storeLog()
{
    // The owner is held weakly: if the set is gone, lock gives null and the text is dropped. The
    // reset afterwards keeps text shown later for another set from being stored into this one.
    if (const std::shared_ptr<BPermissionSet> set = m_logOwner.lock())
        set->log = bpResultField()->text();
    m_logOwner.reset();
}
