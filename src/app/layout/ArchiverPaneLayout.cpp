/*
 * Builds the Archiver page in a single pass: each control is created at a fixed position, given
 * its starting look and contents, and then bound to ArchiverPane methods. The destination well and
 * the folder list are created before the controls placed inside them, because they serve as their
 * parents. Positions inside a parent use the same frame as the parent's own position.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "tools/archiver/ui/ArchiverPane.h"

// Page 4 of the page panel: the Archiver. The folder list on the left with
// the source button and path bar under it; the selection row, the destination
// well, the label to set, the run and the log on the right.

namespace layout {

using Bevel = kit::BevelButton::Bevel;

namespace {

// Shared by the fixed captions of the page. Left alignment is the default; "with" asks for right
// alignment so that it sits close to the menu after it.
kit::Label* zipText(Builder& b, QWidget* parent, const char* name, int l, int t, int width, int height, int anchors,
                 const char* caption, Align align = Align::Left)
{
    auto* label = b.add<kit::Label>(name, parent, l, t, width, height, anchors);
    Builder::label(label, QString::fromUtf8(caption), align);
    return label;
}

// Both buttons share the left edge, size and right anchor, and differ in the top. At 95 and 116
// with a height of 18 they leave a gap of 3, and their right edge, 767 + 61 = 828, stays inside
// the well's 835.
kit::BevelButton* zipWellButton(Builder& b, QWidget* well, const char* name, int top, const char* caption)
{
    auto* button = b.add<kit::BevelButton>(name, well, 767, top, 61, 18, T | R);
    button->setText(QString::fromUtf8(caption));
    button->setBevel(Bevel::Rounded);
    Builder::font(button, 11);
    return button;
}

// Two popups use this list, each with one extra entry in front, so in both of them "None" is row 1
// and "Red" row 2. Changing the order here shifts the rows of both menus alike.
const QStringList kLabelNames = {"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

} // namespace

void archiverPane(Builder& b)
{
    QWidget* page = b.page(4);

    zipText(b, page, "zipDestinationLabel", 239, 64, 145, 20, L | T, "Destination folder:");

    auto* well = b.add<kit::ImageWell>("zipDestinationWell", page, 239, 87, 596, 54, L | R);
    b.open(well, &ArchiverPane::zipDestinationWell_Open);
    b.dropObject(well, &ArchiverPane::zipDestinationWell_DropObject);

    auto* show = zipWellButton(b, well, "zipShowDestinationButton", 116, "Show");
    b.action(show, &ArchiverPane::zipShowDestinationButton_Action);
    auto* select = zipWellButton(b, well, "zipSelectDestinationButton", 95, "Select…");
    b.action(select, &ArchiverPane::zipSelectDestinationButton_Action);

    // The path ends at 294 + 465 = 759, 8 short of the buttons at 767. It is anchored on both
    // sides, so it takes up the extra width while the buttons move with the right edge.
    auto* path = b.add<kit::Label>("zipDestinationPathLabel", well, 294, 102, 465, 27, L | T | R);
    Builder::label(path, QStringLiteral("Drop destination folder here"), Align::Left, true);
    Builder::colour(path, QColor(0x7D, 0x7D, 0x7D));
    Builder::font(path, 11);

    auto* canvas = b.add<kit::Canvas>("zipDestinationCanvas", well, 250, 99, 32, 32, L | T);
    b.paint(canvas, &ArchiverPane::zipDestinationCanvas_Paint);

    auto* start = b.add<kit::PushButton>("zipStartButton", page, 755, 191, 80, 20, T | R);
    start->setText(QStringLiteral("Start"));
    // The button is disabled from the start, so no run can be started by clicking until other code
    // enables it.
    start->setEnabled(false);
    b.action(start, &ArchiverPane::zipStartButton_Action);
    b.open(start, &ArchiverPane::zipStartButton_Open);

    auto* progress = b.add<kit::ProgressBar>("zipProgressBar", page, 239, 193, 504, 20, L | T | R);
    Builder::progress(progress, 0, 500);

    // The list is 534 high and the bar below it starts at 533, so the two overlap by one pixel and
    // their borders meet as one line.
    auto* list = b.add<kit::Listbox>("zipListbox", page, 0, 0, 227, 534, L | T | B);
    list->setColumnCount(2);
    list->setColumnWidths(QStringLiteral("150"));
    list->setHasHeading(true);
    list->setHeadings({QStringLiteral("User"), QStringLiteral("Label")});
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setDefaultRowHeight(20);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setStriped(true);
    Builder::font(list, 11);
    b.cellBackgroundPaint(list, &ArchiverPane::zipListbox_CellBackgroundPaint);
    b.open(list, &ArchiverPane::zipListbox_Open);
    b.dropObject(list, &ArchiverPane::zipListbox_DropObject);
    b.compareRows(list, &ArchiverPane::zipListbox_CompareRows);
    b.cellAction(list, &ArchiverPane::zipListbox_CellAction);

    // The hint is a child of the list, so it lies over the empty rows and moves with the list.
    // Code that fills the list has to hide it if it is not to cover the first row.
    auto* hint = zipText(b, list, "zipDropLabel", 16, 28, 134, 16, L | T, "Drop source folder here");
    Builder::colour(hint, QColor(0x7E, 0x7E, 0x7E));
    Builder::font(hint, 11);

    zipText(b, page, "zipSetLabelLabel", 239, 154, 280, 20, L | T, "Set Finder labels for source users' folder to:");
    auto* setLabel = b.add<kit::PopupMenu>("zipSetLabelMenu", page, 524, 153, 130, 20, L | T);
    Builder::items(setLabel, QStringList{QStringLiteral("Don't change")} + kLabelNames);

    // The selection row reads across as one phrase, although its parts are created out of order:
    // "Select" at 239, the first menu at 286, "with" at 495, this menu at 539 and "Finder label"
    // at 681.
    auto* withLabel = b.add<kit::PopupMenu>("zipSelectLabelMenu", page, 539, 10, 130, 20, L | T);
    Builder::items(withLabel, QStringList{QStringLiteral("any")} + kLabelNames);
    b.change(withLabel, &ArchiverPane::zipSelectLabelMenu_Change);

    zipText(b, page, "zipWithLabel", 495, 11, 32, 20, L | T, "with", Align::Right);
    b.add<kit::Separator>("Separator9", page, 239, 43, 596, 9, L | T);

    auto* bar = b.add<kit::Rectangle>("Rectangle6", page, 149, 533, 707, 25, L | R | B);
    Builder::rectangle(bar, QColor(0xF3, 0xF3, 0xF3), 1, QColor(0x94, 0x94, 0x94), QColor(0x94, 0x94, 0x94));

    // The button runs from -1 to 150 while the bar starts at 149, so their edges overlap too,
    // leaving no gap between them.
    auto* source = b.add<kit::BevelButton>("zipChooseSourceFolder", page, -1, 533, 151, 25, L | B);
    source->setText(QStringLiteral("Users' parent folder…"));
    source->setBevel(Bevel::None);
    Builder::font(source, 11);
    b.action(source, &ArchiverPane::zipChooseSourceFolder_Action);

    auto* sourcePath = b.add<kit::Label>("zipSourceLabel", page, 162, 538, 680, 16, L | R | B);
    Builder::font(sourcePath, 11);

    // The log is anchored on all four sides and takes up the extra height of the page. The
    // controls above it are not stretched downwards, so they cannot grow into it.
    auto* log = b.add<kit::TextArea>("zipLogTextArea", page, 239, 283, 596, 238, L | T | R | B);
    Builder::textArea(log, true, true);
    Builder::font(log, 11, false, "Monaco");

    // The stored item list ends with a line break; the empty seventh item it
    // would make is left out, since the selection knows only these six.
    auto* selectMenu = b.add<kit::PopupMenu>("zipSelectMenu", page, 286, 10, 200, 20, L | T);
    Builder::items(selectMenu,
                   {"all", "none", "usernames", "short names", "those not in usernames", "those not in short names"});
    b.change(selectMenu, &ArchiverPane::zipSelectMenu_Change);

    zipText(b, page, "zipSelectLabel", 239, 11, 43, 20, L | T, "Select");
    zipText(b, page, "zipFinderLabel", 681, 11, 78, 20, L | T, "Finder label");

    auto* fileProgress = b.add<kit::ProgressBar>("zip2ndProgressbar", page, 239, 231, 596, 12, L | T | R);
    Builder::progress(fileProgress, 0, 500);

    auto* fileLabel = b.add<kit::Label>("zipProgressLabel", page, 239, 251, 596, 20, L | T | R);
    Builder::font(fileLabel, 11);
}

} // namespace layout
