/*
 * Lays out the permission editor in three runs: the buttons under the set list, then the page
 * itself, then the chmod field with its ACL button. Two lists lead the page: one selects a set,
 * the other a line of that set, and the fields and menus at the right edit the line. Almost all
 * editors start disabled and are connected to PermissionsPane members, so what can be edited at a
 * given moment is decided there and not here. The local helpers fix the page and shared settings;
 * bpPlusMinus builds on bevel.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "tools/permissions/LineEditor.h"
#include "tools/permissions/ui/PermissionsPane.h"

// Page 3 of the page panel: the Permissions tool. The set column on the left,
// the login row at the top, the lines of the selected set with their editors,
// the run row and the log.

namespace layout {

using Bevel = kit::BevelButton::Bevel;

namespace {

// The height is fixed at 25. The style is a parameter because ACLArgsButton has a small bevel,
// while the other buttons made here have none.
kit::BevelButton* bevel(Builder& b, const char* name, int l, int t, int width, int anchors, const char* caption,
                        Bevel style)
{
    auto* button = b.add<kit::BevelButton>(name, b.page(3), l, t, width, 25, anchors);
    button->setText(QString::fromUtf8(caption));
    button->setBevel(style);
    return button;
}

// "+" and "-" under the lists.
kit::BevelButton* bpPlusMinus(Builder& b, const char* name, int l, int t, int anchors, const char* caption)
{
    // With a width of 35 and neighbours 34 apart, adjoining buttons overlap by one: the pair under
    // the sets runs from -2 to 33 and from 32 to 67, the pair under the lines from 206 to 241 and
    // from 240 to 275.
    auto* button = bevel(b, name, l, t, 35, anchors, caption, Bevel::None);
    Builder::font(button, 14, true, "Geneva");
    return button;
}

// With neither size nor bold given, the label's font is left alone. There is no multi-line option,
// which is why the status text further down is built without this helper.
kit::Label* bpText(Builder& b, const char* name, int l, int t, int width, int height, int anchors, const char* caption,
                 Align align = Align::Left, int size = 0, bool bold = false)
{
    auto* label = b.add<kit::Label>(name, b.page(3), l, t, width, height, anchors);
    Builder::label(label, QString::fromUtf8(caption), align);
    if (size > 0 || bold)
        Builder::font(label, size, bold);
    return label;
}

// Starts disabled, so nothing can be typed before the pane enables it. Anchored top and right, it
// keeps its width and moves with the right edge while the line list to its left stretches.
kit::TextField* editor(Builder& b, const char* name, int l, int t, int width, int height)
{
    auto* field = b.add<kit::TextField>(name, b.page(3), l, t, width, height, T | R);
    field->setEnabled(false);
    Builder::font(field, 11);
    return field;
}

} // namespace

// Runs before permissionsPane, so these buttons lie below the set list where they touch: the list
// ends at 534 and the buttons start at 533. They hold to the bottom edge and the list stretches
// down to it, so the two stay joined when the window grows.
void permissionsListButtons(Builder& b)
{
    auto* add = bpPlusMinus(b, "bpNsetButton", -2, 533, L | B, "+");
    b.action(add, &PermissionsPane::bpNsetButton_Action);
    auto* remove = bpPlusMinus(b, "bpRSetButton", 32, 533, L | B, "-");
    remove->setEnabled(false);
    b.action(remove, &PermissionsPane::bpRSetButton_Action);
    auto* save = bevel(b, "bpSaveAsSSButton", 66, 533, 127, L | B, "Save as Shell Script…", Bevel::None);
    Builder::font(save, 11);
    b.action(save, &PermissionsPane::bpSaveAsSSButton_Action);
}

// This page has no focus function of its own, so the order of creation below is the keyboard order
// as well as the stacking order. Moving a block changes how the Tab key travels.
void permissionsPane(Builder& b)
{
    QWidget* page = b.page(3);

    // The starting text is set before the handler is connected, so it does not arrive there as an
    // edit by the user.
    auto* user = b.add<kit::TextField>("bpRuserBox", page, 267, 37, 140, 23, L | T);
    user->setText(QStringLiteral("root"));
    b.textChange(user, &PermissionsPane::bpRuserBox_TextChange);
    auto* address = b.add<kit::TextField>("bpRipbox", page, 549, 37, 286, 22, L | T | R);
    b.textChange(address, &PermissionsPane::bpRipbox_TextChange);

    // At a row height of 16, about twelve lines fit into the 195 before the list has to scroll.
    auto* lines = b.add<kit::Listbox>("bpPSetList", page, 206, 79, 319, 195, L | T | R);
    lines->setColumnCount(2);
    lines->setColumnWidths(QStringLiteral("20"));
    lines->setHasHeading(false);
    lines->setDefaultRowHeight(16);
    // The user can drag rows into another order; the reorder event connected below is the pane's
    // notice that row numbers have changed.
    lines->setDragReorderRows(true);
    lines->setSelectionRequired(true);
    lines->setStriped(true);
    Builder::font(lines, 11);
    b.open(lines, &PermissionsPane::bpPSetList_Open);
    b.change(lines, &PermissionsPane::bpPSetList_Change);
    b.cellBackgroundPaint(lines, &PermissionsPane::bpPSetList_CellBackgroundPaint);
    b.dragReorderRows(lines, &PermissionsPane::bpPSetList_DragReorderRows);
    b.cellTextChange(lines, &PermissionsPane::bpPSetList_CellTextChange);

    auto* owner = editor(b, "bpOwnerField", 582, 79, 95, 19);
    b.textChange(owner, &PermissionsPane::bpOwnerField_TextChange);
    auto* group = editor(b, "bpGroupField", 582, 104, 95, 19);
    b.textChange(group, &PermissionsPane::bpGroupField_TextChange);

    auto* setAll = b.add<kit::PushButton>("bpSetAllButton", page, 745, 309, 90, 20, T | R);
    setAll->setText(QStringLiteral("Set All"));
    b.action(setAll, &PermissionsPane::bpSetAllButton_Action);

    // A width of 19 leaves room for little more than the arrow: the menu sits just right of the
    // owner field, which ends at 582 + 95 = 677. The -1 starts it with no entry chosen. The group
    // menu below is built the same way.
    auto* ownerMenu = b.add<kit::PopupMenu>("bpOwnerMenu", page, 686, 80, 19, 20, T | R);
    Builder::items(ownerMenu, {"<Username>", "root"}, -1);
    ownerMenu->setEnabled(false);
    Builder::font(ownerMenu, 10);
    b.change(ownerMenu, &PermissionsPane::bpOwnerMenu_Change);

    bpText(b, "bpStaticText2", 532, 81, 44, 16, T | R, "Owner:", Align::Right, 11, true);
    bpText(b, "bpStaticText3", 532, 106, 44, 16, T | R, "Group:", Align::Right, 11, true);
    bpText(b, "bpStaticText4", 609, 128, 80, 16, T | R, "Everyone", Align::Right, 11);

    auto* groupMenu = b.add<kit::PopupMenu>("bpGroupMenu", page, 686, 103, 19, 20, T | R);
    Builder::items(groupMenu, {"staff", "wheel"}, -1);
    groupMenu->setEnabled(false);
    Builder::font(groupMenu, 10);
    b.change(groupMenu, &PermissionsPane::bpGroupMenu_Change);

    // One menu per row of the editor: index 1 is level with "Owner:", 2 with "Group:" and 3 with
    // "Everyone". The index counts from 1, and tops and heights differ slightly from row to row.
    const struct
    {
        int index, top, width, height;
    } privileges[] = {{1, 79, 117, 20}, {2, 103, 118, 18}, {3, 127, 118, 20}};
    for (const auto& p : privileges) {
        // The three menus share one name and one handler, so the index given last is what tells
        // them apart.
        auto* menu = b.add<kit::PopupMenu>("bpPrivMenu", page, 718, p.top, p.width, p.height, T | R, p.index);
        Builder::items(menu, permissionstool::privMenuItems());
        menu->setEnabled(false);
        Builder::font(menu, 10);
        b.change(menu, &PermissionsPane::bpPrivMenu_Change);
    }

    auto* recursiveOwner = b.add<kit::CheckBox>("bpROCheckBox", page, 536, 155, 304, 20, T | R);
    recursiveOwner->setText(QStringLiteral("Copy owner/group to all contained folders and files"));
    Builder::font(recursiveOwner, 11);
    b.action(recursiveOwner, &PermissionsPane::bpROCheckBox_Action);
    auto* recursiveMode = b.add<kit::CheckBox>("bpRPCheckBox", page, 536, 181, 304, 20, T | R);
    recursiveMode->setText(QStringLiteral("Copy permissions to all contained folders and files"));
    Builder::font(recursiveMode, 11);
    b.action(recursiveMode, &PermissionsPane::bpRPCheckBox_Action);

    // Ends at 206 + 527 = 733, 12 before "Set All". The bar stretches and the button moves with
    // the right edge, so that gap is kept.
    auto* progress = b.add<kit::ProgressBar>("bpProgressBar", page, 206, 311, 527, 20, L | T | R);
    Builder::progress(progress, 0, 100);
    b.add<kit::Separator>("bpSeparator3", page, 205, 67, 630, 3, L | T | R);
    bpText(b, "bpStaticText9", 205, 38, 57, 20, L | T, "As User:");
    bpText(b, "bpStaticText10", 418, 38, 119, 20, L | T, "on computer at IP:");

    // Anchored on all four sides, so it takes the page's extra height. Its bottom, 369 + 165 =
    // 534, is level with that of the set list.
    auto* result = b.add<kit::TextArea>("bpResultField", page, 206, 369, 629, 165, L | T | R | B);
    Builder::textArea(result, true, true);
    Builder::font(result, 11, false, "Monaco");
    b.textChange(result, &PermissionsPane::bpResultField_TextChange);

    auto* sets = b.add<kit::Listbox>("bpPermissionSetList", page, 0, 0, 193, 534, L | T | B);
    sets->setColumnCount(2);
    sets->setColumnWidths(QStringLiteral("24"));
    sets->setHasHeading(false);
    // A tab separates the cells of a row. The leading one leaves the narrow first column empty and
    // puts the name in the second, so the list starts with one row that the required selection can
    // rest on.
    sets->setInitialContent(QStringLiteral("\tUser folder defaults"));
    sets->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sets->setDefaultRowHeight(24);
    sets->setDragReorderRows(true);
    sets->setSelectionRequired(true);
    sets->setStriped(true);
    b.cellBackgroundPaint(sets, &PermissionsPane::bpPermissionSetList_CellBackgroundPaint);
    b.open(sets, &PermissionsPane::bpPermissionSetList_Open);
    b.change(sets, &PermissionsPane::bpPermissionSetList_Change);
    b.dragReorderRows(sets, &PermissionsPane::bpPermissionSetList_DragReorderRows);
    b.cellTextChange(sets, &PermissionsPane::bpPermissionSetList_CellTextChange);

    // Created after the line list, so these lie above it where they touch: the list ends at 79 +
    // 195 = 274 and the buttons start at 273.
    auto* newLine = bpPlusMinus(b, "bpNewButton", 206, 273, L | T, "+");
    b.action(newLine, &PermissionsPane::bpNewButton_Action);
    auto* deleteLine = bpPlusMinus(b, "bpDeleteButton", 240, 273, L | T, "-");
    deleteLine->setEnabled(false);
    b.action(deleteLine, &PermissionsPane::bpDeleteButton_Action);

    bpText(b, "bpStaticText21", 537, 211, 89, 16, T | R, "chown Args:", Align::Right, 11, true);
    bpText(b, "bpStaticText31", 532, 247, 94, 16, T | R, "chmod Args:", Align::Right, 11, true);

    auto* chown = editor(b, "bpChownArgField", 638, 207, 197, 22);
    b.textChange(chown, &PermissionsPane::bpChownArgField_TextChange);

    // Starts checked, so logging begins limited to errors. No event is connected here.
    auto* errorsOnly = b.add<kit::CheckBox>("bpLogErrorsCheckbox", page, 717, 343, 118, 20, T | R);
    errorsOnly->setText(QStringLiteral("Only Log Errors"));
    errorsOnly->setChecked(true);

    // Created and hidden at once: the rule exists under its name with its place and anchors, but
    // takes up no visible space.
    auto* rule = b.add<kit::Separator>("bpSeparator1", page, 267, 352, 422, 5, L | T | R);
    rule->hide();
    bpText(b, "bpStaticText1", 206, 343, 49, 20, L | T, "Details");

    auto* status = b.add<kit::Label>("bpLoginstatfield", page, 205, 10, 610, 16, L | T | R);
    Builder::label(status,
                   QStringLiteral("Most permissions require an admin user. Remote Login must be on for other users or "
                                  "computers."),
                   Align::Left, true);
    Builder::font(status, 11);

    // Hidden and disabled are two separate states here. Showing the wheel alone leaves it
    // disabled, so both have to be undone.
    auto* wheel = b.add<kit::ProgressWheel>("bpProgressWheel1", page, 819, 10, 16, 16, T | R);
    wheel->hide();
    wheel->setEnabled(false);

    // Ends at 398 + 127 = 525, the right edge of the line list (206 + 319), and moves with it as
    // the list widens.
    auto* basePath = bevel(b, "bpbasepathbutton", 398, 273, 127, T | R, "Choose Base Path…", Bevel::None);
    Builder::font(basePath, 11);
    b.action(basePath, &PermissionsPane::bpbasepathbutton_Action);
}

// A separate run after the page, so these two come later in both the stacking and the keyboard
// order. The field is 58 high against 22 for the chown field above it, which leaves room for long
// arguments.
void permissionsChmod(Builder& b)
{
    auto* chmod = b.add<kit::TextArea>("bpChmodArgField", b.page(3), 638, 241, 197, 58, T | R);
    Builder::textArea(chmod, false, false);
    Builder::font(chmod, 11);
    b.textChange(chmod, &PermissionsPane::bpChmodArgField_TextChange);

    // Sits under the "chmod Args:" caption, which ends at 247 + 16 = 263, and stops at 539 + 89 =
    // 628, 10 short of the field.
    auto* acl = bevel(b, "ACLArgsButton", 539, 267, 89, T | R, "ACL Args…", Bevel::Small);
    Builder::font(acl, 11);
    b.action(acl, &PermissionsPane::ACLArgsButton_Action);
}

} // namespace layout
