#pragma once

#include "tools/permissions/PermissionSet.h"

#include <QStringList>

#include <array>

// What the line editor of the Permissions pane computes: the owner, group and everyone privilege menus read from
// a line's chmod arguments and composed back into them, the coupling of the three menus, the pick-lists beside
// the owner and group fields, and the text of the chown target's group part.
namespace permissionstool {

// ---- Privilege menus --------------------------------------------------------------------------------------------

// The items of each privilege menu, in this order: the menus are read and set by index. NoSelection is a menu
// showing no item.
enum PrivItem : int { NoSelection = -1, ReadWrite = 0, ReadOnly = 1, WriteOnly = 2, NoAccess = 3 };
const QStringList& privMenuItems(); // "Read && Write (rwx)", "Read only (r-x)", "Write only (-wx)", "No Access (---)"

// The owner, group and everyone menus (bpPrivMenu 1, 2 and 3) at positions 0, 1 and 2.
using PrivMenus = std::array<int, 3>;
enum PrivMenuIndex : int { OwnerMenu = 1, GroupMenu = 2, EveryoneMenu = 3 };

// The octal digit an item stands for: 7, 5, 3, 0, and 0 for no selection.
QChar privDigit(int item);
// The item a digit selects: 7, 5, 3 and 0 have one; any other digit leaves the menu with no selection.
int privItemForDigit(QChar digit);

// The three menus as a line's chmod arguments set them. The mode number is the first leading number above 0 among
// the first six fields of the text split at single blanks; its last three digits, padded with zeros in front,
// give the owner, group and everyone items ("55" is 0, 5, 5; "1755" is 7, 5, 5). Text without a positive number
// shows all three at "No Access (---)".
PrivMenus privMenusFromChmodArgs(const QString& chmodArgs);

// Window1.bpMakeCPmodArgs: "-R " when "Copy permissions to all contained folders and files" is ticked, then the
// digits of the owner, group and everyone menus. It replaces whatever the chmod arguments held.
QString bpMakeCPmodArgs(bool recursivePermissions, const PrivMenus& menus);

// Window1.bpPrivBehave without the composition: brings the other two menus into line with the item just picked in
// menu which (1 owner, 2 group, 3 everyone). Applied once per pick; the caller then composes.
void bpPrivBehave(PrivMenus& menus, int which);

// "Copy owner/group to all contained folders and files" stands for "-R" in the chown arguments, and so does
// "Copy permissions…" in the chmod arguments (letter case ignored).
bool showsRecursive(const QString& args);
// The chown arguments that ticking or clearing "Copy owner/group…" writes: "-R" or nothing.
QString chownArgsForBox(bool ticked);

// ---- Owner and group ---------------------------------------------------------------------------------------------

// The pick-lists beside the owner and group fields; choosing an item puts its text into the field.
const QStringList& ownerPickItems(); // "<Username>", "root"
const QStringList& groupPickItems(); // "staff", "wheel"

// Window1.bpConvG: the group part of a chown target, ":" and the group, or nothing for an empty group.
QString bpConvG(const QString& group);

// ---- Showing a line ---------------------------------------------------------------------------------------------

// What the line controls show for a line (bpPSetList Change): its four texts, the menus read from its chmod
// arguments, and the two boxes ticked where the arguments hold "-R". With no line: empty texts, no menu
// selection, both boxes clear.
struct LineView
{
    QString owner;
    QString group;
    QString chownArgs;
    QString chmodArgs;
    PrivMenus menus{NoSelection, NoSelection, NoSelection};
    bool recursiveOwner = false;       // bpROCheckBox
    bool recursivePermissions = false; // bpRPCheckBox

    bool operator==(const LineView& other) const = default;
};
LineView showLine(const BPermissionLine* line);

// The line the controls hold, as the write-back stores it: the path cell and the four text fields.
BPermissionLine shownLine(const QString& pathCell, const LineView& view);

// ---- Which controls the pane enables -----------------------------------------------------------------------------

// The enabled states of the Permissions pane's controls for a selection (set row, line row, lines in the list;
// -1 for no row) and whether a run is in progress. A run locks everything but "Set All", which then reads
// "Stop"; when it ends the states of the selection come back, so the built-in set stays read-only after a run.
// Before the first set is chosen the controls keep the states the layout gives them.
struct PaneState
{
    // Set level.
    bool setList = true;       // bpPermissionSetList
    bool userField = true;     // bpRuserBox
    bool addressField = true;  // bpRipbox
    bool newSetButton = true;  // bpNsetButton
    bool removeSetButton = false; // bpRSetButton
    bool saveScriptButton = true; // bpSaveAsSSButton
    bool logErrorsBox = true;  // bpLogErrorsCheckbox
    // Line level.
    bool lineList = true;       // bpPSetList
    bool lineControls = false;  // the owner and group fields and pick-lists, privilege menus, both boxes, the
                                // chown and chmod fields, "ACL Args…" and "+" under the line list
    bool deleteLineButton = false; // bpDeleteButton
    bool basePathButton = false;   // bpbasepathbutton
    bool pathCellsEditable = false;
    bool lineDragging = false;
    bool setAllButton = false; // bpSetAllButton

    bool operator==(const PaneState& other) const = default;
};
PaneState paneState(int setRow, int lineRow, int lineCount, bool running);

} // namespace permissionstool
