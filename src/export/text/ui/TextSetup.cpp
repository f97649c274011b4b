/*
 * Runs the set-up window as a thin layer over m_model. Most control events go through pass, which
 * copies two list selections into the model, runs the model's handler, and then either closes the
 * window or writes the model back with showModel. m_showing guards this loop: it is set while
 * showModel changes the controls, so that the signals of those changes are not taken for user
 * input. The field editor, the sample window and the preset-name sheet are opened outside pass;
 * EditContainer_OK and SaveCurrentSet bring results back through it.
 */
#include "export/text/ui/TextSetup.h"

#include "app/link/MainWindowLink.h"
#include "app/services/ExportButtons.h"
#include "app/services/SystemUtil.h"
#include "export/text/ui/EditContainer.h"
#include "export/text/ui/SampleImport.h"
#include "export/text/ui/WindowParts.h"
#include "import/ui/ImportSetWindow.h"
#include "kit/ui/Dialogs.h"

#include <QEvent>
#include <QGuiApplication>

namespace {

using textexport::FieldDelimiter;
using textexport::LineEnding;

textexport::SetupLink setupLink()
{
    textexport::SetupLink link;
    link.resetCreatePreviewButtons = Module1::ResetCreatePreviewButtons;
    link.revealInFinder = Module1::RevealinFinder;
    return link;
}

// An empty key becomes the null character, since front() may not be called on an empty string; the
// model's key handlers thus get a character in either case.
QChar firstChar(const QString& key)
{
    return key.isEmpty() ? QChar() : key.front();
}

// Ticks the radio of index in a group, or none of them for -1 (radios that exclude each other can only be
// unticked one by one with the exclusion lifted).
void tickOne(const QList<kit::RadioButton*>& group, int index)
{
    if (index >= 0 && index < group.size()) {
        group[index]->setChecked(true);
        return;
    }
    for (kit::RadioButton* b : group) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// The preset-name sheet's OK for an "Export" preset: the name joins this window's menu, is chosen, and the set-up is
// written under it.
void registerWithPresetSheet()
{
    // One registration serves every later set-up window. The callbacks therefore look the window
    // up when called instead of capturing it, as a captured one could be gone by then.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PresetSheetCaller caller;
    caller.presetMenu = []() -> kit::PopupMenu* {
        TextSetup* w = TextSetup::existing();
        return w ? w->PresetMenu() : nullptr;
    };
    caller.saveCurrentSet = [] {
        if (TextSetup* w = TextSetup::existing())
            w->SaveCurrentSet();
    };
    ImportSetWindow::registerCaller(QStringLiteral("Export"), caller);
}

} // namespace

TextSetup::TextSetup() : m_model(setupLink())
{
    setObjectName(QStringLiteral("TextSetup"));
    registerWithPresetSheet();
}

TextSetup& TextSetup::instance()
{
    return textexport::ui::openInstance<TextSetup>();
}

TextSetup* TextSetup::existing()
{
    return textexport::ui::openExisting<TextSetup>();
}

void TextSetup::showOverMainWindow()
{
    TextSetup& w = instance();
    // Set before show(), because Qt does not apply a changed modality to a window already visible.
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    // The frame around the content is known once the window is shown.
    w.placeOverMainWindow();
    w.raise();
    w.activateWindow();
}

QPoint TextSetup::placement(const QRect& mainWindow, int ownWidth)
{
    // Halves are kept until the end: a main window at left 100, 1001 wide, gives 100 + 500.5 - 402
    // = 198.5 for an own width of 804, and int() makes it 198.
    const double left = mainWindow.left() + mainWindow.width() / 2.0 - ownWidth / 2.0;
    return QPoint(int(left), mainWindow.top());
}

// A call made while m_showing is set is dropped without running the handler. Callers that fetch an
// answer through a captured variable, such as DDelimiterBox_KeyDown, must therefore give it a
// starting value; theirs is false.
template <typename Fn> void TextSetup::pass(Fn&& handler)
{
    if (m_showing)
        return;
    // Both rows are read afresh because the user may have moved a selection without the model
    // hearing of it: XDelimiterBox has no change handler connected.
    m_model.columnSelection = DDelimiterBox()->selectedRow();
    m_model.attributeSelection = XDelimiterBox()->selectedRow();
    handler();
    // A handler such as Cancel's or OK's may end the set-up; the controls are then left as they
    // are.
    if (m_model.closed) {
        close();
        return;
    }
    showModel();
}

void TextSetup::Layout()
{
    setWindowTitle(QStringLiteral("Custom Text Export Setup"));
    setWindowFlags(textexport::ui::WindowWithoutCloseBox);
    setContentSize(804, 534);
    // Minimum and maximum width are equal, so the user can change only the height, from 534
    // upwards.
    setMinimumContentSize(804, 534);
    setMaximumContentSize(804, 32000);
}

void TextSetup::placeOverMainWindow()
{
    if (MainWindowLink* main = mainwindow::existing()) {
        const QPoint at = placement(main->mainWindow().geometry(), width());
        // placement gives the position for the content, while move() places the frame, so the
        // frame's left and top thickness is taken off. With a title bar 28 high and a main window
        // top at 100, the frame goes to 72 and the content to 100. Before the window is shown the
        // difference can be zero, hence the second call in showOverMainWindow.
        move(at.x() - (geometry().x() - x()), at.y() - (geometry().y() - y()));
    }
}

void TextSetup::Event_Open()
{
    placeOverMainWindow();
    // The model loads first, so that showModel has something to show. The selection comes last,
    // since setting a line edit's text clears it.
    m_model.Event_Open();
    showModel();
    UIDStartField()->selectAll();
}

void TextSetup::Event_Close()
{
    // However the window goes (OK, Cancel, the window manager), it is gone for the accessor.
    m_model.closed = true;
}

void TextSetup::changeEvent(QEvent* event)
{
    kit::Window::changeEvent(event);
    // Qt sends this event on losing activity as well as on gaining it; only the gain is passed on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void TextSetup::Event_Activate()
{
    pass([this] { m_model.Event_Activate(); });
}

void TextSetup::showModel()
{
    m_showing = true;
    // Rows and selection go in together, so a handler that moves or deletes a row must leave the
    // matching selection in the model.
    DDelimiterBox()->setRows(m_model.columns, m_model.columnSelection);
    XDelimiterBox()->setRows(m_model.attributes, m_model.attributeSelection);
    // This runs after each keystroke in the field too. The two text fields are written only when
    // they differ, because setting the text again would move the cursor away from where the user
    // is typing.
    if (HeaderField()->text() != m_model.header)
        HeaderField()->setText(m_model.header);
    AutoConstructBox()->setChecked(m_model.autoConstruct);
    // The radios stand in the order of the enumerators, counted from 1: value 1 ticks tabRadio, 4
    // ticks SemicolonRadio, and 0 becomes -1, which unticks the whole group. A new enumerator
    // needs its radio at the same place in the list.
    tickOne({tabRadio(), CommaRadio(), ColonRadio(), SemicolonRadio()}, int(m_model.delimiter) - 1);
    tickOne({CRRadio(), LFRadio(), BothRadio()}, int(m_model.lineEnding) - 1);
    if (UIDStartField()->text() != m_model.firstUserIdText)
        UIDStartField()->setText(m_model.firstUserIdText);
    kit::PopupMenu* menu = PresetMenu();
    QStringList shown;
    for (int i = 0; i < menu->count(); ++i)
        shown << menu->itemText(i);
    // The menu is rebuilt only when its entries differ. The index is set afterwards in either
    // case, because clear() loses it.
    if (shown != m_model.presetMenu) {
        menu->clear();
        menu->addItems(m_model.presetMenu);
    }
    menu->setCurrentIndex(m_model.presetIndex);
    SampleExportButton()->setEnabled(m_model.previewEnabled);
    OKButton()->setEnabled(m_model.okEnabled);
    ContainerButton()->setEnabled(m_model.editEnabled);
    m_showing = false;
}

void TextSetup::SaveCurrentSet()
{
    pass([this] { m_model.SaveCurrentSet(); });
}

// ---- The column list ------------------------------------------------------------------------------------------

void TextSetup::SDelimiterBox_DoubleClick()
{
    pass([this] { m_model.SDelimiterBox_DoubleClick(SDelimiterBox()->selectedText()); });
}

void TextSetup::DDelimiterBox_Change()
{
    pass([this] { m_model.DDelimiterBox_Change(DDelimiterBox()->selectedRow()); });
}

void TextSetup::DDelimiterBox_DropObject(const QString& text)
{
    pass([&] { m_model.DDelimiterBox_DropObject(text); });
}

bool TextSetup::DDelimiterBox_KeyDown(const QString& key)
{
    bool handled = false;
    pass([&] { handled = m_model.DDelimiterBox_KeyDown(firstChar(key)); });
    return handled;
}

void TextSetup::DDelimiterBox_DoubleClick()
{
    openFieldEditor();
}

void TextSetup::DDelimiterBox_Reorder(int to)
{
    // The row being moved is the list's current one. The new order is made in the model and
    // reaches the list through setRows.
    pass([&] { m_model.DDelimiterBox_Reorder(DDelimiterBox()->currentRow(), to); });
}

void TextSetup::ContainerButton_Action()
{
    openFieldEditor();
}

void TextSetup::openFieldEditor()
{
    if (m_showing)
        return;
    // The model learns the selected row, or -1 for none, before the editor opens. The column's
    // text changes only later, in EditContainer_OK.
    m_model.columnSelection = DDelimiterBox()->selectedRow();
    EditContainer& editor = EditContainer::instance();
    kit::dialogs::showModal(&editor, this);
}

void TextSetup::EditContainer_OK(const QString& fieldText)
{
    pass([&] { m_model.EditContainer_OK(fieldText); });
}

// ---- Buttons ----------------------------------------------------------------------------------------------------

void TextSetup::SampleExportButton_Action()
{
    if (m_showing)
        return;
    // The sample is needed here as a value, so this does not go through pass. A second press while
    // the sample window is open adds its rows to the same list.
    const textexport::SampleTable sample = m_model.SampleExportButton_Action();
    SampleImport::instance().addSample(sample);
}

void TextSetup::CancelButton_Action()
{
    pass([this] { m_model.CancelButton_Action(); });
}

void TextSetup::OKButton_Action()
{
    pass([this] { m_model.OKButton_Action(); });
}

// ---- Presets ----------------------------------------------------------------------------------------------------

void TextSetup::PresetMenu_Change()
{
    if (m_showing)
        return;
    // The preset-name sheet adds its name to the menu itself before choosing it.
    kit::PopupMenu* menu = PresetMenu();
    // Without this copy, showModel would find the added name missing from m_model.presetMenu and
    // rebuild the menu without it.
    m_model.presetMenu.clear();
    for (int i = 0; i < menu->count(); ++i)
        m_model.presetMenu << menu->itemText(i);
    pass([&] { m_model.PresetMenu_Change(menu->currentIndex()); });
    // Selected only after pass, whose showModel may have replaced the text and with it the
    // selection.
    if (m_model.firstUserIdLoaded && !m_model.closed)
        UIDStartField()->selectAll();
}

void TextSetup::NsetButton_Action()
{
    if (m_showing)
        return;
    // No name is read back here: the sheet works through the callbacks registered in the
    // constructor.
    ImportSetWindow& sheet = ImportSetWindow::instance();
    sheet.showWithin(this);
    sheet.StaticText1()->setText(QStringLiteral("Export Preset Name:"));
}

void TextSetup::PushButton1_Action()
{
    pass([this] { m_model.PushButton1_Action(); });
}

// ---- Header, radios and first user ID ---------------------------------------------------------------------------

void TextSetup::HeaderField_TextChange()
{
    pass([this] { m_model.HeaderField_TextChange(HeaderField()->text()); });
}

void TextSetup::tickedDelimiter(FieldDelimiter d, bool on)
{
    // Going from Tab to Comma toggles two radios, tabRadio off and CommaRadio on. Only the one
    // switched on may reach the model, or the old choice would be ticked again.
    if (on)
        pass([&] { m_model.tickDelimiter(d); });
}

void TextSetup::tickedEnding(LineEnding e, bool on)
{
    if (on)
        pass([&] { m_model.tickLineEnding(e); });
}

void TextSetup::tabRadio_Action()
{
    tickedDelimiter(FieldDelimiter::Tab, tabRadio()->isChecked());
}

void TextSetup::CommaRadio_Action()
{
    tickedDelimiter(FieldDelimiter::Comma, CommaRadio()->isChecked());
}

void TextSetup::ColonRadio_Action()
{
    tickedDelimiter(FieldDelimiter::Colon, ColonRadio()->isChecked());
}

void TextSetup::SemicolonRadio_Action()
{
    tickedDelimiter(FieldDelimiter::Semicolon, SemicolonRadio()->isChecked());
}

void TextSetup::CRRadio_Action()
{
    tickedEnding(LineEnding::CarriageReturns, CRRadio()->isChecked());
}

void TextSetup::LFRadio_Action()
{
    tickedEnding(LineEnding::LineFeeds, LFRadio()->isChecked());
}

void TextSetup::BothRadio_Action()
{
    tickedEnding(LineEnding::Both, BothRadio()->isChecked());
}

void TextSetup::UIDStartField_TextChange()
{
    pass([this] { m_model.UIDStartField_TextChange(UIDStartField()->text()); });
}

bool TextSetup::UIDStartField_KeyDown(const QString& key)
{
    // A key typed with Ctrl is a menu's key equivalent (copy, paste, select all), which never reaches a field's key
    // filter on the platform the window follows.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
        return false;
    // A static check that needs no model state, so pass is not involved. A key that is let through
    // changes the text and then arrives in UIDStartField_TextChange.
    return textexport::TextSetupModel::UIDStartField_KeyDown(firstChar(key));
}

// ---- Directory-import header ------------------------------------------------------------------------------------

void TextSetup::XDelimiterBox_DropObject(const QString& text)
{
    pass([&] { m_model.XDelimiterBox_DropObject(text); });
}

bool TextSetup::XDelimiterBox_KeyDown(const QString& key)
{
    bool handled = false;
    // Goes through pass, so that a change the key makes to the attributes is shown at once.
    pass([&] { handled = m_model.XDelimiterBox_KeyDown(firstChar(key)); });
    return handled;
}

void TextSetup::XDelimiterBox_Reorder(int to)
{
    pass([&] { m_model.XDelimiterBox_Reorder(XDelimiterBox()->currentRow(), to); });
}

void TextSetup::XSDelimiterBox_DoubleClick()
{
    pass([this] { m_model.XSDelimiterBox_DoubleClick(XSDelimiterBox()->selectedText()); });
}

void TextSetup::AutoConstructBox_Action()
{
    pass([this] { m_model.AutoConstructBox_Action(AutoConstructBox()->isChecked()); });
}

void TextSetup::MatchButton_Action()
{
    pass([this] { m_model.MatchButton_Action(); });
}
