/*
 * Fills the line editor from the permission line selected in the list, and writes the user's edits
 * back into that line of BPSet. Selecting a row runs bpPSetList_Change, which loads the fields,
 * menus and check boxes with bpinterfaceChanging raised, so that the handlers this sets off store
 * nothing. With the flag down, an edit to a field, path cell, menu or check box leads to
 * bpLineInterfaceChange, which stores the line as shown. Adding, deleting and rebasing change
 * BPSet first and the list after it; row numbers serve as indexes into the set's lines.
 */
#include "tools/permissions/ui/PermissionsPane.h"

#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/permissions/LineEditor.h"
#include "tools/permissions/SetEditing.h"
#include "tools/permissions/ui/ArgsConstructionWindow.h"
#include "tools/permissions/ui/PaneLists.h"

#include <QPainter>
#include <QSignalBlocker>

using namespace permissionstool::ui;

namespace {

permissionstool::PrivMenus menusOf(const PermissionsPane& p)
{
    return {p.bpPrivMenu(1)->currentIndex(), p.bpPrivMenu(2)->currentIndex(), p.bpPrivMenu(3)->currentIndex()};
}

// Menus set from code run no handler of theirs.
void showMenus(const PermissionsPane& p, const permissionstool::PrivMenus& menus)
{
    for (int i = 0; i < 3; ++i) {
        kit::PopupMenu* menu = p.bpPrivMenu(i + 1);
        const QSignalBlocker quiet(menu);
        menu->setCurrentIndex(menus[std::size_t(i)]);
    }
}

// A pick-list's item into its field (which stores it), then the pick-list back to no selection.
void pick(kit::PopupMenu* menu, kit::TextField* field, const QStringList& items)
{
    const int item = menu->currentIndex();
    if (item < 0 || item >= items.size())
        return;
    field->setText(items.at(item));
    // Back at -1, a second pick of the same item is again a change of index. The blocker keeps
    // this reset from running the menu's handler.
    const QSignalBlocker quiet(menu);
    menu->setCurrentIndex(-1);
}

} // namespace

// ---- The line list ----------------------------------------------------------------------------------------------

QList<QWidget*> PermissionsPane::lineControls() const
{
    return {bpOwnerField(),    bpGroupField(),  bpOwnerMenu(),  bpGroupMenu(),  bpPrivMenu(1),
            bpPrivMenu(2),     bpPrivMenu(3),   bpROCheckBox(), bpRPCheckBox(), bpChownArgField(),
            bpChmodArgField(), ACLArgsButton(), bpNewButton()};
}

void PermissionsPane::bpPSetList_Open(kit::Listbox* control)
{
    setColumnEditable(control, true);
}

void PermissionsPane::bpPSetList_Change(kit::Listbox* control)
{
    // The old value is put back at the end, not false: bpPermissionSetList_Change runs this with
    // the flag already up and goes on to fill the login fields, whose handlers would store if the
    // flag dropped here.
    const bool before = bpinterfaceChanging;
    bpinterfaceChanging = true;
    const int s = setRow();
    const int r = lineRow();
    const permissionstool::PaneState state = permissionstool::paneState(s, r, control->rowCount(), false);
    bpSetAllButton()->setEnabled(state.setAllButton);
    for (QWidget* c : lineControls())
        c->setEnabled(state.lineControls);
    bpDeleteButton()->setEnabled(state.deleteLineButton);

    const BPermissionSet* set = permissionstool::setAt(BPSet, s);
    // BPSet can be ahead of the list: when the last of three lines is deleted, the set has two
    // lines while row 2 may still be selected, so showLine gets null instead of an index past the
    // end.
    const BPermissionLine* line = set && r >= 0 && r < set->bpLine.size() ? &set->bpLine.at(r) : nullptr;
    const permissionstool::LineView view = permissionstool::showLine(line);
    // Without the flag, setting the owner would already store the line, with the new owner beside
    // the group and arguments of the line shown before.
    bpOwnerField()->setText(view.owner);
    bpGroupField()->setText(view.group);
    bpChownArgField()->setText(view.chownArgs);
    bpChmodArgField()->setText(view.chmodArgs);
    showMenus(*this, view.menus);
    bpROCheckBox()->setChecked(view.recursiveOwner);
    bpRPCheckBox()->setChecked(view.recursivePermissions);
    bpinterfaceChanging = before;
}

bool PermissionsPane::bpPSetList_CellBackgroundPaint(kit::Listbox*, G& g, int row, int)
{
    if (row % 2 == 0)
        g.painter.fillRect(QRect(0, 0, g.width, 18), kit::Listbox::stripeColor());
    return false;
}

bool PermissionsPane::bpPSetList_DragReorderRows(kit::Listbox*, int newPosition, int)
{
    // The dragged row is taken to be the selected one. The handler answers with the opposite of
    // moveLine's result.
    return !permissionstool::moveLine(BPSet, setRow(), lineRow(), newPosition);
}

void PermissionsPane::bpPSetList_CellTextChange(kit::Listbox*, int, int)
{
    bpLineInterfaceChange();
}

