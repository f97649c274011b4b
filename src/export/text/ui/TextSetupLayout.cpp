/*
 * Builds the content of the set-up window. Small helpers hold what lists, labels, buttons and
 * radios have in common; CreateControls calls them, sets what is special to a control and connects
 * its signals to TextSetup's handlers. Starting values are set before the matching signal is
 * connected, so no handler runs on a half-built window. Work that has to wait for the opening is
 * queued with addOpenEvent, and showModel then replaces the starting values with the model's. The
 * control accessors are used only once bindControls has run.
 */
#include "export/text/ui/TextSetup.h"

#include "accounts/Module1.h"
#include "export/text/FieldLists.h"
#include "export/text/ui/WindowParts.h"

// The set-up window's 34 controls in creation order, each made, named, placed at its window position with its
// anchors, given its settings and bound to its handlers. Positions are the window's content coordinates whatever
// the container; the layout converts them to the container's own.

namespace {

using kit::B;
using kit::L;
using kit::R;
using kit::T;

// The size the positions below are measured for. It equals the content size set in
// TextSetup::Layout, and the two must change together, or controls anchored to the right or bottom
// edge end up displaced.
constexpr int kTextSetupWidth = 804;
constexpr int kTextSetupHeight = 534;

// Standard leaves the control the font it was made with; the other two both mean size 11 and
// differ only in weight.
enum class Font { Standard, Small, SmallBold };

template <typename C>
C* addToSetup(TextSetup* w, QWidget* parent, const char* name, int l, int t, int width, int height, int anchors,
       Font font = Font::Standard)
{
    C* c = textexport::ui::placeControl<C>(w, parent, name, QRect(l, t, width, height), anchors);
    if (font != Font::Standard)
        c->setFont(kit::layoutFont(QStringLiteral("System"), 11, font == Font::SmallBold));
    return c;
}

kit::Label* label(TextSetup* w, const char* name, const QString& text, int l, int t, int width, int height, int anchors,
                  Font font)
{
    auto* c = addToSetup<kit::Label>(w, w->content(), name, l, t, width, height, anchors, font);
    c->setText(text);
    c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c->setTextInteractionFlags(Qt::NoTextInteraction);
    return c;
}

kit::PushButton* button(TextSetup* w, const char* name, const QString& caption, int l, int t, int width, int anchors)
{
    auto* c = addToSetup<kit::PushButton>(w, w->content(), name, l, t, width, 20, anchors);
    c->setText(caption);
    return c;
}

// A one-column list: no heading, single selection, a scroll bar only when needed, every second row striped from
// the first.
TextRowList* list(TextSetup* w, const char* name, int l)
{
    // The lists differ only in their left edge. Being anchored at top and bottom they take up the
    // window's extra height: 251 at the design height of 534, 351 when the content is 100 higher.
    auto* c = addToSetup<TextRowList>(w, w->content(), name, l, 162, 180, 251, L | T | B, Font::Small);
    c->setHasHeading(false);
    c->setColumnWidths(QStringLiteral("*"));
    return c;
}

// The top of 447 is a window coordinate like the others, 22 below the top of the group boxes at
// 425. The group must be made before its radios, as it is their parent.
kit::RadioButton* radio(TextSetup* w, kit::GroupBox* group, const char* name, const QString& caption, int l, int width,
                        void (TextSetup::*action)())
{
    // A group box's radios keep their place in it and move with it: they follow the window's edges as it does.
    auto* c = addToSetup<kit::RadioButton>(w, group, name, l, 447, width, 20, L | B, Font::Small);
    c->setText(caption);
    // toggled also fires when a radio is switched off and when code ticks it. The handler gets no
    // state passed and asks isChecked() itself; ticks made by showModel are stopped by m_showing.
    QObject::connect(c, &QAbstractButton::toggled, w, [w, action] { (w->*action)(); });
    return c;
}

void fill(TextRowList* list, const QStringList& rows)
{
    list->setRows(rows);
}

} // namespace

