/*
 * Runs the window in which the user picks a delimiter, looks through the file's rows and puts
 * together the list of headings to import. Control handlers write the choices to Module1, refresh
 * the row viewer through UpdateDataFields() and store the current preset through SaveCurrentSet().
 * Presets, the inspector and header matching are reached through callbacks in
 * importDialogExtensions(), where an unset callback makes the step do nothing. OK builds the table
 * from the heading list; OKPressed then tells Event_Close() to keep it, while any other close
 * clears the imported data.
 */
#include "import/ui/ImportDialog.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "import/HandOver.h"
#include "import/Headings.h"
#include "import/ImportFile.h"
#include "import/ui/HeadingLists.h"
#include "import/ui/MainView.h"
#include "kit/FolderItem.h"
#include "kit/KitString.h"
#include "prefs/PresetFolders.h"

#include <QPainter>
#include <QSignalBlocker>

namespace {

// Holds ImportDialog::changingSet while the window opens, also when a step throws.
class ChangingSet
{
public:
    // The destructor writes false rather than the earlier value, so two guards on one flag must
    // not overlap.
    explicit ChangingSet(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ChangingSet() { m_flag = false; }

private:
    bool& m_flag;
};

QString selectedText(const kit::Listbox* list)
{
    const QList<QTableWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int selectedRow(const kit::Listbox* list)
{
    const QList<QTableWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

} // namespace

// One set of callbacks shared by all import windows and created on first use, so it can be filled
// in before a window exists.
ImportDialogExtensions& importDialogExtensions()
{
    static ImportDialogExtensions extensions;
    return extensions;
}

ImportDialog::ImportDialog()
{
    setObjectName(QStringLiteral("ImportDialog"));
}

ImportDialog& ImportDialog::instance()
{
    // A window that has closed is gone, even while its deletion is still pending.
    if (ImportDialog* old = kit::ImplicitInstance<ImportDialog>::existing(); old && old->m_closed)
        kit::ImplicitInstance<ImportDialog>::forget();
    const bool fresh = existing() == nullptr;
    ImportDialog& w = kit::ImplicitInstance<ImportDialog>::get();
    if (fresh)
        w.show();
    return w;
}

ImportDialog* ImportDialog::existing()
{
    ImportDialog* w = kit::ImplicitInstance<ImportDialog>::existing();
    return w && !w->m_closed ? w : nullptr;
}

// A row without an item yields an empty string, so that list index and row number stay the same.
QStringList ImportDialog::importingFields() const
{
    const kit::Listbox* list = DDelimiterBox();
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        const QTableWidgetItem* item = list->item(r, 0);
        rows.append(item ? item->text() : QString());
    }
    return rows;
}

// The tab is taken from Module1::vchr9, with a literal tab while that is empty; a name not listed
// here gives the comma.
QString ImportDialog::delimiterOf(const QString& radioName)
{
    if (radioName == QLatin1String("TabRadio"))
        return Module1::vchr9.isEmpty() ? QStringLiteral("\t") : Module1::vchr9;
    if (radioName == QLatin1String("ColonRadio"))
        return QStringLiteral(":");
    if (radioName == QLatin1String("SemiColonRadio"))
        return QStringLiteral(";");
    return QStringLiteral(",");
}

// ---- Methods ---------------------------------------------------------------------------------------------------

void ImportDialog::SaveCurrentSet()
{
    // While the window opens, or with "None" chosen, there is no preset to write to; without this
    // test, setting the controls up could overwrite one.
    if (changingSet || kit::Same(PresetMenu()->currentText(), QStringLiteral("None")))
        return;
    if (importDialogExtensions().writePreset)
        importDialogExtensions().writePreset(*this);
}

void ImportDialog::RedoSor()
{
    Module1::sor = importingFields();
}

void ImportDialog::AddItem(const QString& name)
{
    // A row without a heading could never be removed again (the delete key needs a selected text), so an empty
    // name is refused like a repeated one.
    if (name.isEmpty() || !importer::mayAppend(importingFields(), name))
        return;
    kit::Listbox* list = DDelimiterBox();
    const int row = list->rowCount();
    list->setRowCount(row + 1);
    list->setItem(row, 0, new QTableWidgetItem(name));
    RedoSor();
    OKButton()->setEnabled(true);
    SaveCurrentSet();
}

void ImportDialog::RemoveItem(int row)
{
    kit::Listbox* list = DDelimiterBox();
    if (row < 0 || row >= list->rowCount())
        return;
    list->removeRow(row);
    // The selection moves to the row above, so that the delete key can be pressed again: removing
    // row 3 selects row 2, and removing row 0 selects the new row 0.
    if (list->rowCount() > 0)
        list->selectRow(qMax(0, row - 1));
    else
        OKButton()->setEnabled(false);
    SaveCurrentSet();
    RedoSor();
}

void ImportDialog::UpdateDataFields()
{
    // Stops a nested call: a signal raised while the viewer is being filled could lead back here
    // and refill it halfway through.
    if (m_updatingViewer)
        return;
    m_updatingViewer = true;
    QScrollBar* scroll = DataRowsScroll();
    const importer::RowView view =
        importer::rowView(Module1::tline, Module1::delim, Module1::ignoreFirstLine, scroll->value());
    {
        // setRange() and setValue() can emit valueChanged(), whose handler would call this method
        // again; the viewer is about to be filled for this very position.
        const QSignalBlocker block(scroll);
        scroll->setRange(view.minimum, view.maximum);
        scroll->setValue(view.value);
    }
    kit::Listbox* viewer = FieldDataListBox();
    // Going through 0 rows drops the old cells, and the selection with them, before the new row's
    // fields are put in.
    viewer->setRowCount(0);
    viewer->setRowCount(int(view.fields.size()));
    for (int r = 0; r < view.fields.size(); ++r)
        viewer->setItem(r, 0, new QTableWidgetItem(view.fields.at(r)));
    RowCountLabel()->setText(view.label);
    m_updatingViewer = false;
}

// setChecked() from code emits no clicked(), so the handler is called directly to store the
// delimiter and refresh the viewer.
void ImportDialog::chooseDelimiter(kit::RadioButton* button)
{
    button->setChecked(true);
    DelimiterRadio_Action(button);
}

void ImportDialog::chooseIgnoreFirstLine(bool ignore)
{
    IgnoreCheckbox()->setChecked(ignore);
    IgnoreCheckbox_Action();
}

void ImportDialog::rebuildPresetMenu(const QString& folderPath)
{
    kit::PopupMenu* menu = PresetMenu();
    {
        // Clearing and refilling would report passing selections; with signals blocked the handler
        // sees the finished menu, standing on "None".
        const QSignalBlocker block(menu);
        menu->clear();
        menu->addItem(QStringLiteral("None"));
        for (const kit::FolderItem& item : kit::FolderItem(folderPath).children()) {
            if (!item.name().startsWith(QLatin1Char('.')))
                menu->addItem(item.name());
        }
        menu->setCurrentIndex(0);
    }
    // Selecting a row from code runs the menu's Change handler, once.
    PresetMenu_Change();
}

// ---- Control event handlers -------------------------------------------------------------------------------------

void ImportDialog::SDelimiterBox_DoubleClick()
{
    AddItem(selectedText(SDelimiterBox()));
}

void ImportDialog::DDelimiterBox_DropObject(const QMimeData* item, int)
{
    QString heading;
    if (importer::ui::headingFromDrag(item, &heading))
        AddItem(heading);
    SaveCurrentSet();
}

bool ImportDialog::DDelimiterBox_KeyDown(const QString& key)
{
    // Backspace is the framework's delete key; the forward-delete key of PC keyboards does the same here.
    const bool deleteKey = key == QString(QChar(8)) || key == QString(QChar(127));
    if (!deleteKey || selectedText(DDelimiterBox()).isEmpty())
        return false;
    RemoveItem(selectedRow(DDelimiterBox()));
    return true;
}

bool ImportDialog::ListCellBackgroundPaint(kit::Listbox* list, kit::Graphics& g, int row, int)
{
    // Rows 0, 2, 4 and so on get the stripe, 18 high; the data viewer uses the width g reports,
    // other lists a fixed 180.
    if (row % 2 != 0)
        return false;
    const int width = list == FieldDataListBox() ? g.width : 180;
    g.painter.fillRect(QRect(0, 0, width, 18), kit::Listbox::stripeColor());
    // The rest of the drawing, the selection's highlight included, is the list's.
    return false;
}

// A button whose delimiter is not the current one is unchecked, unless leaveAloneWhenOther asks
// for its state to be kept.
void ImportDialog::DelimiterRadio_Open(kit::RadioButton* button, bool leaveAloneWhenOther)
{
    if (kit::Same(Module1::delim, delimiterOf(button->objectName())))
        button->setChecked(true);
    else if (!leaveAloneWhenOther)
        button->setChecked(false);
}

void ImportDialog::DelimiterRadio_Action(kit::RadioButton* button)
{
    if (button->isChecked()) {
        const QString chosen = delimiterOf(button->objectName());
        // Compared before the assignment below, so that choosing the delimiter already in force
        // does not read the file again.
        const bool changed = Module1::delim != chosen;
        Module1::delim = chosen;
        // A quote opens a field only after the delimiter: the file is read again under the one chosen, so that its
        // quoted fields are those of this delimiter.
        if (changed && importer::rereadDelimited(chosen))
            importer::ui::mainview::showRowCount(Module1::numofusers);
    }
    UpdateDataFields();
    SaveCurrentSet();
}

void ImportDialog::CancelButton_Action()
{
    close();
}

void ImportDialog::OKButton_Action()
{
    RedoSor();
    // Set before close(), since Event_Close() would otherwise clear the table just built.
    OKPressed = true;
    hide();
    // One less than the number of lines: 10 entries in tline give 9.
    Module1::numofusers = int(Module1::tline.size()) - 1;
    if (importer::buildTable(importingFields())) {
        close();
        return;
    }
    // A failed attempt counts as no import: a later Cancel cleans up the table the attempt built.
    OKPressed = false;
    show();
    Module1::Alert(QStringLiteral("You must choose to import names"),
                   QStringLiteral("Make sure to import Full Names, First and Last Names, Usernames, Real Names, short "
                                  "names, or Computer Names."),
                   2, true);
}

void ImportDialog::PresetMenu_Change()
{
    if (importDialogExtensions().presetChosen)
        importDialogExtensions().presetChosen(*this);
}

void ImportDialog::NsetButton_Action()
{
    if (importDialogExtensions().newPreset)
        importDialogExtensions().newPreset(*this);
}

void ImportDialog::IgnoreCheckbox_Action()
{
    const bool ignore = IgnoreCheckbox()->isChecked();
    Module1::ignoreFirstLine = ignore;
    UpdateDataFields();
    // Set after the refresh above, because a scroll bar clamps a value to its present range. The
    // position asked for is 2 when the first line is ignored and 1 otherwise.
    DataRowsScroll()->setValue(ignore ? 2 : 1);
    SaveCurrentSet();
}

void ImportDialog::IgnoreCheckbox_Open()
{
    if (Module1::ignoreFirstLine)
        IgnoreCheckbox()->setChecked(true);
}

void ImportDialog::PushButton1_Action()
{
    const kit::FolderItem folder = Module1::CreatePresetFolder(QStringLiteral("Import"));
    if (!folder.isValid() || !folder.exists())
        return;
    // Makes the next activation rebuild the preset menu, as files may have changed in the folder
    // meanwhile.
    folderwasopened = true;
    if (importDialogExtensions().revealFolder)
        importDialogExtensions().revealFolder(folder.path());
}

void ImportDialog::FieldDataListBox_Change()
{
    if (importDialogExtensions().fieldSelected)
        importDialogExtensions().fieldSelected(*this, selectedRow(FieldDataListBox()));
}

void ImportDialog::DataRowsScroll_ValueChanged()
{
    UpdateDataFields();
}

void ImportDialog::InspectorButton_Action()
{
    if (importDialogExtensions().inspectorToggled)
        importDialogExtensions().inspectorToggled(*this);
}

void ImportDialog::MatchButton_Action()
{
    if (importDialogExtensions().matchHeader)
        importDialogExtensions().matchHeader(*this);
}

// ---- The window's own events -----------------------------------------------------------------------------------

void ImportDialog::Event_Open()
{
    const ChangingSet opening(changingSet);
    const QRect main = importer::ui::mainview::frame();
    if (main.isValid()) {
        // Centred on the main window and level with its top: a main window at left 100, 1000 wide,
        // puts one 600 wide at 100 + 500 - 300 = 300.
        const int left = int(main.left() + main.width() / 2.0 - width() / 2.0);
        setGeometry(QRect(left, main.top(), width(), height()));
    }
    UpdateDataFields();
}

void ImportDialog::Event_Close()
{
    m_closed = true;
    if (InspectorOpen && importDialogExtensions().closeInspector)
        importDialogExtensions().closeInspector(*this);
    if (OKPressed)
        return;
    // No import: the main window and the table return to having no source. The whole table is cut back, so that
    // its arrays stay in step, and the grid model with it.
    importer::ui::mainview::clearImportView();
    Module1::ImportedFields = QStringList{QString()};
    Module1::icols = 0;
    Module1::ImportMatrix.redim(0, 0);
    Module1::RedimReset();
    Module1::numofusers = 0;
}

void ImportDialog::Event_Activate()
{
    if (!folderwasopened)
        return;
    // Reset first, so that one visit to the folder leads to one rebuild. Other activations leave
    // the menu alone, since a rebuild puts the choice back to "None".
    folderwasopened = false;
    const kit::FolderItem folder = Module1::CreatePresetFolder(QStringLiteral("Import"));
    if (folder.isValid() && folder.exists())
        rebuildPresetMenu(folder.path());
}

void ImportDialog::Event_Moved()
{
    if (InspectorOpen && importDialogExtensions().dockInspector)
        importDialogExtensions().dockInspector(*this);
}

// A new width shifts the right edge the inspector is docked to, so resizing docks it again just as
// moving does.
void ImportDialog::Event_Resized()
{
    Event_Moved();
}

void ImportDialog::changeEvent(QEvent* event)
{
    kit::Window::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation too; isActiveWindow() lets just
    // the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void ImportDialog::moveEvent(QMoveEvent* event)
{
    kit::Window::moveEvent(event);
    Event_Moved();
}

void ImportDialog::resizeEvent(QResizeEvent* event)
{
    kit::Window::resizeEvent(event);
    Event_Resized();
}
