/*
 * Lists the expected controls of the nested tab panel where the formulas for user names, short
 * names and passwords are built. The panel's own row comes first, because the rows after it name
 * one of its tabs, or a rectangle on a tab, as parent. Text that spans several lines is put
 * together by a small helper, and the three help rectangles share one state string. The layout
 * test compares texts and states character by character and takes the row order as creation and
 * stacking order, so neither wording nor order can be tidied freely.
 */
#include "LayoutTable.h"

#include <QStringList>

// The formula tabs inside the "Concatenation" tab, run 11: user names (tab 0),
// short names (tab 1) and passwords (tab 2), in the window's creation order,
// which interleaves the three tabs.

namespace {

// Joins the lines of a help label with a newline between them and none at the end: the five tag
// lines of StaticText351 hold four newlines. One entry comes back unchanged, and an empty list
// gives an empty string. Spaces inside an entry are kept, which the indented third line of that
// label relies on.
QString lines(const QStringList& list)
{
    return list.join('\n');
}

// State shared by Rectangle1, Rectangle3 and Rectangle5, one on each tab, so a change here changes
// what is expected of all three. The test compares the whole string with what describeState
// returns, so the words must stay in the order that function writes them. The events column is
// sorted before it is compared and has no such rule.
const char* kHelpBox = "fill=#eef3fe border=1 edges=#b8b2be,#b8b2be";

} // namespace