void PermissionsPane::bpNewButton_Action(kit::BevelButton*)
{
    const std::optional<int> row = permissionstool::newLine(BPSet, setRow());
    if (!row)
        return;
    kit::Listbox* list = bpPSetList();
    // appendRow adds at the end of the list, so this relies on newLine's row being the last;
    // selecting it loads the new line into the controls.
    appendRow(list, BPSet.at(setRow())->bpLine.at(*row).path, true);
    selectRow(list, *row);
}

void PermissionsPane::bpDeleteButton_Action(kit::BevelButton*)
{
    const int r = lineRow();
    const std::optional<int> row = permissionstool::deleteLine(BPSet, setRow(), r);
    if (!row)
        return;
    kit::Listbox* list = bpPSetList();
    removeRow(list, r, *row, [&] { bpPSetList_Change(list); });
}

void PermissionsPane::bpbasepathbutton_Action(kit::BevelButton*)
{
    const int s = setRow();
    if (!permissionstool::linesEditable(BPSet, s))
        return;
    const QString base = kit::dialogs::selectFolder(
        &m_window.mainWindow(), QStringLiteral("Choose Base Path"), QString(),
        QStringLiteral("Choose a directory which contains home folders."), QStringLiteral("Select"));
    if (base.isEmpty())
        return;
    kit::Listbox* list = bpPSetList();
    const int r = lineRow();
    // With no row selected, bpLineInterfaceChange returns early. Were row 2 still selected, a cell
    // change reported for row 0 would store row 2's old cell text over its rebased path. Selecting
    // r again at the end loads the rebased line.
    selectRow(list, -1);
    permissionstool::rebaseLines(BPSet, s, base);
    const QList<BPermissionLine>& lines = BPSet.at(s)->bpLine;
    for (int i = 0; i < list->rowCount() && i < lines.size(); ++i) {
        if (QTableWidgetItem* cell = list->item(i, 1))
            cell->setText(lines.at(i).path);
    }
    selectRow(list, r);
}

void PermissionsPane::ACLArgsButton_Action(kit::BevelButton*)
{
    ArgsConstructionWindow& sheet = ArgsConstructionWindow::instance();
    sheet.showWithin(&m_window.mainWindow(), [this](const QString& text) { bpChmodArgField()->setText(text); });
    sheet.argsField()->setText(bpChmodArgField()->text());
    sheet.RegenInterface();
}

// ---- The line's fields and menus --------------------------------------------------------------------------------

void PermissionsPane::bpLineInterfaceChange()
{
    if (bpinterfaceChanging)
        return;
    const int s = setRow();
    const int r = lineRow();
    if (s < 0 || r < 0)
        return;
    // The menus and check boxes are not read here: their choices reach the line as the chown and
    // chmod text they compose.
    permissionstool::LineView view;
    view.owner = bpOwnerField()->text();
    view.group = bpGroupField()->text();
    view.chownArgs = bpChownArgField()->text();
    view.chmodArgs = bpChmodArgField()->text();
    permissionstool::storeLine(BPSet, s, r, permissionstool::shownLine(cellText(bpPSetList(), r, 1), view));
}

void PermissionsPane::bpMakeCPmodArgs()
{
    if (bpinterfaceChanging)
        return;
    bpChmodArgField()->setText(permissionstool::bpMakeCPmodArgs(bpRPCheckBox()->isChecked(), menusOf(*this)));
}

void PermissionsPane::bpPrivBehave(int which)
{
    // The array is adjusted for the menu just picked, and showMenus puts it back without signals,
    // so this method does not set itself off again through bpPrivMenu_Change.
    permissionstool::PrivMenus menus = menusOf(*this);
    permissionstool::bpPrivBehave(menus, which);
    showMenus(*this, menus);
    bpMakeCPmodArgs();
}

void PermissionsPane::bpOwnerField_TextChange(kit::TextField*)
{
    bpLineInterfaceChange();
}

void PermissionsPane::bpGroupField_TextChange(kit::TextField*)
{
    bpLineInterfaceChange();
}

void PermissionsPane::bpChownArgField_TextChange(kit::TextField*)
{
    bpLineInterfaceChange();
}

void PermissionsPane::bpChmodArgField_TextChange(kit::TextArea*)
{
    bpLineInterfaceChange();
}

void PermissionsPane::bpOwnerMenu_Change(kit::PopupMenu* control)
{
    pick(control, bpOwnerField(), permissionstool::ownerPickItems());
}

void PermissionsPane::bpGroupMenu_Change(kit::PopupMenu* control)
{
    pick(control, bpGroupField(), permissionstool::groupPickItems());
}

void PermissionsPane::bpPrivMenu_Change(kit::PopupMenu* control)
{
    bpPrivBehave(kit::controlIndex(control));
}

void PermissionsPane::bpROCheckBox_Action(kit::CheckBox* control)
{
    // Loading a line also sets this box; without the check, that could replace the chown arguments
    // just loaded with the box's own text.
    if (!bpinterfaceChanging)
        bpChownArgField()->setText(permissionstool::chownArgsForBox(control->isChecked()));
}

void PermissionsPane::bpRPCheckBox_Action(kit::CheckBox*)
{
    bpMakeCPmodArgs();
}
