/*
 * Builds the sheet that edits one column's text and connects it to the set-up window. On opening,
 * the text comes from the set-up's model and the tag menu from its tag list; "Add" inserts the
 * chosen tag, and OK passes the text back before closing. The set-up window is looked up anew for
 * each of these exchanges and may be absent, so every use tests the pointer.
 */
#include "export/text/ui/EditContainer.h"

#include "export/text/FieldLists.h"
#include "export/text/ui/TextSetup.h"
#include "export/text/ui/WindowParts.h"

#include <QTextCursor>

namespace {

// The size that the control positions below are laid out for: the field and the OK button both end
// at 426, leaving 13 to the right edge.
constexpr int kWidth = 439;
constexpr int kHeight = 205;

// Places a control in the sheet's content and gives it the System font; a control that needs
// another font sets it afterwards, as the text field does.
template <typename C> C* addToEditor(EditContainer* w, const char* name, int l, int t, int width, int height, int anchors)
{
    C* c = textexport::ui::placeControl<C>(w, w->content(), name, QRect(l, t, width, height), anchors);
    c->setFont(kit::layoutFont(QStringLiteral("System"), 0));
    return c;
}

} // namespace

EditContainer::EditContainer()
{
    setObjectName(QStringLiteral("EditContainer"));
}

EditContainer& EditContainer::instance()
{
    return textexport::ui::openInstance<EditContainer>();
}

EditContainer* EditContainer::existing()
{
    return textexport::ui::openExisting<EditContainer>();
}

void EditContainer::Layout()
{
    setWindowTitle(QStringLiteral("Edit Export Field"));
    setWindowFlags(Qt::Sheet);
    setContentSize(kWidth, kHeight);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void EditContainer::CreateControls()
{
    using kit::AnchorLayout;
    using kit::B;
    using kit::L;
    using kit::R;
    using kit::T;
    new AnchorLayout(content(), QSize(kWidth, kHeight));
    addToEditor<kit::Label>(this, "StaticText1", 14, 15, 117, 20, L | T)->setText(QStringLiteral("Replacement tag:"));
    addToEditor<kit::PopupMenu>(this, "DynamicMenu", 130, 16, 197, 20, L | T | R);
    // Only registered here: the menu is filled when the open event runs, not while the controls
    // are being made.
    addOpenEvent([this] { DynamicMenu_Open(); });
    auto* addTag = addToEditor<kit::PushButton>(this, "AddButton", 339, 16, 80, 20, T | R);
    addTag->setText(QStringLiteral("Add"));
    connect(addTag, &QAbstractButton::clicked, this, &EditContainer::AddButton_Action);
    auto* field = addToEditor<kit::TextArea>(this, "ContainerField", 13, 52, 413, 102, L | T | R | B);
    field->setFont(kit::layoutFont(QStringLiteral("Geneva"), 12));
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; Return types a line break (OK is no default button).
    field->setTabChangesFocus(true);
    auto* cancel = addToEditor<kit::PushButton>(this, "PushButton2", 254, 166, 80, 20, R | B);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, &EditContainer::PushButton2_Action);
    auto* ok = addToEditor<kit::PushButton>(this, "PushButton1", 346, 166, 80, 20, R | B);
    ok->setText(QStringLiteral("OK"));
    connect(ok, &QAbstractButton::clicked, this, &EditContainer::PushButton1_Action);
    // Up to here the controls are reached through the pointers just returned; the named accessors
    // are used only from this call on.
    bindControls();
    StaticText1()->setFocusPolicy(Qt::NoFocus);
    // Qt links the tab order pair by pair, so each call must start from the control that ended the
    // one before: field, OK, Cancel, tag menu, Add.
    setTabOrder(field, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, DynamicMenu());
    setTabOrder(DynamicMenu(), addTag);
    AddMenuHandlers();
}

void EditContainer::DynamicMenu_Open()
{
    // The set-up window's tag list after its first row, "<empty>".
    TextSetup* setup = TextSetup::existing();
    // Without a set-up window the tags come from the fixed list, which is used whole.
    const QStringList tags = setup ? setup->SDelimiterBox()->rows().mid(1) : textexport::EditorTagMenu();
    for (const QString& tag : tags)
        DynamicMenu()->addRow(tag);
    // Selects the first tag, so that "Add" has something to insert before the user has chosen.
    DynamicMenu()->setListIndex(0);
}

void EditContainer::Event_Open()
{
    TextSetup* setup = TextSetup::existing();
    ContainerField()->setText(setup ? setup->model().EditContainer_OpenText() : QString());
    // With everything selected and the focus in the field, typing replaces the old text at once.
    ContainerField()->selectAll();
    ContainerField()->setFocus();
}

void EditContainer::Event_Close()
{
    m_closed = true;
}

void EditContainer::AddButton_Action()
{
    // Goes in at the cursor and replaces a selection. Straight after opening the whole text is
    // selected, so "Add" then replaces all of it unless the user clicks into the field first.
    ContainerField()->insertPlainText(DynamicMenu()->currentText());
}

void EditContainer::PushButton1_Action()
{
    // The text has to be handed over before close(). If there is no set-up window, the sheet just
    // closes and the text is dropped.
    if (TextSetup* setup = TextSetup::existing())
        setup->EditContainer_OK(ContainerField()->text());
    close();
}

void EditContainer::PushButton2_Action()
{
    close();
}

void EditContainer::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("EditSelectAll"), [this] { return _EditSelectAll_Action(); });
}

// Enables the item that the handler added in AddMenuHandlers() serves; menuItem() gives nullptr
// while there is no menu bar.
void EditContainer::Event_EnableMenuItems()
{
    if (QAction* item = textexport::ui::menuItem(QStringLiteral("EditSelectAll")))
        item->setEnabled(true);
}

bool EditContainer::_EditSelectAll_Action()
{
    ContainerField()->selectAll();
    return true;
}
