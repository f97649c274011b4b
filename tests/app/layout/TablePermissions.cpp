/*
 * Lists the expected controls of the Permissions pane in three runs, picked by number: the buttons
 * under the list of sets, the main body, and two controls created later for the arguments. Rows
 * keep the order in which the window creates the controls, which the layout test also takes as
 * stacking order. A number without a run here gives an empty list.
 */
#include "LayoutTable.h"

// The Permissions pane (page 3).

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> permissionsRun(int run)
{
    // Parent of all rows in the three runs. Nothing on this pane is nested, so the rows overlap
    // and stack only as siblings.
    const QString page = QStringLiteral("PagePanel1/3");
    // Entries of the three bpPrivMenu controls, kept in one place because all three must offer the
    // same four choices in the same order. Both strings are declared ahead of the switch, since
    // C++ does not let a later case label jump past an initialisation.
    const QString privileges =
        QStringLiteral("Read & Write (rwx)|Read only (r-x)|Write only (-wx)|No Access (---)");
    switch (run) {
    // Same places as the button row of the Distributor, but created from left to right. The
    // buttons overlap by one pixel at x 32 and x 66, so here the right-hand neighbour lies on top
    // at each shared edge, where on the Distributor it is the left-hand one.
    case 3:
        return {
            {"bpNsetButton", -1, "BevelButton", page, {-2, 533, 35, 25}, "LB", "+", "bevel=flat size=14 bold", "Action"},
            {"bpRSetButton", -1, "BevelButton", page, {32, 533, 35, 25}, "LB", "-", "disabled bevel=flat size=14 bold",
             "Action"},
            {"bpSaveAsSSButton", -1, "BevelButton", page, {66, 533, 127, 25}, "LB", "Save as Shell Script…",
             "bevel=flat size=11", "Action"},
        };
    // The bpPrivMenu indices start at 1, so the test knows them as bpPrivMenu(1) to bpPrivMenu(3).
    // Their sizes differ by a pixel or two, and since rectangles are compared exactly, evening
    // them out here would fail. Rows marked hidden, bpSeparator1 and bpProgressWheel1, still have
    // their rectangle checked; only the demand that they be visible is dropped. The tab at the
    // front of the bpPermissionSetList text is part of the comparison too.
    case 6:
        return {
            {"bpRuserBox", -1, "TextField", page, {267, 37, 140, 23}, "LT", "root", "", "TextChange"},
            {"bpRipbox", -1, "TextField", page, {549, 37, 286, 22}, "LTR", "", "", "TextChange"},
            {"bpPSetList", -1, "Listbox", page, {206, 79, 319, 195}, "LTR", "",
             "cols=2 widths=20 rowheight=16 required reorder striped size=11",
             "Open; Change; CellBackgroundPaint; DragReorderRows; CellTextChange"},
            {"bpOwnerField", -1, "TextField", page, {582, 79, 95, 19}, "TR", "", "disabled size=11", "TextChange"},
            {"bpGroupField", -1, "TextField", page, {582, 104, 95, 19}, "TR", "", "disabled size=11", "TextChange"},
            {"bpSetAllButton", -1, "PushButton", page, {745, 309, 90, 20}, "TR", "Set All", "", "Action"},
            {"bpOwnerMenu", -1, "PopupMenu", page, {686, 80, 19, 20}, "TR", "<Username>|root",
             "disabled index=-1 size=10", "Change"},
            {"bpStaticText2", -1, "Label", page, {532, 81, 44, 16}, "TR", "Owner:", "right size=11 bold", ""},
            {"bpStaticText3", -1, "Label", page, {532, 106, 44, 16}, "TR", "Group:", "right size=11 bold", ""},
            {"bpStaticText4", -1, "Label", page, {609, 128, 80, 16}, "TR", "Everyone", "right size=11", ""},
            {"bpGroupMenu", -1, "PopupMenu", page, {686, 103, 19, 20}, "TR", "staff|wheel", "disabled index=-1 size=10",
             "Change"},
            {"bpPrivMenu", 1, "PopupMenu", page, {718, 79, 117, 20}, "TR", privileges, "disabled size=10", "Change"},
            {"bpPrivMenu", 2, "PopupMenu", page, {718, 103, 118, 18}, "TR", privileges, "disabled size=10", "Change"},
            {"bpPrivMenu", 3, "PopupMenu", page, {718, 127, 118, 20}, "TR", privileges, "disabled size=10", "Change"},
            {"bpROCheckBox", -1, "CheckBox", page, {536, 155, 304, 20}, "TR",
             "Copy owner/group to all contained folders and files", "size=11", "Action"},
            {"bpRPCheckBox", -1, "CheckBox", page, {536, 181, 304, 20}, "TR",
             "Copy permissions to all contained folders and files", "size=11", "Action"},
            {"bpProgressBar", -1, "ProgressBar", page, {206, 311, 527, 20}, "LTR", "", "value=0 max=100", ""},
            {"bpSeparator3", -1, "Separator", page, {205, 67, 630, 3}, "LTR", "", "", ""},
            {"bpStaticText9", -1, "Label", page, {205, 38, 57, 20}, "LT", "As User:", "", ""},
            {"bpStaticText10", -1, "Label", page, {418, 38, 119, 20}, "LT", "on computer at IP:", "", ""},
            {"bpResultField", -1, "TextArea", page, {206, 369, 629, 165}, "LTRB", "", "readonly vscroll size=11 fixed",
             "TextChange"},
            {"bpPermissionSetList", -1, "Listbox", page, {0, 0, 193, 534}, "LTB", "\tUser folder defaults",
             "cols=2 widths=24 rowheight=24 required reorder hscroll striped",
             "CellBackgroundPaint; Open; Change; DragReorderRows; CellTextChange"},
            {"bpNewButton", -1, "BevelButton", page, {206, 273, 35, 25}, "LT", "+", "bevel=flat size=14 bold", "Action"},
            {"bpDeleteButton", -1, "BevelButton", page, {240, 273, 35, 25}, "LT", "-",
             "disabled bevel=flat size=14 bold", "Action"},
            {"bpStaticText21", -1, "Label", page, {537, 211, 89, 16}, "TR", "chown Args:", "right size=11 bold", ""},
            {"bpStaticText31", -1, "Label", page, {532, 247, 94, 16}, "TR", "chmod Args:", "right size=11 bold", ""},
            {"bpChownArgField", -1, "TextField", page, {638, 207, 197, 22}, "TR", "", "disabled size=11", "TextChange"},
            {"bpLogErrorsCheckbox", -1, "CheckBox", page, {717, 343, 118, 20}, "TR", "Only Log Errors", "ticked", ""},
            {"bpSeparator1", -1, "Separator", page, {267, 352, 422, 5}, "LTR", "", "hidden", ""},
            {"bpStaticText1", -1, "Label", page, {206, 343, 49, 20}, "LT", "Details", "", ""},
            {"bpLoginstatfield", -1, "Label", page, {205, 10, 610, 16}, "LTR",
             "Most permissions require an admin user. Remote Login must be on for other users or computers.",
             "multiline size=11", ""},
            {"bpProgressWheel1", -1, "ProgressWheel", page, {819, 10, 16, 16}, "TR", "", "hidden disabled", ""},
            {"bpbasepathbutton", -1, "BevelButton", page, {398, 273, 127, 25}, "TR", "Choose Base Path…",
             "bevel=flat size=11", "Action"},
        };
    // These two belong beside the chmod label of run 6 but are created after the rest of the pane,
    // so they need a run of their own. The button ends at 539 + 89 = 628, which leaves 10 pixels
    // before the field at 638.
    case 9:
        return {
            {"bpChmodArgField", -1, "TextArea", page, {638, 241, 197, 58}, "TR", "", "size=11", "TextChange"},
            {"ACLArgsButton", -1, "BevelButton", page, {539, 267, 89, 25}, "TR", "ACL Args…", "bevel=small size=11",
             "Action"},
        };
    }
    // Any number without a case falls through to here and contributes no rows.
    return {};
}
// clang-format on
