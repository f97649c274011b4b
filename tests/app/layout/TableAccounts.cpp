/*
 * Holds the expected rows for creation runs 1, 10, 12 and 15, and joins all fifteen runs into the
 * full table. Each row is plain data in the terms LayoutProbe uses when it reads a control back,
 * so a change to the wording there needs the same change here. Rows stand in creation order, both
 * within a run and across the runs, and a container in these runs comes before the controls that
 * name it as parent.
 */
#include "LayoutTable.h"

// The page panel, the Accounts pane outside the formula tabs (page 0) and the
// window's own objects.

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> accountsRun(int run)
{
    // The numbers are zero-based positions in TabPanel1's captions,
    // "Data|Concatenation|Duplicates|Export". Reordering the captions means renumbering these
    // parents too.
    const QString data = QStringLiteral("TabPanel1/0");
    const QString concatenation = QStringLiteral("TabPanel1/1");
    const QString duplicates = QStringLiteral("TabPanel1/2");
    const QString exportTab = QStringLiteral("TabPanel1/3");
    // Labels with this parent still give their rectangles in window content coordinates, not
    // relative to the rectangle.
    const QString header = QStringLiteral("Rectangle4");
    switch (run) {
    // This rectangle fills the whole 855 x 558 content area and is locked on all four edges, so it
    // grows with the window.
    case 1:
        return {{"PagePanel1", -1, "PagePanel", "content", {0, 0, 855, 558}, "LTRB", "", "pages=5", ""}};
    case 10:
        // An index of -1 marks a control found by name alone. State words must follow the order in
        // which describeState adds them: the kind's own settings first, then size, bold and fixed,
        // as in "readonly vscroll size=12 fixed".
        return {
            {"TabPanel1", -1, "TabPanel", "PagePanel1/0", {20, 12, 815, 519}, "LTRB",
             "Data|Concatenation|Duplicates|Export", "", ""},
            {"Rectangle4", -1, "Rectangle", concatenation, {40, 46, 775, 42}, "LTR", "",
             "fill=#f3f3f3 border=1 edges=#d2d2d2,#d2d2d2", ""},
            {"pwlabel", -1, "Label", header, {558, 64, 250, 20}, "TR", "Untitled", "right", ""},
            {"StaticText13", -1, "Label", header, {623, 47, 185, 20}, "TR", "Password", "right bold", ""},
            {"snlabel", -1, "Label", header, {303, 64, 250, 20}, "LT", "Untitled", "centre", ""},
            {"ShortNameCenter", -1, "Label", header, {303, 47, 250, 20}, "LT", "Short Name", "centre bold", ""},
            {"unlabel", -1, "Label", header, {47, 64, 250, 20}, "LT", "Untitled", "", ""},
            {"StaticText5", -1, "Label", header, {47, 47, 162, 20}, "LT", "Real Name / Username", "bold", ""},
            {"Grid1", -1, "GridBox", data, {40, 107, 775, 403}, "LTRB", "",
             "cols=1 heading=[ ] rowheight=16 multiple hscroll resizable striped size=10",
             "Change; CellBackgroundPaint; CellTextChange; CompareRows"},
            {"CreateButton", -1, "PushButton", exportTab, {564, 66, 95, 20}, "TR", "Export…", "disabled", "Action"},
            {"previewbutton", -1, "PushButton", exportTab, {457, 66, 95, 20}, "TR", "Preview…", "disabled", "Action"},
            {"SetupButton", -1, "PushButton", exportTab, {253, 66, 95, 20}, "LT", "Setup…", "", "Action"},
            {"ExportSelPopup", -1, "PopupMenu", exportTab, {40, 66, 201, 20}, "LT",
             "OS X Server Users:|OS X Server Computers:|Custom Text:|Folders:|Tapwright:|Lexidrill:", "",
             "Open; Change"},
            {"AppendReportField", -1, "TextView", duplicates, {40, 123, 775, 387}, "LTRB", "",
             "readonly vscroll size=12 fixed", ""},
            {"InternalDupCheckBox", -1, "CheckBox", duplicates, {40, 66, 250, 20}, "LT",
             "Check internally (recommended)", "ticked", "Action"},
            {"MoreOrderlyCheckbox", -1, "CheckBox", duplicates, {551, 91, 284, 20}, "LT",
             "More orderly (but slower) short names", "", ""},
            {"DupNumberBox", -1, "CheckBox", duplicates, {531, 66, 284, 20}, "LT", "Append number for duplicates", "",
             ""},
        };
    // These controls sit on pages that already exist from run 10, so this run has to come later.
    // ExportTabPanel is itself on tab 3 of TabPanel1 and is followed by its own two tabs'
    // contents, whose parents are numbered the same way.
    case 12:
        return {
            {"NOULabel", -1, "Label", data, {691, 67, 124, 20}, "TR", "Rows: 0", "right size=11", ""},
            {"StaticText18", -1, "Label", data, {162, 66, 303, 21}, "LT",
             "Drag on the leftmost column for multiple selection", "size=11", ""},
            {"RemoveRowButton", -1, "PushButton", data, {40, 67, 110, 20}, "LT", "Remove Row", "disabled size=12",
             "Action"},
            {"ExportToServerButton", -1, "PushButton", exportTab, {671, 66, 144, 20}, "TR", "Send to Server…",
             "disabled", "Action"},
            {"NIDupPopup", -1, "PopupMenu", duplicates, {294, 90, 171, 20}, "LT", "None|/LDAPv3/127.0.0.1|/Local/Default",
             "", "Change"},
            {"Label2", -1, "Label", duplicates, {60, 90, 228, 20}, "LT", "Check accounts on this computer's:", "", ""},
            {"ExportTabPanel", -1, "TabPanel", exportTab, {40, 98, 775, 413}, "LTRB", "Preview|Send to Server Log", "",
             ""},
            {"PreVWindowListBox", -1, "GridBox", "ExportTabPanel/0", {40, 136, 775, 375}, "LTRB", "",
             "cols=0 heading=[] rowheight=16 multiple hscroll resizable striped size=10",
             "CellBackgroundPaint; CompareRows"},
            {"SendtoServerLogTextArea", -1, "TextArea", "ExportTabPanel/1", {40, 136, 775, 375}, "LTRB", "",
             "readonly vscroll", ""},
            {"StaticText1", -1, "Label", "PagePanel1/0", {13, 537, 829, 12}, "LRB", "", "size=10", ""},
        };
    // These objects belong to the window itself and have no checked position, hence the empty
    // rectangle and anchors. Timers and shells are not widgets, so their state holds only mode and
    // period, without any font tokens.
    case 15:
        return {
            {"sh", -1, "Shell", "window", {}, "", "", "mode=0", ""},
            {"Toolbar11", -1, "Toolbar1", "window", {}, "", "", "", "Action; Open"},
            {"bpTimer1", -1, "Timer", "window", {}, "", "", "mode=0 period=10000", "Action"},
            {"bpsh", -1, "Shell", "window", {}, "", "", "mode=2", "DataAvailable"},
            {"ATimer", -1, "Timer", "window", {}, "", "", "mode=2 period=250", "Action"},
            {"zipTimer", -1, "Timer", "window", {}, "", "", "mode=0 period=250", ""},
        };
    }
    // A run number not handled above gives an empty list rather than an error, so it would add no
    // rows to the table.
    return {};
}

QList<LayoutRow> layoutTable()
{
    // The run numbers rise from 1 to 15 without a gap. The calls switch between the functions
    // because the controls of one pane are not all created together, so grouping the calls by pane
    // would break the creation order.
    QList<LayoutRow> rows;
    rows += accountsRun(1);
    rows += distributorRun(2);
    rows += permissionsRun(3);
    rows += distributorRun(4);
    rows += moverRun(5);
    rows += permissionsRun(6);
    // This function and formulasRun take no number because each covers a single run, 7 and 11.
    // Each run must be added exactly once, or its controls would be missing or listed twice.
    rows += archiverRun();
    rows += distributorRun(8);
    rows += permissionsRun(9);
    rows += accountsRun(10);
    rows += formulasRun();
    rows += accountsRun(12);
    rows += distributorRun(13);
    rows += moverRun(14);
    rows += accountsRun(15);
    return rows;
}
// clang-format on
