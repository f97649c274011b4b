/*
 * Lists the expected controls of the Mover pane in two runs: the main body as run 5 and one later
 * button as run 14. Any other number gives an empty list. The layout test compares each row with
 * the real control and reads the row order as creation order.
 */
#include "LayoutTable.h"

// The Mover pane (page 2).

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> moverRun(int run)
{
    // Parent of every row in both runs; no control of this pane sits inside another one.
    const QString page = QStringLiteral("PagePanel1/2");
    // Has to come before the test for run 5, which turns away every other number and would drop
    // this button.
    if (run == 14)
        return {{"MoverFolderExclusions", -1, "PushButton", page, {337, 206, 100, 20}, "LT", "Exclusions…", "",
                 "Action"}};
    // From here on only the main run is left, so the long list needs no further condition.
    if (run != 5)
        return {};
    // Smatchmenu, Dmatchmenu and CMMenu bind Open but not Change, so the event test picks a new
    // entry in them and expects no handler to be reached. ReplacePopup starts on its second entry,
    // Replace, because index=1 counts from 0. Controls along the right side end at x 835, for
    // example 716 + 119 for MigrateButton and 20 + 815 for the report.
    return {
        {"SLocText", -1, "TextArea", page, {452, 67, 383, 44}, "LTR", "", "readonly size=11", ""},
        {"SFolder", -1, "TextField", page, {216, 125, 200, 22}, "LT", "Documents", "", ""},
        {"DFolder", -1, "TextField", page, {452, 125, 200, 22}, "LT", "Documents", "", ""},
        {"DLocText", -1, "TextArea", page, {452, 162, 383, 44}, "LTR", "", "readonly size=11", ""},
        {"Smatchmenu", -1, "PopupMenu", page, {180, 74, 120, 20}, "LT", "Username|Short Name", "", "Open"},
        {"FM1", -1, "Label", page, {20, 67, 155, 33}, "LT", "For every home folder name that matches the", "multiline",
         ""},
        {"choosebutton", -1, "PushButton", page, {337, 74, 100, 20}, "LT", "Choose…", "", "Action"},
        {"fm3", -1, "Label", page, {108, 125, 99, 22}, "LT", "the contents of", "right", ""},
        {"fm5", -1, "Label", page, {20, 162, 143, 34}, "LT", "of the matching home directory name:", "multiline", ""},
        {"MigrateButton", -1, "PushButton", page, {716, 243, 119, 20}, "TR", "Migrate All", "disabled size=12",
         "Action"},
        {"fm2", -1, "Label", page, {312, 74, 20, 20}, "LT", "in", "", ""},
        {"Dmatchmenu", -1, "PopupMenu", page, {180, 167, 120, 20}, "LT", "Username|Short Name", "", "Open"},
        {"Dchoosebutton", -1, "PushButton", page, {337, 167, 100, 20}, "LT", "Choose…", "", "Action"},
        {"fm6", -1, "Label", page, {312, 167, 20, 20}, "LT", "in", "", ""},
        {"fmprogressbar", -1, "ProgressBar", page, {20, 245, 673, 20}, "LTR", "", "value=0 max=100", ""},
        {"fmDetailsField", -1, "TextView", page, {20, 308, 815, 229}, "LTRB", "", "readonly vscroll size=11 fixed", ""},
        {"CMMenu", -1, "PopupMenu", page, {21, 125, 80, 22}, "LT", "Copy|Move", "", "Open"},
        {"fm4", -1, "Label", page, {419, 125, 19, 22}, "LT", "to", "right", ""},
        {"SaveReportButton", -1, "PushButton", page, {716, 276, 119, 20}, "TR", "Save Report…", "disabled size=12",
         "Action"},
        {"FMTip", -1, "Label", page, {21, 21, 814, 20}, "LT",
         "Uses imported or formulated Usernames/Names or Short Names. A file or folder names must be imported first. "
         "Full folder permissions are expected.",
         "size=11", ""},
        {"Separator6", -1, "Separator", page, {21, 47, 814, 8}, "LT", "", "", ""},
        {"fm8", -1, "Label", page, {20, 278, 61, 20}, "LT", "Report:", "", ""},
        {"Separator1", -1, "Separator", page, {81, 285, 612, 8}, "LTR", "", "", ""},
        {"VerifyCheckBox", -1, "CheckBox", page, {133, 206, 138, 20}, "LT", "Verify file count", "ticked", ""},
        {"ReplacePopup", -1, "PopupMenu", page, {21, 206, 100, 20}, "LT", "Add|Replace", "index=1", ""},
    };
}
// clang-format on
