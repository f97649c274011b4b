/*
 * Builds one tab of TabPanel2 in two passes, which are called between the passes of the
 * neighbouring tabs. The first makes the preset row, the formula field, the export options and the
 * help box; the second makes the master password fields and the group that creates a single
 * password. Both only place controls, set their starting state and connect events to AccountsPane
 * members, where the reactions live. No pointer is kept from one pass to the next: each looks the
 * tab up again.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "accounts/ui/AccountsPane.h"

// Tab 2, "Passwords", of the formula tabs: the help box of the password tags,
// the presets and the password formula on the left; the master password and
// the single password generation on the right of a vertical rule.

namespace layout {

using Bevel = kit::BevelButton::Bevel;

namespace {

// TabPanel2 must exist, with this tab in it, before either pass runs.
QWidget* passwordTab(Builder& b)
{
    return Builder::tab(b.w.TabPanel2(), 2);
}

// Top and size are fixed, so the pair stays level and only the left edge varies. Addbutton spans
// 349 to 384 and removebutton starts at 383, so the two overlap by one; the one created later lies
// on top there.
kit::BevelButton* plusMinus(Builder& b, const char* name, int l, const char* caption)
{
    auto* button = b.add<kit::BevelButton>(name, passwordTab(b), l, 245, 35, 22, L | T);
    button->setText(QString::fromUtf8(caption));
    button->setBevel(Bevel::None);
    Builder::font(button, 14, true);
    return button;
}

// The echo mode shows typed characters masked. The two fields start at 544, 7 to the right of
// their captions, which both end at 537 (475 + 62 and 464 + 73).
kit::TextField* masterField(Builder& b, const char* name, int top, const QColor& colour)
{
    auto* field = b.add<kit::TextField>(name, passwordTab(b), 544, top, 163, 22, L | T);
    field->setEchoMode(QLineEdit::Password);
    Builder::colour(field, colour);
    return field;
}

} // namespace

// The order of the blocks is the stacking order, not the order on screen: the help box sits at the
// top of the tab but is made last. Fields and menus on this side share the right edge 336, for
// example 126 + 210 for the name and 197 + 139 for the "based on" menu.
void passwordTabPresets(Builder& b)
{
    QWidget* tab = passwordTab(b);

    // Starts disabled, as removebutton does, while the preset menu and Addbutton can be used at
    // once. Key presses, text changes and loss of focus go to separate handlers, so one edit can
    // reach the pane by more than one of them.
    auto* name = b.add<kit::TextField>("PresetNamefield", tab, 126, 276, 210, 22, L | T);
    name->setEnabled(false);
    b.keyDown(name, &AccountsPane::PresetNamefield_KeyDown);
    b.textChange(name, &AccountsPane::PresetNamefield_TextChange);
    b.lostFocus(name, &AccountsPane::PresetNamefield_LostFocus);

    formulaText(b, tab, "StaticText36", 66, 276, 54, 20, QStringLiteral("Name:"), Align::Right);

    auto* remove = plusMinus(b, "removebutton", 383, "-");
    remove->setEnabled(false);
    b.action(remove, &AccountsPane::removebutton_Action);
    auto* add = plusMinus(b, "Addbutton", 349, "+");
    b.action(add, &AccountsPane::Addbutton_Action);

    // The change handler is connected after the entries are filled in, so filling the menu does
    // not go through it.
    auto* presets = b.add<kit::PopupMenu>("typemenu", tab, 126, 246, 211, 20, L | T);
    Builder::items(presets, {"word# ASIP 1", "word# ASIP 2", "word#", "word-word", "username", "username 3 character",
                             "username 4 character", "word# Rostaline (7)"});
    b.change(presets, &AccountsPane::typemenu_Change);

    formulaText(b, tab, "StaticText31", 54, 248, 66, 16, QStringLiteral("Presets:"), Align::Right);

    auto* lower = b.add<kit::CheckBox>("LCBox", tab, 126, 463, 282, 20, L | T);
    lower->setText(QStringLiteral("Set all exported passwords to lowercase"));
    b.action(lower, &AccountsPane::LCBox_Action);
    auto* overwrite = b.add<kit::CheckBox>("oipbox", tab, 126, 433, 220, 20, L | T);
    overwrite->setText(QStringLiteral("Overwrite Imported Passwords"));
    b.action(overwrite, &AccountsPane::oipbox_Action);

    formulaText(b, tab, "StaticText28", 79, 388, 257, 28,
                QStringLiteral("Passwords based on short names only apply to OS X Server and Custom Text exports."),
                Align::Left, true, 11);

    auto* basedOn = b.add<kit::PopupMenu>("PasswordFromMenu", tab, 197, 357, 139, 20, L | T);
    Builder::items(basedOn, {"Username", "Short name"});
    b.change(basedOn, &AccountsPane::PasswordFromMenu_Change);

    formulaText(b, tab, "StaticText11", 56, 359, 132, 19, QStringLiteral("Passwords based on:"));

    // The limit counts the formula as written, tags included, not the password it produces:
    // "<fw1><n2>" already uses 9 of the 30 characters.
    auto* formula = b.add<kit::TextField>("pwconstructionfield", tab, 125, 315, 211, 22, L | T);
    formula->setLimitText(30);
    b.textChange(formula, &AccountsPane::pwconstructionfield_TextChange);
    b.lostFocus(formula, &AccountsPane::pwconstructionfield_LostFocus);

    formulaText(b, tab, "StaticText26", 53, 318, 66, 16, QStringLiteral("Formula:"), Align::Right);

    // The box spans 52 to 802 and widens with the window. The help labels are its children, so it
    // has to be created before them and they are drawn above it. Their positions are still given
    // in the tab's numbers, not relative to the box: a label at 164 with height 70 ends at 234,
    // inside the box's 126 to 238.
    auto* help = b.add<kit::Rectangle>("Rectangle1", tab, 52, 126, 750, 112, L | T | R);
    Builder::rectangle(help, QColor(0xEE, 0xF3, 0xFE), 1, QColor(0xB8, 0xB2, 0xBE), QColor(0xB8, 0xB2, 0xBE));
    // The three tag columns each hold five lines in a height of 70, about 14 per line. A sixth
    // line would need 84 and end at 248, below the box, so the box would have to grow too. Lines
    // are separated by "\r"; keep to that when adding one.
    formulaText(b, help, "StaticText351", 250, 164, 310, 70,
                QStringLiteral("<i#> imported user id (# = 0-9) rightmost characters\r"
                               "<d#> imported student id (# = 0-9) rightmost characters\r"
                               "          # = characters where 0 = entire\r"
                               "<p#> imported password (# = 0-9)\r"
                               "<replacetag#> where # = the imported replacement tag"),
                Align::Left, true, 10);
    formulaText(b, help, "StaticText32", 623, 164, 167, 70,
                QStringLiteral("<fw#> first word (# = 0-9)\r"
                               "<sw#> second word (# = 0-9)\r"
                               "<aw#> 6 letter word (# = 0-5)\r"
                               "<n#> number (# = 0-4)\r"
                               "(Uppercase tag=uppercase word)"),
                Align::Left, true, 10);
    // Ends at 144 + 20 = 164, exactly where the column it heads begins.
    formulaText(b, help, "StaticText30", 623, 144, 150, 20, QStringLiteral("Algorithm-generated tags"), Align::Left,
                false, 10, true);
    formulaText(b, help, "StaticText35", 62, 164, 176, 70,
                QStringLiteral("<u#> username (# = 0-9)\r"
                               "<g#> group (# = 0-9)\r"
                               "<f#> first name (# = 0-9)\r"
                               "<m#> middle name (# = 0-9)\r"
                               "<l#> last name (# = 0-9)"),
                Align::Left, true, 10);
    // Ends at 131 + 32 = 163, just above the tag columns, and at 62 + 387 = 449, well short of the
    // heading at 623.
    formulaText(b, help, "StaticText24", 62, 131, 387, 32,
                QStringLiteral("Use the following definitions to help generate a password formula.\r"
                               "Anything that is not a tag will be a constant for all passwords."),
                Align::Left, true, 10);
}

// Fills the part to the right of the vertical rule, from 464 on. Master password above, single
// generation below, with a horizontal rule between them at 377.
void passwordTabMaster(Builder& b)
{
    QWidget* tab = passwordTab(b);

    formulaText(b, tab, "StaticText3", 494, 276, 263, 29,
                QStringLiteral("Used with names or short names to create user passwords by an algorithm."), Align::Left,
                true, 11);
    formulaText(b, tab, "StaticText16", 472, 247, 185, 20, QStringLiteral("Master Password"), Align::Left, false, 0,
                true);

    // Each of the two fields reports its own changes, as either may be the last one edited.
    auto* confirm = masterField(b, "MasterKeyConfirmField", 348, QColor(0xE4, 0x54, 0x57));
    b.textChange(confirm, &AccountsPane::MasterKeyConfirmField_TextChange);
    formulaText(b, tab, "StaticText2", 475, 349, 62, 20, QStringLiteral("Confirm:"), Align::Right);
    auto* master = masterField(b, "MasterKeyField", 315, QColor(0xFB, 0x00, 0x02));
    b.textChange(master, &AccountsPane::MasterKeyField_TextChange);
    formulaText(b, tab, "StaticText4", 464, 316, 73, 20, QStringLiteral("Password:"), Align::Right);

    // No event is connected to this field or to the result area here; in this group only the
    // "Create" button calls into the pane.
    auto* name = b.add<kit::TextField>("UserNameField", tab, 472, 435, 238, 21, L | T);
    Builder::font(name, 12);
    formulaText(b, tab, "StaticText37", 472, 412, 159, 19, QStringLiteral("Username or short name:"), Align::Left,
                false, 12);
    formulaText(b, tab, "StaticText161", 472, 390, 217, 20, QStringLiteral("Single Password Generation"), Align::Left,
                false, 0, true);

    auto* result = b.add<kit::TextArea>("ResultField", tab, 472, 468, 238, 40, L | T);
    Builder::textArea(result, true, false);
    Builder::font(result, 12);

    auto* generate = b.add<kit::PushButton>("GenerateButton", tab, 722, 435, 80, 20, L | T);
    generate->setText(QStringLiteral("Create"));
    // As the default button, it is the one the Return key stands for.
    generate->setDefaultButton(true);
    Builder::font(generate, 12);
    b.action(generate, &AccountsPane::GenerateButton_Action);

    // The horizontal rule starts at 445, within the vertical one's 439 to 449, so the two meet.
    // Each grows in its own direction with the window: the first is anchored left and right, the
    // second top and bottom.
    b.add<kit::Separator>("Separator7", tab, 445, 377, 357, 11, L | T | R);
    b.add<kit::Separator>("Separator8", tab, 439, 243, 10, 265, L | T | B);
}

} // namespace layout