// The rows keep one control to a line, like the layout table they check.
// clang-format off
QList<LayoutRow> formulasRun()
{
    // The number after the slash is the tab's position, counted from 0, and matches the order of
    // the captions in the TabPanel2 row: 0 is Real Name / Username, 1 is Short Name and 2 is
    // Passwords. Reordering the captions would mean changing these parents too. Tab 0 is the one
    // the layout test expects to be current in a new window.
    const QString tab0 = QStringLiteral("TabPanel2/0");
    // The short-name formula field here has an empty state, while its counterparts on the other
    // two tabs carry limit=30. The typing test relies on that difference: 35 typed characters all
    // stay in constructionfields, but only 30 stay in constructionfield and pwconstructionfield.
    const QString tab1 = QStringLiteral("TabPanel2/1");
    // Names on this tab can look like indexed ones without being so. StaticText351 and
    // StaticText161 are plain names with index -1; a control with a real index is written with
    // brackets, as in copydelete(2). Names must be unique across the whole table, so a new label
    // cannot reuse a number from another tab.
    const QString tab2 = QStringLiteral("TabPanel2/2");
    // The eight name parts offered on tab 0. ucmenu shows them as they are, while ucmenu3 puts
    // None in front, which moves each part down by one: User ID is entry 3 in ucmenu and entry 4
    // in ucmenu3, counted from 0. The short-name menus spell out their own lists, since they begin
    // with two Username entries and ucmenus3 adds the tag to each part.
    const QString parts = QStringLiteral("First Name|Last Name|First Initial|User ID|Group|Last Name 3|Last Name 6|"
                                         "Last Name 7");
    // The rows jump between the tabs because the window creates them that way; grouping them by
    // tab would break the check of the creation order. Labels on a help rectangle have it as
    // parent but keep window coordinates: Rectangle1 starts at 52, 126 and StaticText24 at 62,
    // 131, which is 10 pixels in and 5 down. Where a long text is split into several literals, the
    // compiler joins them with nothing between, so the space at the break must stay inside a
    // literal. The double space after some <i#> tags is part of the expected text as well.
    return {
        {"TabPanel2", -1, "TabPanel", "TabPanel1/1", {40, 91, 775, 429}, "LTRB",
         "Real Name / Username|Short Name|Passwords", "", ""},
        {"constructionfield", -1, "TextField", tab0, {125, 320, 240, 22}, "LT", "", "limit=30", "TextChange"},
        {"ucmenu", -1, "PopupMenu", tab0, {125, 285, 130, 20}, "LT", parts, "", "Open; Change"},
        {"ucmenu3", -1, "PopupMenu", tab0, {390, 285, 130, 20}, "LT", "None|" + parts, "", "Open; Change"},
        {"ucmenu2", -1, "PopupMenu", tab0, {268, 285, 110, 20}, "LT", "None|Dot|Dash|Underscore|Space", "disabled",
         "Open; Change"},
        {"OverwriteUsernameBox", -1, "CheckBox", tab0, {125, 445, 227, 20}, "LT", "Overwrite imported usernames", "",
         "Action"},
        {"RemoveHyphenBox", -1, "CheckBox", tab0, {125, 385, 339, 20}, "LT",
         "Only use first name of hyphenated last name", "", "Action"},
        {"StripAccentsBox", -1, "CheckBox", tab0, {125, 415, 241, 20}, "LT", "Remove accents from characters", "",
         "Action"},
        {"StaticText10", -1, "Label", tab0, {77, 353, 41, 20}, "LT", "Case:", "right", ""},
        {"CaseMenu", -1, "PopupMenu", tab0, {125, 352, 164, 20}, "LT", "None|lowercase|UPPERCASE|Title Case", "",
         "Change"},
        {"fdbox", -1, "PopupMenu", tab0, {695, 321, 50, 20}, "LT", "1|2|3", "", "Change"},
        {"StaticText6", -1, "Label", tab0, {390, 321, 293, 20}, "LT", "Fixed digits For repeating username numbers:",
         "right", ""},
        {"StaticText8", -1, "Label", tab0, {55, 479, 574, 31}, "LT",
         "Imported User IDs are not exported when repeating usernames are used. It is still possible to have Kavrelund "
         "assign them incrementally. Repeating is also applied to shortnames in OS X Server.",
         "multiline size=11", ""},
        {"StaticText22", -1, "Label", tab0, {64, 321, 55, 20}, "LT", "Formula:", "right", ""},
        {"StaticText21", -1, "Label", tab0, {47, 286, 71, 20}, "LT", "Examples:", "right", ""},

        {"constructionfields", -1, "TextField", tab1, {124, 351, 240, 22}, "LT", "", "", "TextChange"},
        {"StaticText27", -1, "Label", tab1, {47, 316, 71, 20}, "LT", "Examples:", "right", ""},
        {"StaticText25", -1, "Label", tab1, {62, 352, 56, 20}, "LT", "Formula:", "right", ""},
        {"ucmenus2", -1, "PopupMenu", tab1, {266, 315, 110, 20}, "LT", "None|Dash|Underscore", "disabled", "Change"},
        {"ucmenus3", -1, "PopupMenu", tab1, {388, 315, 130, 20}, "LT",
         "None|Username 8 <u8>|Username 5 <u5>|First Name <f0>|Last Name <l0>|First Initial <f1>|User ID <i0>|"
         "Group <g0>|Last Name 3 <l3>|Last Name 6 <l6>|Last Name 7 <l7>",
         "", "Change"},
        {"ucmenus", -1, "PopupMenu", tab1, {124, 315, 130, 20}, "LT",
         "Username 8|Username 5|First Name|Last Name|First Initial|User ID|Group|Last Name 3|Last Name 6|Last Name 7",
         "", "Change"},

        {"PresetNamefield", -1, "TextField", tab2, {126, 276, 210, 22}, "LT", "", "disabled",
         "KeyDown; TextChange; LostFocus"},
        {"StaticText36", -1, "Label", tab2, {66, 276, 54, 20}, "LT", "Name:", "right", ""},
        {"removebutton", -1, "BevelButton", tab2, {383, 245, 35, 22}, "LT", "-", "disabled bevel=flat size=14 bold",
         "Action"},
        {"Addbutton", -1, "BevelButton", tab2, {349, 245, 35, 22}, "LT", "+", "bevel=flat size=14 bold", "Action"},
        {"typemenu", -1, "PopupMenu", tab2, {126, 246, 211, 20}, "LT",
         "word# ASIP 1|word# ASIP 2|word#|word-word|username|username 3 character|username 4 character|"
         "word# Rostaline (7)",
         "", "Change"},
        {"StaticText31", -1, "Label", tab2, {54, 248, 66, 16}, "LT", "Presets:", "right", ""},
        {"LCBox", -1, "CheckBox", tab2, {126, 463, 282, 20}, "LT", "Set all exported passwords to lowercase", "",
         "Action"},
        {"oipbox", -1, "CheckBox", tab2, {126, 433, 220, 20}, "LT", "Overwrite Imported Passwords", "", "Action"},
        {"StaticText28", -1, "Label", tab2, {79, 388, 257, 28}, "LT",
         "Passwords based on short names only apply to OS X Server and Custom Text exports.", "multiline size=11", ""},
        {"PasswordFromMenu", -1, "PopupMenu", tab2, {197, 357, 139, 20}, "LT", "Username|Short name", "", "Change"},
        {"StaticText11", -1, "Label", tab2, {56, 359, 132, 19}, "LT", "Passwords based on:", "", ""},
        {"pwconstructionfield", -1, "TextField", tab2, {125, 315, 211, 22}, "LT", "", "limit=30",
         "TextChange; LostFocus"},
        {"StaticText26", -1, "Label", tab2, {53, 318, 66, 16}, "LT", "Formula:", "right", ""},
        {"Rectangle1", -1, "Rectangle", tab2, {52, 126, 750, 112}, "LTR", "", kHelpBox, ""},
        {"StaticText351", -1, "Label", "Rectangle1", {250, 164, 310, 70}, "LT",
         lines({"<i#> imported user id (# = 0-9) rightmost characters",
                "<d#> imported student id (# = 0-9) rightmost characters", "          # = characters where 0 = entire",
                "<p#> imported password (# = 0-9)", "<replacetag#> where # = the imported replacement tag"}),
         "multiline size=10", ""},
        {"StaticText32", -1, "Label", "Rectangle1", {623, 164, 167, 70}, "LT",
         lines({"<fw#> first word (# = 0-9)", "<sw#> second word (# = 0-9)", "<aw#> 6 letter word (# = 0-5)",
                "<n#> number (# = 0-4)", "(Uppercase tag=uppercase word)"}),
         "multiline size=10", ""},
        {"StaticText30", -1, "Label", "Rectangle1", {623, 144, 150, 20}, "LT", "Algorithm-generated tags",
         "size=10 bold", ""},
        {"StaticText35", -1, "Label", "Rectangle1", {62, 164, 176, 70}, "LT",
         lines({"<u#> username (# = 0-9)", "<g#> group (# = 0-9)", "<f#> first name (# = 0-9)",
                "<m#> middle name (# = 0-9)", "<l#> last name (# = 0-9)"}),
         "multiline size=10", ""},
        {"StaticText24", -1, "Label", "Rectangle1", {62, 131, 387, 32}, "LT",
         lines({"Use the following definitions to help generate a password formula.",
                "Anything that is not a tag will be a constant for all passwords."}),
         "multiline size=10", ""},

        {"Rectangle3", -1, "Rectangle", tab0, {52, 126, 750, 150}, "LTR", "", kHelpBox, ""},
        {"StaticText9", -1, "Label", "Rectangle3", {62, 131, 440, 30}, "LT",
         "Use the following tag definitions to help generate a real name/username formula. Anything that is not a tag "
         "will be a constant for all real name/usernames.",
         "multiline size=10", ""},
        {"StaticText19", -1, "Label", "Rectangle3", {62, 164, 503, 109}, "LT",
         lines({"<f#> first name, #= characters where 0 = entire with range 1-9",
                "<m#> middle name, #= characters where 0 = entire with range 1-9",
                "<l#> last name, #= characters where 0 = entire with range 1-9",
                "<g#> imported group, #= characters where 0 = entire with range 1-9",
                "<i#>  imported user id, #= characters where 0 = entire with range 1-9 rightmost characters",
                "<d#> student id, #= characters where 0 = entire with range 1-9 rightmost characters",
                "<r#> repeating username, # = number of repeats with range 1-999",
                "<replacetag#> where # = the imported replacement tag"}),
         "multiline size=10", ""},

        {"Rectangle5", -1, "Rectangle", tab1, {52, 126, 750, 178}, "LTR", "", kHelpBox, ""},
        {"StaticText23", -1, "Label", "Rectangle5", {62, 164, 498, 136}, "LT",
         lines({"<f#> first name, #= characters where 0 = entire with range 1-9",
                "<m#> middle name, #= characters where 0 = entire with range 1-9",
                "<l#> last name, #= characters where 0 = entire with range 1-9",
                "<u#> username (long), #= characters where 0 = entire with range 1-9",
                "<s#> imported short name, #= characters where 0 = entire with range 1-9",
                "<g#> imported group, #= characters where 0 = entire with range 1-9",
                "<i#>  imported user id, #= characters where 0 = entire with range 1-9 rightmost characters",
                "<d#> student id, #= characters where 0 = entire with range 1-9 rightmost characters",
                "<replacetag#> where # = the imported replacement tag",
                "Use , (comma) as a separator for formulating multiple short names"}),
         "multiline size=10", ""},
        {"StaticText29", -1, "Label", "Rectangle5", {62, 131, 415, 30}, "LT",
         "Use the following tag definitions to help generate a short name formula. Anything that is not a tag will be "
         "a constant for all short names.",
         "multiline size=10", ""},

        {"StaticText3", -1, "Label", tab2, {494, 276, 263, 29}, "LT",
         "Used with names or short names to create user passwords by an algorithm.", "multiline size=11", ""},
        {"StaticText16", -1, "Label", tab2, {472, 247, 185, 20}, "LT", "Master Password", "bold", ""},
        {"MasterKeyConfirmField", -1, "TextField", tab2, {544, 348, 163, 22}, "LT", "", "masked colour=#e45457",
         "TextChange"},
        {"StaticText2", -1, "Label", tab2, {475, 349, 62, 20}, "LT", "Confirm:", "right", ""},
        {"MasterKeyField", -1, "TextField", tab2, {544, 315, 163, 22}, "LT", "", "masked colour=#fb0002",
         "TextChange"},
        {"StaticText4", -1, "Label", tab2, {464, 316, 73, 20}, "LT", "Password:", "right", ""},
        {"UserNameField", -1, "TextField", tab2, {472, 435, 238, 21}, "LT", "", "size=12", ""},
        {"StaticText37", -1, "Label", tab2, {472, 412, 159, 19}, "LT", "Username or short name:", "size=12", ""},
        {"StaticText161", -1, "Label", tab2, {472, 390, 217, 20}, "LT", "Single Password Generation", "bold", ""},
        {"ResultField", -1, "TextArea", tab2, {472, 468, 238, 40}, "LT", "", "readonly size=12", ""},
        {"GenerateButton", -1, "PushButton", tab2, {722, 435, 80, 20}, "LT", "Create", "default size=12", "Action"},
        {"Separator7", -1, "Separator", tab2, {445, 377, 357, 11}, "LTR", "", "", ""},
        {"Separator8", -1, "Separator", tab2, {439, 243, 10, 265}, "LTB", "", "vertical", ""},

        {"OverwriteShortnameBox", -1, "CheckBox", tab1, {124, 476, 248, 19}, "LT", "Overwrite imported short names", "",
         "Action"},
        {"RemoveHyphenBoxS", -1, "CheckBox", tab1, {124, 446, 319, 16}, "LT",
         "Only use first name of hyphenated last name", "", "Action"},
        {"StripAccentsBoxS", -1, "CheckBox", tab1, {124, 416, 408, 20}, "LT",
         "Remove accents from characters for secondary short names", "", "Action"},
        {"LowerCaseBox", -1, "CheckBox", tab1, {124, 384, 100, 20}, "LT", "Lowercase", "", "Action"},
    };
}
// clang-format on