void TextSetup::CreateControls()
{
    // Owned by content(), so no pointer is kept. It is made before the first control is placed.
    new kit::AnchorLayout(content(), QSize(kTextSetupWidth, kTextSetupHeight));
    QWidget* win = content();

    auto* tags = list(this, "SDelimiterBox", 20);
    fill(tags, textexport::ExportFieldRows());
    // Rows dragged from here carry their text, which is what DDelimiterBox takes as a drop.
    tags->setDragsRowsOut(true);
    connect(tags, &TextRowList::doubleClick, this, &TextSetup::SDelimiterBox_DoubleClick);

    auto* columns = list(this, "DDelimiterBox", 215);
    columns->setDragReorderRows(true);
    // The second argument is not needed, because DDelimiterBox_Reorder takes the moved row from
    // the list's current row.
    columns->dragReorderRowsHandler = [this](int newPosition, int) {
        DDelimiterBox_Reorder(newPosition);
        return true;
    };
    connect(columns, &kit::Listbox::change, this, &TextSetup::DDelimiterBox_Change);
    // Must come after setDragReorderRows: acceptTextDrop would set a list that does not yet
    // reorder to DropOnly.
    addOpenEvent([columns] { columns->acceptTextDrop(); });
    connect(columns, &TextRowList::textDropped, this, &TextSetup::DDelimiterBox_DropObject);
    connect(columns, &TextRowList::doubleClick, this, &TextSetup::DDelimiterBox_DoubleClick);
    columns->keyDownHandler = [this](const QString& key) { return DDelimiterBox_KeyDown(key); };

    auto* hint = label(this, "StaticText1",
                       QStringLiteral("Double-click to add to Export Fields and OS X Server Fields from the available "
                                      "lists. Use the <empty> field to add editable custom fields."),
                       20, 490, 455, 30, L | B, Font::Small);
    // The hint is the one label that runs over more than one line.
    hint->setWordWrap(true);
    label(this, "StaticText3", QStringLiteral("Available Export Fields:"), 20, 140, 158, 16, L | T, Font::SmallBold);
    label(this, "StaticText4", QStringLiteral("Export Fields:"), 215, 140, 115, 16, L | T, Font::SmallBold);

    auto* sample = button(this, "SampleExportButton", QStringLiteral("Preview…"), 612, 494, 80, R | B);
    // Disabled until showModel applies the model's previewEnabled; the "Edit…" button waits for
    // editEnabled in the same way.
    sample->setEnabled(false);
    connect(sample, &QAbstractButton::clicked, this, &TextSetup::SampleExportButton_Action);
    auto* cancel = button(this, "CancelButton", QStringLiteral("Cancel"), 520, 494, 80, R | B);
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, &TextSetup::CancelButton_Action);
    auto* ok = button(this, "OKButton", QStringLiteral("OK"), 704, 494, 80, R | B);
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, &TextSetup::OKButton_Action);

    label(this, "StaticText2", QStringLiteral("Preset:"), 20, 14, 48, 20, L | T, Font::Standard);
    auto* presets = addToSetup<kit::PopupMenu>(this, win, "PresetMenu", 72, 14, 217, 20, L | T);
    presets->addRow(QStringLiteral("None"));
    presets->setListIndex(0);
    // "None" stands in the menu until this runs. The model's PresetMenu_Open goes first, so that
    // showModel compares the menu with the model's list and rebuilds it if they differ.
    addOpenEvent([this] {
        m_model.PresetMenu_Open();
        showModel();
    });
    // Fires for a choice made by code as well, so a name chosen by the preset-name sheet arrives
    // here like one chosen by the user. The index changes showModel causes are ignored through
    // m_showing.
    connect(presets, &QComboBox::currentIndexChanged, this, &TextSetup::PresetMenu_Change);
    auto* newSet = button(this, "NsetButton", QStringLiteral("New..."), 72, 49, 100, L | T);
    connect(newSet, &QAbstractButton::clicked, this, &TextSetup::NsetButton_Action);
    addToSetup<kit::Separator>(this, win, "Separator2", 20, 123, 375, 4, L | T);
    label(this, "StaticText6", QStringLiteral("Remove and rename presets in the Finder"), 20, 81, 231, 20, L | T,
          Font::Small);
    auto* showFolder = button(this, "PushButton1", QStringLiteral("Show Folder"), 189, 49, 100, L | T);
    connect(showFolder, &QAbstractButton::clicked, this, &TextSetup::PushButton1_Action);

    auto* header = addToSetup<kit::TextArea>(this, win, "HeaderField", 410, 32, 374, 87, L | T, Font::Small);
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines wrap at the width of the field, so the horizontal scroll bar switched off above is not
    // missed.
    header->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The Tab key types a tab into the header instead of moving the focus, so a tab-delimited
    // header can be typed by hand.
    header->setTabChangesFocus(false);
    connect(header, &QPlainTextEdit::textChanged, this, &TextSetup::HeaderField_TextChange);
    label(this, "StaticText7", QStringLiteral("Header:"), 410, 10, 51, 16, L | T, Font::SmallBold);

    // The box spans 499 to 784 in the window, and its radios are placed inside that: the last one
    // ends at 694 + 79 = 773.
    auto* delimiters =
        addToSetup<kit::GroupBox>(this, win, "FieldDelmiterGroupBox", 499, 425, 285, 51, L | B, Font::SmallBold);
    delimiters->setTitle(QStringLiteral("Field Delimiter:"));
    radio(this, delimiters, "tabRadio", QStringLiteral("Tab"), 511, 47, &TextSetup::tabRadio_Action);
    radio(this, delimiters, "CommaRadio", QStringLiteral("Comma"), 562, 64, &TextSetup::CommaRadio_Action);
    radio(this, delimiters, "ColonRadio", QStringLiteral("Colon"), 633, 54, &TextSetup::ColonRadio_Action);
    radio(this, delimiters, "SemicolonRadio", QStringLiteral("Semicolon"), 694, 79, &TextSetup::SemicolonRadio_Action);
    // The delimiter radios' open handlers: the one of the stored delimiter is ticked.
    addOpenEvent([this] {
        for (const auto d : {textexport::FieldDelimiter::Tab, textexport::FieldDelimiter::Comma,
                             textexport::FieldDelimiter::Colon, textexport::FieldDelimiter::Semicolon}) {
            // If Module1::TextDelim holds the text for Comma, the model's delimiter becomes Comma.
            // A text that matches none of the four leaves the model's delimiter as it was.
            if (Module1::TextDelim == textexport::delimiterText(d))
                m_model.tickDelimiter(d);
        }
        // The model was changed directly and not through a radio's handler, so the controls have
        // to be brought up to date here.
        showModel();
    });

    auto* endings = addToSetup<kit::GroupBox>(this, win, "LineEndingGroupBox", 215, 425, 272, 51, L | B, Font::SmallBold);
    endings->setTitle(QStringLiteral("Line Endings:"));
    // These radios have no open handler of their own; showModel ticks the one that fits
    // m_model.lineEnding.
    radio(this, endings, "CRRadio", QStringLiteral("Carriage Returns"), 228, 120, &TextSetup::CRRadio_Action);
    radio(this, endings, "LFRadio", QStringLiteral("Line Feeds"), 346, 85, &TextSetup::LFRadio_Action);
    radio(this, endings, "BothRadio", QStringLiteral("Both"), 433, 60, &TextSetup::BothRadio_Action);

    auto* uid = addToSetup<kit::TextField>(this, win, "UIDStartField", 20, 447, 80, 20, L | B, Font::Small);
    // A starting text only: showModel puts the model's firstUserIdText in its place.
    uid->setText(QStringLiteral("1025"));
    uid->setLimitText(10);
    // The filter judges typed keys. Pasted text does not come as such keys and is first seen by
    // UIDStartField_TextChange.
    uid->keyDownHandler = [this](const QString& key) { return UIDStartField_KeyDown(key); };
    connect(uid, &QLineEdit::textChanged, this, &TextSetup::UIDStartField_TextChange);
    addOpenEvent([uid] { uid->selectAll(); });
    label(this, "CreateUIDLabel", QStringLiteral("Create User ID # starting with:"), 20, 425, 180, 20, L | B,
          Font::SmallBold);

    // Neither a selection change nor a double-click is connected for this list; pass reads its
    // selected row when another event needs it.
    auto* chosen = list(this, "XDelimiterBox", 410);
    chosen->setDragReorderRows(true);
    chosen->dragReorderRowsHandler = [this](int newPosition, int) {
        XDelimiterBox_Reorder(newPosition);
        return true;
    };
    // As with DDelimiterBox, reordering is already on when this runs, so the list keeps its drag
    // mode and takes foreign text besides.
    addOpenEvent([chosen] { chosen->acceptTextDrop(); });
    connect(chosen, &TextRowList::textDropped, this, &TextSetup::XDelimiterBox_DropObject);
    chosen->keyDownHandler = [this](const QString& key) { return XDelimiterBox_KeyDown(key); };
    label(this, "StaticText5", QStringLiteral("OS X Server Fields:"), 410, 140, 146, 16, L | T, Font::SmallBold);

    auto* available = list(this, "XSDelimiterBox", 604);
    fill(available, textexport::DirectoryAttributeNames());
    // Comes before setDragsRowsOut, which would make a list that does not reorder DragOnly. No
    // reorder handler is set, so a new order of these rows is not reported to the model.
    available->setDragReorderRows(true);
    available->setDragsRowsOut(true);
    connect(available, &TextRowList::doubleClick, this, &TextSetup::XSDelimiterBox_DoubleClick);
    label(this, "StaticText8", QStringLiteral("Available OS X Server Fields:"), 604, 140, 160, 16, L | T,
          Font::SmallBold);

    auto* autoConstruct = addToSetup<kit::CheckBox>(this, win, "AutoConstructBox", 674, 8, 110, 20, T | R, Font::SmallBold);
    autoConstruct->setText(QStringLiteral("Auto-construct"));
    autoConstruct->setChecked(true);
    connect(autoConstruct, &QAbstractButton::toggled, this, &TextSetup::AutoConstructBox_Action);

    auto* edit = addToSetup<kit::BevelButton>(this, win, "ContainerButton", 335, 138, 60, 20, L | T, Font::Small);
    edit->setText(QStringLiteral("Edit…"));
    edit->setEnabled(false);
    connect(edit, &QAbstractButton::clicked, this, &TextSetup::ContainerButton_Action);
    auto* match = addToSetup<kit::BevelButton>(this, win, "MatchButton", 530, 138, 60, 20, L | T, Font::Small);
    match->setText(QStringLiteral("Match"));
    connect(match, &QAbstractButton::clicked, this, &TextSetup::MatchButton_Action);

    // The keyboard's order through the window.
    bindControls();
    // The radios were not kept in variables above, so they are fetched through their accessors,
    // which is why bindControls comes first. The "Edit…" and "Match" buttons are not part of this
    // order.
    const QList<QWidget*> order{uid,         tags,         columns,      chosen,           available, header,
                                sample,      cancel,       ok,           presets,          newSet,    showFolder,
                                tabRadio(),  CommaRadio(), ColonRadio(), SemicolonRadio(), CRRadio(), LFRadio(),
                                BothRadio(), autoConstruct};
    // Links neighbours pairwise, starting at 1 so that i - 1 is valid: the 20 widgets give 19
    // calls, from uid to tags up to BothRadio to autoConstruct. The calls must run in this
    // sequence, since each builds on the one before.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}
