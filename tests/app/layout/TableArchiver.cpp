/*
 * Lists what the layout test expects of the Archiver pane, one row per control: name, index,
 * class, parent, rectangle, anchors, text, state and events. Rectangles are in window coordinates,
 * even for a control that sits inside another. The order of the rows is checked too, as creation
 * order and as stacking order, so a new row belongs where the window creates its control.
 */
#include "LayoutTable.h"

// The Archiver pane (page 4), run 7.

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> archiverRun()
{
    const QString page = QStringLiteral("PagePanel1/4");
    // The well is a control of the pane and also the parent of five others. Their rectangles still
    // count from the window: the well covers x 239 to 835 and y 87 to 141, and the Show button at
    // 767, 116 lies within that.
    const QString well = QStringLiteral("zipDestinationWell");
    // Both label menus put one entry of their own in front of these eight, so a colour has the
    // same position in each: None is entry 1 and Red entry 2, counted from 0.
    const QString labels = QStringLiteral("None|Red|Orange|Yellow|Green|Blue|Purple|Gray");
    // Neighbours share a border by overlapping one pixel. The folder button runs from x -1 to 150
    // while Rectangle6 starts at 149, and the list ends at y 534 while both of them start at 533.
    return {
        {"zipDestinationLabel", -1, "Label", page, {239, 64, 145, 20}, "LT", "Destination folder:", "", ""},
        {"zipDestinationWell", -1, "ImageWell", page, {239, 87, 596, 54}, "LR", "", "", "Open; DropObject"},
        {"zipShowDestinationButton", -1, "BevelButton", well, {767, 116, 61, 18}, "TR", "Show", "bevel=rounded size=11",
         "Action"},
        {"zipSelectDestinationButton", -1, "BevelButton", well, {767, 95, 61, 18}, "TR", "Select…",
         "bevel=rounded size=11", "Action"},
        {"zipDestinationPathLabel", -1, "Label", well, {294, 102, 465, 27}, "LTR", "Drop destination folder here",
         "multiline colour=#7d7d7d size=11", ""},
        {"zipDestinationCanvas", -1, "Canvas", well, {250, 99, 32, 32}, "LT", "", "", "Paint"},
        {"zipStartButton", -1, "PushButton", page, {755, 191, 80, 20}, "TR", "Start", "disabled", "Action; Open"},
        {"zipProgressBar", -1, "ProgressBar", page, {239, 193, 504, 20}, "LTR", "", "value=0 max=500", ""},
        {"zipListbox", -1, "Listbox", page, {0, 0, 227, 534}, "LTB", "",
         "cols=2 widths=150 heading=[User|Label] rowheight=20 multiple hscroll striped size=11",
         "CellBackgroundPaint; Open; DropObject; CompareRows; CellAction"},
        {"zipDropLabel", -1, "Label", "zipListbox", {16, 28, 134, 16}, "LT", "Drop source folder here",
         "colour=#7e7e7e size=11", ""},
        {"zipSetLabelLabel", -1, "Label", page, {239, 154, 280, 20}, "LT",
         "Set Finder labels for source users' folder to:", "", ""},
        {"zipSetLabelMenu", -1, "PopupMenu", page, {524, 153, 130, 20}, "LT", "Don't Change|" + labels, "", ""},
        {"zipSelectLabelMenu", -1, "PopupMenu", page, {539, 10, 130, 20}, "LT", "any|" + labels, "", "Change"},
        {"zipWithLabel", -1, "Label", page, {495, 11, 32, 20}, "LT", "with", "right", ""},
        {"Separator9", -1, "Separator", page, {239, 43, 596, 9}, "LT", "", "", ""},
        {"Rectangle6", -1, "Rectangle", page, {149, 533, 707, 25}, "LRB", "",
         "fill=#f3f3f3 border=1 edges=#949494,#949494", ""},
        {"zipChooseSourceFolder", -1, "BevelButton", page, {-1, 533, 151, 25}, "LB", "Users' parent folder…",
         "bevel=flat size=11", "Action"},
        {"zipSourceLabel", -1, "Label", page, {162, 538, 680, 16}, "LRB", "", "size=11", ""},
        {"zipLogTextArea", -1, "TextArea", page, {239, 283, 596, 238}, "LTRB", "", "readonly vscroll size=11 fixed", ""},
        {"zipSelectMenu", -1, "PopupMenu", page, {286, 10, 200, 20}, "LT",
         "all|none|usernames|short names|those not in usernames|those not in short names", "", "Change"},
        {"zipSelectLabel", -1, "Label", page, {239, 11, 43, 20}, "LT", "Select", "", ""},
        {"zipFinderLabel", -1, "Label", page, {681, 11, 78, 20}, "LT", "Finder label", "", ""},
        {"zip2ndProgressbar", -1, "ProgressBar", page, {239, 231, 596, 12}, "LTR", "", "value=0 max=500", ""},
        {"zipProgressLabel", -1, "Label", page, {239, 251, 596, 20}, "LTR", "", "size=11", ""},
    };
}
// clang-format on
