/*
 * Builds the import window before it is shown: Layout fixes the frame and size limits, and
 * CreateControls makes the controls through small helpers that name, place and style them.
 * Buttons, radios and the check box are bound through clicked, which Qt sends for a user's click
 * but not for setChecked, so the defaults chosen here run no handler. Work that has to wait for
 * the window to open is queued with addOpenEvent. The anchor layout has to exist before the first
 * control is placed, and several signals are connected only after the initial values are in.
 */
#include "import/ui/ImportDialog.h"

#include "kit/ui/AnchorLayout.h"
#include "import/Headings.h"
#include "import/ui/HeadingLists.h"

// The import window's frame and its 25 controls, in creation order (which is also the keyboard order), each with
// its place, anchors, settings and the handlers it is bound to.

namespace {

constexpr int kImportDialogWidth = 822;
constexpr int kImportDialogHeight = 503;

using kit::B;
using kit::L;
using kit::R;
using kit::T;

// Fetches the anchor layout of the window's content, so it works only after CreateControls has
// installed one there. The rectangle is given in content coordinates at the design size. The
// control comes back in its own type, which lets the caller go on configuring it in the same
// statement.
template <typename C> C* addToDialog(ImportDialog* w, C* c, const char* name, int l, int t, int width, int height, int anchors)
{
    c->setObjectName(QString::fromLatin1(name));
    kit::AnchorLayout::of(w->content())->place(c, QRect(l, t, width, height), anchors);
    c->show();
    return c;
}

void smallText(QWidget* c, bool bold = false)
{
    c->setFont(kit::layoutFont(QStringLiteral("System"), 11, bold));
}

// Gives the three lists one look. The equal row height of 18 matters for the importing list and
// the viewer: they start at the same top and have the same height, so equal scroll positions put
// their rows level.
void setUpList(kit::Listbox* list)
{
    list->setColumnCount(1);
    list->setHasHeading(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFrameShape(QFrame::StyledPanel);
    list->setDefaultRowHeight(18);
    smallText(list);
}

kit::Label* label(ImportDialog* w, const char* name, const QString& text, int l, int t, int width, int height,
                  int anchors, bool bold, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* c = addToDialog(w, new kit::Label(w->content()), name, l, t, width, height, anchors);
    c->setText(text);
    c->setAlignment(align);
    smallText(c, bold);
    return c;
}

// One pair of handlers serves all four delimiters, because each connection passes on the button it
// belongs to. leaveAlone is kept in the open event and reaches DelimiterRadio_Open when the window
// opens; Comma and Tab pass false, Colon and Semicolon true.
kit::RadioButton* radio(ImportDialog* w, const char* name, const QString& text, int l, int t, int width,
                        bool leaveAlone)
{
    auto* c = addToDialog(w, new kit::RadioButton(w->content()), name, l, t, width, 20, L | T);
    c->setText(text);
    smallText(c);
    QObject::connect(c, &QAbstractButton::clicked, w, [w, c] { w->DelimiterRadio_Action(c); });
    w->addOpenEvent([w, c, leaveAlone] { w->DelimiterRadio_Open(c, leaveAlone); });
    return c;
}

// Leaves the clicked connection to the caller, since each push button has a handler of its own.
kit::PushButton* button(ImportDialog* w, const char* name, const QString& text, int l, int t, int width, int anchors)
{
    auto* c = addToDialog(w, new kit::PushButton(w->content()), name, l, t, width, 20, anchors);
    c->setText(text);
    return c;
}

} // namespace

void ImportDialog::Layout()
{
    setWindowTitle(QStringLiteral("Import"));
    setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint turns off Qt's default title bar hints, so just the ones listed remain
    // and there is no maximize button. Flags and modality belong here, before the window is shown:
    // changing the flags of a visible window hides it, and a new modality takes effect only at the
    // next show.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    setContentSize(kImportDialogWidth, kImportDialogHeight);
    // The minimum width is the design width, while the height may go 14 below the design height of
    // 503.
    setMinimumContentSize(kImportDialogWidth, 489);
    setMaximumContentSize(32000, 32000);
}

void ImportDialog::CreateControls()
{
    // Has to come first, because addToDialog looks this layout up for every control. The design
    // size is what the rectangles below are measured against: the Import button at 728 with a
    // width of 80 ends at 808, which leaves a right margin of 14 in 822.
    new kit::AnchorLayout(content(), QSize(kImportDialogWidth, kImportDialogHeight));

    auto* available =
        addToDialog(this, new importer::ui::HeadingSourceList(content()), "SDelimiterBox", 20, 123, 180, 290, L | T | B);
    setUpList(available);
    // The rows must exist before the loop fills them, as QTableWidget places no item outside its
    // row and column counts. The table then owns the items.
    available->setRowCount(int(importer::attributeHeadings().size()));
    for (int r = 0; r < importer::attributeHeadings().size(); ++r)
        available->setItem(r, 0, new QTableWidgetItem(importer::attributeHeadings().at(r)));
    // The list is captured along with the window, so that ListCellBackgroundPaint can tell which
    // of the three lists it is painting for.
    available->cellBackgroundPaint = [this, available](kit::Graphics& g, int row, int column) {
        return ListCellBackgroundPaint(available, g, row, column);
    };
    connect(available, &QTableWidget::cellDoubleClicked, this, [this] { SDelimiterBox_DoubleClick(); });

    auto* importing =
        addToDialog(this, new importer::ui::HeadingTargetList(content()), "DDelimiterBox", 218, 123, 180, 290, L | T | B);
    setUpList(importing);
    importing->setDragReorderRows(true);
    importing->cellBackgroundPaint = [this, importing](kit::Graphics& g, int row, int column) {
        return ListCellBackgroundPaint(importing, g, row, column);
    };
    importing->keyDownHandler = [this](const QString& key) { return DDelimiterBox_KeyDown(key); };
    connect(importing, &kit::Listbox::dropObject, this,
            [this](const QMimeData* item, int action) { DDelimiterBox_DropObject(item, action); });
    // In an item view the drag events arrive at the viewport, so it has to accept drops as well as
    // the list itself.
    addOpenEvent([importing] {
        importing->setAcceptDrops(true);
        importing->viewport()->setAcceptDrops(true);
    });

    auto* instruction =
        label(this, "StaticText1",
              QStringLiteral("Drag the fields you want to import from the Available Fields list to the "
                             "\u201CImporting Fields\u201D list in the order that the fields are stored "
                             "in your file. Drag to reorder them and use the delete key to remove the "
                             "selected field. Use the <ignore> field to indicate fields to be skipped "
                             "and not imported."),
              20, 429, 398, 54, L | B, false, Qt::AlignLeft | Qt::AlignTop);
    instruction->setWordWrap(true);
    label(this, "StaticText3", QStringLiteral("Available Fields:"), 20, 102, 125, 16, L | T, true);
    label(this, "StaticText4", QStringLiteral("Importing Fields:"), 218, 102, 115, 16, L | T, true);

    // Comma is the delimiter chosen at the start. It also precedes Tab in keyboard order, although
    // Tab stands to its left, at 522 against 579.
    radio(this, "CommaRadio", QStringLiteral("Comma"), 579, 15, 66, false)->setChecked(true);
    radio(this, "TabRadio", QStringLiteral("Tab"), 522, 15, 47, false);

    auto* cancel = button(this, "CancelButton", QStringLiteral("Cancel"), 636, 463, 80, R | B);
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelButton_Action(); });
    auto* ok = button(this, "OKButton", QStringLiteral("Import"), 728, 463, 80, R | B);
    ok->setDefaultButton(true);
    // Import starts disabled while the importing list is still empty; nothing in CreateControls
    // enables it.
    ok->setEnabled(false);
    connect(ok, &QAbstractButton::clicked, this, [this] { OKButton_Action(); });

    radio(this, "ColonRadio", QStringLiteral("Colon"), 658, 15, 53, true);
    label(this, "StaticText2", QStringLiteral("Field delimiter:"), 416, 15, 94, 20, L | T, true);
    auto* presetLabel = label(this, "StaticText5", QStringLiteral("Preset:"), 20, 14, 48, 20, L | T, false);
    // Replaces the size 11 font that label has just set.
    presetLabel->setFont(kit::layoutFont(QStringLiteral("System"), 0));

    auto* presets = addToDialog(this, new kit::PopupMenu(content()), "PresetMenu", 72, 14, 193, 20, L | T);
    // "None" is added and selected before the connection below, so building the menu does not run
    // PresetMenu_Change.
    presets->addItem(QStringLiteral("None"));
    presets->setCurrentIndex(0);
    connect(presets, &QComboBox::currentIndexChanged, this, [this] { PresetMenu_Change(); });
    // The extension is looked up when the open event runs, not when it is queued. If none is
    // installed, the menu keeps its single row "None".
    addOpenEvent([this] {
        if (importDialogExtensions().fillPresetMenu)
            importDialogExtensions().fillPresetMenu(*this);
    });

    auto* newSet = button(this, "NsetButton", QStringLiteral("New..."), 277, 13, 100, L | T);
    connect(newSet, &QAbstractButton::clicked, this, [this] { NsetButton_Action(); });

    auto* ignore = addToDialog(this, new kit::CheckBox(content()), "IgnoreCheckbox", 416, 41, 218, 20, L | T);
    ignore->setText(QStringLiteral("Ignore first line (header)"));
    smallText(ignore);
    connect(ignore, &QAbstractButton::clicked, this, [this] { IgnoreCheckbox_Action(); });
    addOpenEvent([this] { IgnoreCheckbox_Open(); });

    addToDialog(this, new kit::Separator(content()), "Separator1", 20, 84, 357, 6, L | T);
    label(this, "StaticText6", QStringLiteral("Remove and rename presets in the Finder"), 23, 47, 242, 20, L | T, false,
          Qt::AlignCenter);
    auto* showFolder = button(this, "PushButton1", QStringLiteral("Show Folder"), 277, 45, 100, L | T);
    connect(showFolder, &QAbstractButton::clicked, this, [this] { PushButton1_Action(); });

    // Anchored on all four sides, unlike the two heading lists, which have no right anchor. Its
    // lower edge, 123 + 290 = 413, is where the row scroll bar begins.
    auto* viewer = addToDialog(this, new kit::Listbox(content()), "FieldDataListBox", 416, 123, 392, 290, L | T | R | B);
    setUpList(viewer);
    viewer->setColumnWidths(QStringLiteral("*"));
    viewer->cellBackgroundPaint = [this, viewer](kit::Graphics& g, int row, int column) {
        return ListCellBackgroundPaint(viewer, g, row, column);
    };
    connect(viewer, &kit::Listbox::change, this, [this] { FieldDataListBox_Change(); });

    label(this, "StaticText7", QStringLiteral("Field Contents:"), 416, 102, 98, 16, L | T, true);
    label(this, "RowCountLabel", QStringLiteral("Row:"), 658, 102, 150, 16, T | R, true, Qt::AlignCenter);

    auto* scroll = addToDialog(this, new QScrollBar(Qt::Horizontal, content()), "DataRowsScroll", 416, 413, 392, 16, L | R | B);
    // Setting this range moves the value from Qt's initial 0 to 1, which sends valueChanged. The
    // connection is therefore made last, so that DataRowsScroll_ValueChanged does not run while
    // the window is half built. With tracking on, it later runs throughout a drag and not just at
    // its end.
    scroll->setRange(1, 100);
    scroll->setValue(1);
    scroll->setSingleStep(1);
    scroll->setPageStep(20);
    scroll->setTracking(true);
    scroll->setFocusPolicy(Qt::StrongFocus);
    connect(scroll, &QScrollBar::valueChanged, this, [this] { DataRowsScroll_ValueChanged(); });

    auto* inspector = addToDialog(this, new kit::BevelButton(content()), "InspectorButton", 786, 68, 22, 22, T | R);
    inspector->setText(QStringLiteral(">"));
    // A checkable button changes state before clicked is sent, so InspectorButton_Action finds the
    // new state already set.
    inspector->setCheckable(true);
    inspector->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    connect(inspector, &QAbstractButton::clicked, this, [this] { InspectorButton_Action(); });

    auto* match = addToDialog(this, new kit::BevelButton(content()), "MatchButton", 416, 68, 200, 22, L | T);
    match->setText(QStringLiteral("Match importing fields to header"));
    smallText(match);
    connect(match, &QAbstractButton::clicked, this, [this] { MatchButton_Action(); });

    // Stands in the same row as the other delimiters but is created last, which also puts it last
    // in keyboard order.
    radio(this, "SemiColonRadio", QStringLiteral("Semicolon"), 723, 15, 79, true);

    // The importing list and the viewer scroll together, row beside row.
    connect(importing->verticalScrollBar(), &QScrollBar::valueChanged, viewer->verticalScrollBar(), [viewer](int v) {
        // The comparison ends the echo between the two connections: importing moves to 5, the
        // viewer is set to 5 and reports it, and importing is found at 5 already. The other scroll
        // bar is the connection's context object, so the connection goes when that bar is
        // destroyed.
        if (viewer->verticalScrollBar()->value() != v)
            viewer->verticalScrollBar()->setValue(v);
    });
    connect(viewer->verticalScrollBar(), &QScrollBar::valueChanged, importing->verticalScrollBar(), [importing](int v) {
        if (importing->verticalScrollBar()->value() != v)
            importing->verticalScrollBar()->setValue(v);
    });
}
