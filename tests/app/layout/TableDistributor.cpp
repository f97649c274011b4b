/*
 * Lists the expected controls of the Distributor pane in four separate runs, because the window
 * does not create them all in one go. The caller asks for one run by number and gets its rows in
 * creation order, or an empty list for a number that belongs to another pane. The layout test
 * compares name, geometry, text, state and events with the real controls, and takes the row order
 * as the stacking order.
 */
#include "LayoutTable.h"

#include <QStringList>

// The Distributor pane (page 1).

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> distributorRun(int run)
{
    // Parent of the rows that sit directly on the pane. Controls in a group box or an image well
    // name that control as parent instead.
    const QString page = QStringLiteral("PagePanel1/1");
    // The run numbers are shared among the panes: 3, 6 and 9 select Permissions rows, 5 and 14
    // Mover rows. A number used here must not be used there as well.
    switch (run) {
    // The three buttons overlap by one pixel: + covers x -2 to 33, - covers 32 to 67, and the save
    // button 66 to 193, which is also the width of DistListbox. The rows run from right to left,
    // so + is created last and lies on top at the shared edge.
    case 2:
        return {
            {"distSaveAsSSButton", -1, "BevelButton", page, {66, 533, 127, 25}, "LB", "Save as Shell Script…",
             "bevel=flat size=11", "Action"},
            {"DistRemoveButton", -1, "BevelButton", page, {32, 533, 35, 25}, "LB", "-",
             "disabled bevel=flat size=14 bold", "Action"},
            {"DistAddButton", -1, "BevelButton", page, {-2, 533, 35, 25}, "LB", "+", "bevel=flat size=14 bold",
             "Action"},
        };
    // Radio buttons that share a name are told apart by index, and the rows keep their creation
    // order, which is not the index order: copydelete comes as 2, 1, 0, and Label1 stands between
    // within 1 and within 0. Texts are compared exactly, so the space at the end of the last
    // cpPopup entry counts. The state index=-1 means that a menu opens with nothing chosen, as
    // PopupMenu1 does with its 19 folders.
    case 4:
        return {
            {"GroupBox1", -1, "GroupBox", page, {207, 104, 368, 38}, "LT", "", "", ""},
            {"copydelete", 2, "RadioButton", "GroupBox1", {464, 113, 104, 20}, "LT", "delete from", "", "Action"},
            {"copydelete", 1, "RadioButton", "GroupBox1", {302, 113, 150, 20}, "LT", "delete then copy to", "",
             "Action"},
            {"copydelete", 0, "RadioButton", "GroupBox1", {216, 113, 74, 20}, "LT", "copy to", "chosen", "Action"},
            {"SourceLabel", -1, "Label", page, {205, 14, 137, 20}, "LT", "Source file or folder:", "", ""},
            {"SourceWell", -1, "ImageWell", page, {205, 38, 630, 54}, "LR", "", "", "DropObject; Open"},
            {"SourcePathLabel", -1, "Label", "SourceWell", {260, 53, 499, 27}, "LTR", "Drop source file or folder here",
             "multiline colour=#7d7d7d size=11", ""},
            {"SelectSourceButton", -1, "BevelButton", "SourceWell", {767, 46, 61, 18}, "TR", "Select…",
             "bevel=rounded size=11", "Action"},
            {"ShowSourceButton", -1, "BevelButton", "SourceWell", {767, 67, 61, 18}, "TR", "Show",
             "bevel=rounded size=11", "Action"},
            {"SourceCanvas", -1, "Canvas", "SourceWell", {216, 50, 32, 32}, "LT", "", "", "Paint"},
            {"DestinationLabel", -1, "Label", page, {205, 154, 179, 20}, "LT", "Destination folder:", "", ""},
            {"DestinationWell", -1, "ImageWell", page, {205, 177, 630, 54}, "LR", "", "", "Open; DropObject"},
            {"ShowDestinationButton", -1, "BevelButton", "DestinationWell", {767, 206, 61, 18}, "TR", "Show",
             "bevel=rounded size=11", "Action"},
            {"SelectDestinationButton", -1, "BevelButton", "DestinationWell", {767, 185, 61, 18}, "TR", "Select…",
             "bevel=rounded size=11", "Action"},
            {"DestinationPathLabel", -1, "Label", "DestinationWell", {260, 192, 499, 27}, "LTR",
             "Drop parent destination folder here", "multiline colour=#7d7d7d size=11", ""},
            {"DestinationCanvas", -1, "Canvas", "DestinationWell", {216, 189, 32, 32}, "LT", "", "", "Paint"},
            {"PopupMenu1", -1, "PopupMenu", page, {324, 292, 23, 20}, "LT",
             QStringList{"/", "/Applications/", "/Desktop/", "/Documents/", "/Library/",
                         "/Library/Application Support/", "/Library/Caches/", "/Library/Cookies/", "/Library/Fonts/",
                         "/Library/iTunes/", "/Library/Mail/", "/Library/Mail Downloads/", "/Library/Safari/",
                         "/Library/Widgets/", "/Movies/", "/Music/", "/Pictures/", "/Public/", "/Sites/"}
                 .join('|'),
             "index=-1", "Change"},
            {"subfolderLabel", -1, "Label", page, {207, 293, 111, 20}, "LT", "in user subfolder", "", ""},
            {"GroupBox2", -1, "GroupBox", page, {207, 242, 536, 38}, "LT", "", "", ""},
            {"within", 3, "RadioButton", "GroupBox2", {628, 251, 99, 20}, "LT", "usernames", "", "Action"},
            {"within", 2, "RadioButton", "GroupBox2", {511, 251, 104, 20}, "LT", "short names", "", "Action"},
            {"within", 1, "RadioButton", "GroupBox2", {381, 251, 118, 20}, "LT", "visible folders", "chosen", "Action"},
            {"Label1", -1, "Label", "GroupBox2", {216, 251, 45, 20}, "LT", "within", "", ""},
            {"within", 0, "RadioButton", "GroupBox2", {273, 251, 96, 20}, "LT", "all folders", "", "Action"},
            {"subfolderbox", -1, "TextField", page, {352, 292, 483, 22}, "LT", "/", "", "TextChange"},
            {"DistStartButton", -1, "PushButton", page, {755, 326, 80, 20}, "TR", "Start", "disabled default",
             "Action; Open"},
            {"distProgressBar", -1, "ProgressBar", page, {207, 327, 536, 20}, "LTR", "", "value=0 max=500", ""},
            {"cplabel", -1, "Label", page, {582, 112, 82, 20}, "LT", "cp options:", "right", ""},
            {"cpArgsField", -1, "TextField", page, {703, 112, 40, 22}, "LT", "-a", "", "TextChange"},
            {"cpPopup", -1, "PopupMenu", page, {676, 113, 23, 20}, "LT",
             "-a (same as -pPR)|-p (preserve attributes)|-P|-R|-X (no EAs or resource forks) ", "index=-1", "Change"},
            {"DistLogTextArea", -1, "TextArea", page, {207, 359, 628, 175}, "LTRB", "", "readonly vscroll size=11 fixed",
             ""},
            {"DistListbox", -1, "Listbox", page, {0, 0, 193, 534}, "LTB", "",
             "cols=3 widths=24,*,24 rowheight=24 required reorder hscroll striped",
             "Change; CellBackgroundPaint; CellTextPaint; CellTextChange; Open; DragReorderRows; DropObject; KeyDown"},
        };
    // A single label, created apart from the rest of the pane. It ends at 638 + 197 = 835, the
    // right edge that the wells and the Start button keep too.
    case 8:
        return {{"bpLoginstatfield1", -1, "Label", page, {638, 10, 197, 16}, "LTR", "Requires an admin user password",
                 "right multiline size=11", ""}};
    // Created last on this pane, so it is also the last stop in the keyboard order that the layout
    // test expects for the Distributor.
    case 13:
        return {{"DistSetOwnerCheckbox", -1, "CheckBox", page, {546, 153, 289, 20}, "LT",
                 "Set owner to destination user folder name", "", "Action"}};
    }
    // Reached for every number without a case above. An empty list adds no rows, so asking for a
    // run of another pane does no harm.
    return {};
}
// clang-format on
