/*
 * Builds the controls of the Distributor page through a Builder and ties their events to members
 * of DistributorPane. Positions are window coordinates even when the parent is a well or a group
 * box, so moving a container means changing the numbers of its children too. Starting values are
 * set before the events are bound, which keeps them from reaching the handlers. The functions
 * share only the Builder and its table of controls; distributorFocus reads that table, so it must
 * run after distributorPane and distributorOwnerBox.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "tools/distributor/DistPane.h"
#include "tools/distributor/ui/DistributorPane.h"

// Page 1 of the page panel: the Distributor. On the left the list of saved
// distributions with "+", "-" and "Save as Shell Script…" under it; on the
// right the selected distribution read as one instruction, from the source
// well down to the run log.

namespace layout {

using Bevel = kit::BevelButton::Bevel;

void distributorListButtons(Builder& b)
{
    QWidget* page = b.page(1);

    // Neighbouring buttons overlap by one pixel: "+" runs from -2 to 33, "-" from 32 to 67, and
    // this one starts at 66. Qt stacks a later sibling above an earlier one, so making them from
    // right to left puts the left button on top at each seam.
    auto* save = b.add<kit::BevelButton>("distSaveAsSSButton", page, 66, 533, 127, 25, L | B);
    save->setText(QStringLiteral("Save as Shell Script…"));
    save->setBevel(Bevel::None);
    Builder::font(save, 11);
    b.action(save, &DistributorPane::distSaveAsSSButton_Action);

    auto* remove = b.add<kit::BevelButton>("DistRemoveButton", page, 32, 533, 35, 25, L | B);
    remove->setText(QStringLiteral("-"));
    // Nothing in this layout enables the button again; until other code does, a click gives no
    // Action.
    remove->setEnabled(false);
    remove->setBevel(Bevel::None);
    Builder::font(remove, 14, true, "Geneva");
    b.action(remove, &DistributorPane::DistRemoveButton_Action);

    auto* add = b.add<kit::BevelButton>("DistAddButton", page, -2, 533, 35, 25, L | B);
    add->setText(QStringLiteral("+"));
    add->setBevel(Bevel::None);
    Builder::font(add, 14, true, "Geneva");
    b.action(add, &DistributorPane::DistAddButton_Action);
}

namespace {

// Each image well carries its icon canvas, a grey path label and the two
// small buttons "Select…" and "Show" stacked at its right.
kit::BevelButton* wellButton(Builder& b, const char* name, QWidget* well, int top, const char* caption)
{
    // The right edge is 767 + 61 = 828, seven pixels inside the well's 205 + 630 = 835. T | R
    // keeps that gap when the well widens.
    auto* button = b.add<kit::BevelButton>(name, well, 767, top, 61, 18, T | R);
    // The ellipsis in "Select…" is not Latin-1, so the caption has to be read as UTF-8.
    button->setText(QString::fromUtf8(caption));
    button->setBevel(Bevel::Rounded);
    Builder::font(button, 11);
    return button;
}

kit::Label* wellPath(Builder& b, const char* name, QWidget* well, int top, const char* hint)
{
    // Ends at 759, eight pixels short of the buttons. Anchored on both sides, it takes up the
    // extra width while the buttons move right.
    auto* path = b.add<kit::Label>(name, well, 260, top, 499, 27, L | T | R);
    // Multi-line, so a long path wraps from the top of the label instead of staying on one line.
    Builder::label(path, QString::fromUtf8(hint), Align::Left, true);
    Builder::colour(path, QColor(0x7D, 0x7D, 0x7D));
    Builder::font(path, 11);
    return path;
}

kit::Canvas* wellCanvas(Builder& b, const char* name, QWidget* well, int top)
{
    return b.add<kit::Canvas>(name, well, 216, top, 32, 32, L | T);
}

} // namespace

void distributorPane(Builder& b)
{
    QWidget* page = b.page(1);

    auto* group1 = b.add<kit::GroupBox>("GroupBox1", page, 207, 104, 368, 38, L | T);
    // Listed from the highest index down, while on screen index 0 is leftmost (216, 302, 464). The
    // index is also the number distributorFocus asks for in w.copydelete(n).
    const struct
    {
        int index, left, width;
        const char* caption;
    } operations[] = {{2, 464, 104, "delete from"}, {1, 302, 150, "delete then copy to"}, {0, 216, 74, "copy to"}};
    for (const auto& o : operations) {
        auto* r = b.add<kit::RadioButton>("copydelete", group1, o.left, 113, o.width, 20, L | T, o.index);
        r->setText(QLatin1String(o.caption));
        // "copy to" starts chosen. Binding comes after this, since a radio button's Action also
        // runs when code chooses it.
        r->setChecked(o.index == 0);
        b.action(r, &DistributorPane::copydelete_Action);
    }

    auto* sourceLabel = b.add<kit::Label>("SourceLabel", page, 205, 14, 137, 20, L | T);
    Builder::label(sourceLabel, QStringLiteral("Source file or folder:"));

    auto* source = b.add<kit::ImageWell>("SourceWell", page, 205, 38, 630, 54, L | R);
    b.dropObject(source, &DistributorPane::SourceWell_DropObject);
    b.open(source, &DistributorPane::SourceWell_Open);
    wellPath(b, "SourcePathLabel", source, 53, "Drop source file or folder here");
    b.action(wellButton(b, "SelectSourceButton", source, 46, "Select…"), &DistributorPane::SelectSourceButton_Action);
    b.action(wellButton(b, "ShowSourceButton", source, 67, "Show"), &DistributorPane::ShowSourceButton_Action);
    b.paint(wellCanvas(b, "SourceCanvas", source, 50), &DistributorPane::SourceCanvas_Paint);

    auto* destinationLabel = b.add<kit::Label>("DestinationLabel", page, 205, 154, 179, 20, L | T);
    Builder::label(destinationLabel, QStringLiteral("Destination folder:"));

    // Repeats the source well 139 pixels lower (177 - 38), and so do its children: label 53 to
    // 192, buttons 46 and 67 to 185 and 206, canvas 50 to 189. Keep the offsets equal when moving
    // either well.
    auto* destination = b.add<kit::ImageWell>("DestinationWell", page, 205, 177, 630, 54, L | R);
    // Open is bound before DropObject here and after it on the source well, so the event lists
    // recorded on the two wells differ in order.
    b.open(destination, &DistributorPane::DestinationWell_Open);
    b.dropObject(destination, &DistributorPane::DestinationWell_DropObject);
    b.action(wellButton(b, "ShowDestinationButton", destination, 206, "Show"),
             &DistributorPane::ShowDestinationButton_Action);
    b.action(wellButton(b, "SelectDestinationButton", destination, 185, "Select…"),
             &DistributorPane::SelectDestinationButton_Action);
    wellPath(b, "DestinationPathLabel", destination, 192, "Drop parent destination folder here");
    b.paint(wellCanvas(b, "DestinationCanvas", destination, 189), &DistributorPane::DestinationCanvas_Paint);

    auto* subfolders = b.add<kit::PopupMenu>("PopupMenu1", page, 324, 292, 23, 20, L | T);
    // With no item chosen at first, picking even the first item counts as a change.
    Builder::items(subfolders, distributortool::subfolderPresets(), -1);
    b.change(subfolders, &DistributorPane::PopupMenu1_Change);

    auto* subfolderLabel = b.add<kit::Label>("subfolderLabel", page, 207, 293, 111, 20, L | T);
    Builder::label(subfolderLabel, QStringLiteral("in user subfolder"));

    auto* group2 = b.add<kit::GroupBox>("GroupBox2", page, 207, 242, 536, 38, L | T);
    const struct
    {
        int index, left, width;
        const char* caption;
    } within[] = {{3, 628, 99, "usernames"}, {2, 511, 104, "short names"}, {1, 381, 118, "visible folders"}};
    // Shared by the loop and the single call below it, so that "all folders" can be made after the
    // "within" label and still get the same settings.
    auto addWithin = [&](int index, int left, int width, const char* caption) {
        auto* r = b.add<kit::RadioButton>("within", group2, left, 251, width, 20, L | T, index);
        r->setText(QLatin1String(caption));
        // "visible folders" starts chosen, again before the handler is bound.
        r->setChecked(index == 1);
        b.action(r, &DistributorPane::within_Action);
    };
    for (const auto& o : within)
        addWithin(o.index, o.left, o.width, o.caption);
    auto* label1 = b.add<kit::Label>("Label1", group2, 216, 251, 45, 20, L | T);
    Builder::label(label1, QStringLiteral("within"));
    addWithin(0, 273, 96, "all folders");

    auto* subfolderbox = b.add<kit::TextField>("subfolderbox", page, 352, 292, 483, 22, L | T);
    subfolderbox->setText(QStringLiteral("/"));
    b.textChange(subfolderbox, &DistributorPane::subfolderbox_TextChange);

    auto* start = b.add<kit::PushButton>("DistStartButton", page, 755, 326, 80, 20, T | R);
    start->setText(QStringLiteral("Start"));
    start->setEnabled(false);
    start->setDefaultButton(true);
    b.action(start, &DistributorPane::DistStartButton_Action);
    // Open handlers are held back until the controls exist, so this one may use the log and the
    // list, which are made further down.
    b.open(start, &DistributorPane::DistStartButton_Open);

    // Ends at 743, twelve pixels before the Start button at 755; stretching with L | T | R keeps
    // that gap.
    auto* progress = b.add<kit::ProgressBar>("distProgressBar", page, 207, 327, 536, 20, L | T | R);
    Builder::progress(progress, 0, 500);

    auto* cplabel = b.add<kit::Label>("cplabel", page, 582, 112, 82, 20, L | T);
    Builder::label(cplabel, QStringLiteral("cp options:"), Align::Right);

    auto* cpArgs = b.add<kit::TextField>("cpArgsField", page, 703, 112, 40, 22, L | T);
    cpArgs->setText(QStringLiteral("-a"));
    b.textChange(cpArgs, &DistributorPane::cpArgsField_TextChange);

    // The stored item list ends with a carriage return; the empty sixth item
    // it would make is left out, since no choice acts on it.
    auto* cpPopup = b.add<kit::PopupMenu>("cpPopup", page, 676, 113, 23, 20, L | T);
    Builder::items(cpPopup, distributortool::cpPopupItems(), -1);
    b.change(cpPopup, &DistributorPane::cpPopup_Change);

    // The log and the list both end at 534 and are the controls of this function anchored to top
    // and bottom, so they take the extra height of a taller window.
    auto* log = b.add<kit::TextArea>("DistLogTextArea", page, 207, 359, 628, 175, L | T | R | B);
    Builder::textArea(log, true, true);
    Builder::font(log, 11, false, "Monaco");

    auto* list = b.add<kit::Listbox>("DistListbox", page, 0, 0, 193, 534, L | T | B);
    list->setColumnCount(3);
    // The outer columns are fixed at 24, which leaves the middle one about 193 - 48 = 145 pixels.
    list->setColumnWidths(QStringLiteral("24,*,24"));
    list->setHasHeading(false);
    list->setDefaultRowHeight(24);
    list->setSelectionRequired(true);
    list->setDragReorderRows(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setStriped(true);
    // Bound after the settings above, so a change they might cause does not reach the handler.
    b.change(list, &DistributorPane::DistListbox_Change);
    b.cellBackgroundPaint(list, &DistributorPane::DistListbox_CellBackgroundPaint);
    b.cellTextPaint(list, &DistributorPane::DistListbox_CellTextPaint);
    b.cellTextChange(list, &DistributorPane::DistListbox_CellTextChange);
    b.open(list, &DistributorPane::DistListbox_Open);
    b.dragReorderRows(list, &DistributorPane::DistListbox_DragReorderRows);
    b.dropObject(list, &DistributorPane::DistListbox_DropObject);
    b.keyDown(list, &DistributorPane::DistListbox_KeyDown);
}

void distributorNote(Builder& b)
{
    auto* note = b.add<kit::Label>("bpLoginstatfield1", b.page(1), 638, 10, 197, 16, L | T | R);
    Builder::label(note, QStringLiteral("Requires an admin user password"), Align::Right, true);
    Builder::font(note, 11);
}

void distributorOwnerBox(Builder& b)
{
    // No starting state is set here. The Action follows the tick itself, so code that ticks the
    // box later runs the handler as well.
    auto* owner = b.add<kit::CheckBox>("DistSetOwnerCheckbox", b.page(1), 546, 153, 289, 20, L | T);
    owner->setText(QStringLiteral("Set owner to destination user folder name"));
    b.action(owner, &DistributorPane::DistSetOwnerCheckbox_Action);
}

void distributorFocus(Builder& b)
{
    const MainControls& w = b.w;
    // Each control named here must already exist, because focusOrder uses the pointers without a
    // null check. The list and well buttons are not named, so this call gives them no place in the
    // order.
    Builder::focusOrder({w.DistListbox(), w.cpArgsField(), w.subfolderbox(), w.PopupMenu1(), w.copydelete(2),
                         w.copydelete(1), w.copydelete(0), w.within(3), w.within(2), w.within(1), w.within(0),
                         w.DistStartButton(), w.cpPopup(), w.DistLogTextArea(), w.DistSetOwnerCheckbox()});
}

} // namespace layout
