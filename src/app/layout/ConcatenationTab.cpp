/*
 * Lays out the user-name and short-name formula tabs and binds their controls to AccountsPane
 * methods. concatenationTabs runs the steps: userNameTab creates TabPanel2, and the later ones
 * find their tab again through b.w. TabPanel1 must already exist, since the new panel goes into
 * its second tab. The password steps are called in between but defined elsewhere.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "accounts/ui/AccountsPane.h"

// The "Concatenation" tab of the Accounts pane: the inner tab panel TabPanel2
// with the user-name formula (tab 0) and the short-name formula (tab 1); the
// password tab has a file of its own.

namespace layout {

namespace {

// Looks the panel up on each call, so it works only once userNameTab has added TabPanel2. The
// index follows the captions given there: 0 user name, 1 short name, 2 passwords.
QWidget* formulaTab(Builder& b, int n)
{
    return Builder::tab(b.w.TabPanel2(), n);
}

// The items are set before the popup is returned, so a handler the caller binds afterwards is not
// called for the filling.
kit::PopupMenu* formulaMenu(Builder& b, QWidget* tab, const char* name, int l, int t, int width,
                            const QStringList& items)
{
    auto* popup = b.add<kit::PopupMenu>(name, tab, l, t, width, 20, L | T);
    Builder::items(popup, items);
    return popup;
}

kit::CheckBox* formulaOption(Builder& b, QWidget* tab, const char* name, int l, int t, int width, int height,
                             const char* caption)
{
    auto* box = b.add<kit::CheckBox>(name, tab, l, t, width, height, L | T);
    box->setText(QString::fromUtf8(caption));
    return box;
}

// Place and width are fixed and the height varies, since the box has to end above the row of
// example menus: 126 + 150 = 276 against menus at 285 on the user-name tab, and 126 + 178 = 304
// against 315 on the short-name tab.
kit::Rectangle* helpBox(Builder& b, QWidget* tab, const char* name, int height)
{
    auto* box = b.add<kit::Rectangle>(name, tab, 52, 126, 750, height, L | T | R);
    Builder::rectangle(box, QColor(0xEE, 0xF3, 0xFE), 1, QColor(0xB8, 0xB2, 0xBE), QColor(0xB8, 0xB2, 0xBE));
    return box;
}

// The first user-name menu shows this list as it is, and the second puts "None" in front. "First
// Name" is therefore row 0 in ucmenu but row 1 in ucmenu3, and code that goes by row number has to
// allow for the shift.
const QStringList kNameParts = {"First Name", "Last Name",   "First Initial", "User ID",
                                "Group",      "Last Name 3", "Last Name 6",   "Last Name 7"};

} // namespace

void userNameTab(Builder& b)
{
    // The literal 1 is the Concatenation tab of TabPanel1, the same number as ConcatenationTab in
    // AccountsPaneLayout.cpp.
    auto* tabs = b.add<kit::TabPanel>("TabPanel2", Builder::tab(b.w.TabPanel1(), 1), 40, 91, 775, 429, L | T | R | B);
    Builder::tabs(tabs, {"Real Name / Username", "Short Name", "Passwords"});
    QWidget* tab = formulaTab(b, 0);

    auto* formula = b.add<kit::TextField>("constructionfield", tab, 125, 320, 240, 22, L | T);
    // The limit applies to the formula as typed, tags included, and not to the name it produces:
    // "<f0> <l0>" already uses 9 of the 30 characters. The short-name formula is given no such
    // limit.
    formula->setLimitText(30);
    b.textChange(formula, &AccountsPane::constructionfield_TextChange);

    auto* first = formulaMenu(b, tab, "ucmenu", 125, 285, 130, kNameParts);
    b.open(first, &AccountsPane::ucmenu_Open);
    b.change(first, &AccountsPane::ucmenu_Change);
    auto* second = formulaMenu(b, tab, "ucmenu3", 390, 285, 130, QStringList{QStringLiteral("None")} + kNameParts);
    b.open(second, &AccountsPane::ucmenu3_Open);
    b.change(second, &AccountsPane::ucmenu3_Change);
    // The separator stands between the two name menus on screen: they end at 255 and start at 390,
    // and it fills 268 to 378. It is disabled at first and has to be enabled by other code before
    // it can be used.
    auto* separator = formulaMenu(b, tab, "ucmenu2", 268, 285, 110, {"None", "Dot", "Dash", "Underscore", "Space"});
    separator->setEnabled(false);
    b.open(separator, &AccountsPane::ucmenu2_Open);
    b.change(separator, &AccountsPane::ucmenu2_Change);

    auto* overwrite = formulaOption(b, tab, "OverwriteUsernameBox", 125, 445, 227, 20, "Overwrite imported usernames");
    b.action(overwrite, &AccountsPane::OverwriteUsernameBox_Action);
    auto* hyphen =
        formulaOption(b, tab, "RemoveHyphenBox", 125, 385, 339, 20, "Only use first name of hyphenated last name");
    b.action(hyphen, &AccountsPane::RemoveHyphenBox_Action);
    auto* accents = formulaOption(b, tab, "StripAccentsBox", 125, 415, 241, 20, "Remove accents from characters");
    b.action(accents, &AccountsPane::StripAccentsBox_Action);

    formulaText(b, tab, "StaticText10", 77, 353, 41, 20, QStringLiteral("Case:"), Align::Right);
    auto* caseMenu = formulaMenu(b, tab, "CaseMenu", 125, 352, 164, {"None", "lowercase", "UPPERCASE", "Title Case"});
    b.change(caseMenu, &AccountsPane::CaseMenu_Change);
    auto* digits = b.add<kit::PopupMenu>("fdbox", tab, 695, 321, 50, 20, L | T);
    // The row number is one less than the number of digits shown: row 0 is "1" and row 2 is "3".
    // Three digits are enough for 999, the largest repeat the help text allows.
    Builder::items(digits, {"1", "2", "3"});
    b.change(digits, &AccountsPane::fdbox_Change);
    formulaText(b, tab, "StaticText6", 390, 321, 293, 20,
                QStringLiteral("Fixed digits For repeating username numbers:"), Align::Right);
    formulaText(
        b, tab, "StaticText8", 55, 479, 574, 31,
        QStringLiteral("Imported User IDs are not exported when repeating usernames are used. It is still possible "
                       "to have Kavrelund assign them incrementally. Repeating is also applied to shortnames in OS X "
                       "Server."),
        Align::Left, true, 11);
    formulaText(b, tab, "StaticText22", 64, 321, 55, 20, QStringLiteral("Formula:"), Align::Right);
    formulaText(b, tab, "StaticText21", 47, 286, 71, 20, QStringLiteral("Examples:"), Align::Right);
}

// Needs TabPanel2, so it runs after userNameTab. The controls mirror those of the user-name tab
// but are separate objects with handlers of their own.
void shortNameTabFields(Builder& b)
{
    QWidget* tab = formulaTab(b, 1);

    auto* formula = b.add<kit::TextField>("constructionfields", tab, 124, 351, 240, 22, L | T);
    b.textChange(formula, &AccountsPane::constructionfields_TextChange);

    formulaText(b, tab, "StaticText27", 47, 316, 71, 20, QStringLiteral("Examples:"), Align::Right);
    formulaText(b, tab, "StaticText25", 62, 352, 56, 20, QStringLiteral("Formula:"), Align::Right);

    // The choices are fewer than on the user-name tab, which also has Dot and Space, so row 1 is
    // Dash here but Dot there. The two menus cannot share code that goes by row number.
    auto* separator = formulaMenu(b, tab, "ucmenus2", 266, 315, 110, {"None", "Dash", "Underscore"});
    separator->setEnabled(false);
    b.change(separator, &AccountsPane::ucmenus2_Change);
    // The captions carry the tag itself, in the notation of the help box: <f0> is the whole first
    // name and <f1> its first character, the initial. The entries follow the order of the first
    // menu, moved down one row by "None": "Username 8" is row 0 there and row 1 here.
    auto* second = formulaMenu(b, tab, "ucmenus3", 388, 315, 130,
                               {"None", "Username 8 <u8>", "Username 5 <u5>", "First Name <f0>", "Last Name <l0>",
                                "First Initial <f1>", "User ID <i0>", "Group <g0>", "Last Name 3 <l3>",
                                "Last Name 6 <l6>", "Last Name 7 <l7>"});
    b.change(second, &AccountsPane::ucmenus3_Change);
    auto* first = formulaMenu(b, tab, "ucmenus", 124, 315, 130,
                              {"Username 8", "Username 5", "First Name", "Last Name", "First Initial", "User ID",
                               "Group", "Last Name 3", "Last Name 6", "Last Name 7"});
    b.change(first, &AccountsPane::ucmenus_Change);
}

// Each text is a child of its box, so the box has to be created first. The lists differ by tab:
// <r#> is offered for user names, while <u#>, <s#> and the comma belong to short names.
void formulaHelpBoxes(Builder& b)
{
    auto* userNameHelp = helpBox(b, formulaTab(b, 0), "Rectangle3", 150);
    formulaText(
        b, userNameHelp, "StaticText9", 62, 131, 440, 30,
        QStringLiteral("Use the following tag definitions to help generate a real name/username formula. Anything "
                       "that is not a tag will be a constant for all real name/usernames."),
        Align::Left, true, 10);
    formulaText(
        b, userNameHelp, "StaticText19", 62, 164, 503, 109,
        QStringLiteral("<f#> first name, #= characters where 0 = entire with range 1-9\r"
                       "<m#> middle name, #= characters where 0 = entire with range 1-9\r"
                       "<l#> last name, #= characters where 0 = entire with range 1-9\r"
                       "<g#> imported group, #= characters where 0 = entire with range 1-9\r"
                       "<i#>  imported user id, #= characters where 0 = entire with range 1-9 rightmost characters\r"
                       "<d#> student id, #= characters where 0 = entire with range 1-9 rightmost characters\r"
                       "<r#> repeating username, # = number of repeats with range 1-999\r"
                       "<replacetag#> where # = the imported replacement tag"),
        Align::Left, true, 10);

    auto* shortNameHelp = helpBox(b, formulaTab(b, 1), "Rectangle5", 178);
    formulaText(
        b, shortNameHelp, "StaticText23", 62, 164, 498, 136,
        QStringLiteral("<f#> first name, #= characters where 0 = entire with range 1-9\r"
                       "<m#> middle name, #= characters where 0 = entire with range 1-9\r"
                       "<l#> last name, #= characters where 0 = entire with range 1-9\r"
                       "<u#> username (long), #= characters where 0 = entire with range 1-9\r"
                       "<s#> imported short name, #= characters where 0 = entire with range 1-9\r"
                       "<g#> imported group, #= characters where 0 = entire with range 1-9\r"
                       "<i#>  imported user id, #= characters where 0 = entire with range 1-9 rightmost characters\r"
                       "<d#> student id, #= characters where 0 = entire with range 1-9 rightmost characters\r"
                       "<replacetag#> where # = the imported replacement tag\r"
                       "Use , (comma) as a separator for formulating multiple short names"),
        Align::Left, true, 10);
    formulaText(
        b, shortNameHelp, "StaticText29", 62, 131, 415, 30,
        QStringLiteral("Use the following tag definitions to help generate a short name formula. Anything that is "
                       "not a tag will be a constant for all short names."),
        Align::Left, true, 10);
}

// The boxes are created from the bottom up: their tops are 476, 446, 416 and 384. The S at the end
// of two of the names tells them from the user-name tab's boxes, which have their own state and
// handlers, so ticking one does not tick the other.
void shortNameTabOptions(Builder& b)
{
    QWidget* tab = formulaTab(b, 1);
    auto* overwrite =
        formulaOption(b, tab, "OverwriteShortnameBox", 124, 476, 248, 19, "Overwrite imported short names");
    b.action(overwrite, &AccountsPane::OverwriteShortnameBox_Action);
    auto* hyphen =
        formulaOption(b, tab, "RemoveHyphenBoxS", 124, 446, 319, 16, "Only use first name of hyphenated last name");
    b.action(hyphen, &AccountsPane::RemoveHyphenBoxS_Action);
    auto* accents = formulaOption(b, tab, "StripAccentsBoxS", 124, 416, 408, 20,
                                  "Remove accents from characters for secondary short names");
    b.action(accents, &AccountsPane::StripAccentsBoxS_Action);
    auto* lower = formulaOption(b, tab, "LowerCaseBox", 124, 384, 100, 20, "Lowercase");
    b.action(lower, &AccountsPane::LowerCaseBox_Action);
}

// userNameTab must stay first, because it creates the panel that formulaTab looks up for the
// short-name fields, the help boxes and the options.
void concatenationTabs(Builder& b)
{
    userNameTab(b);
    shortNameTabFields(b);
    passwordTabPresets(b);
    formulaHelpBoxes(b);
    passwordTabMaster(b);
    shortNameTabOptions(b);
}

} // namespace layout
