#include "accounts/Module1.h"
#include "import/HeaderMatch.h"
#include "import/ImportPreset.h"
#include "kit/AsideFile.h"
#include "import/ui/HeaderWindow.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/ImportSources.h"
#include "kit/KitString.h"
#include "prefs/PresetFolders.h"

#include <QFileInfo>

// The import window's presets, its header matching and its field inspector, as the window's extensions run them.
namespace importer::ui {

namespace {

// Holds ImportDialog::changingSet while a preset loads, also when a step throws.
class Loading
{
public:
    explicit Loading(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Loading() { m_flag = false; }

private:
    bool& m_flag;
};

// The import preset folder, when it exists; an invalid item otherwise.
kit::FolderItem presetFolder()
{
    const kit::FolderItem folder = Module1::CreatePresetFolder(QStringLiteral("Import"));
    return folder.isValid() && folder.exists() ? folder : kit::FolderItem();
}

void setRows(kit::Listbox* list, const QStringList& rows)
{
    list->setRowCount(0);
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        list->setItem(r, 0, new QTableWidgetItem(rows.at(r)));
}

QString selectedFieldText(const ImportDialog& window)
{
    const QList<QTableWidgetItem*> selected = window.FieldDataListBox()->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void showInspector(ImportDialog& window, const QString& text)
{
    HeaderWindow& inspector = HeaderWindow::instance(&window);
    inspector.EditField1()->setPlainText(text);
    inspector.dock();
}

// The preset chosen is a link that another account made: it is not read, and "None" is chosen again, so that no
// change is saved over the link, which stays as it is.
void refusedPreset(kit::PopupMenu* menu, const QString& refusal)
{
    Module1::Alert(QStringLiteral("The preset was not read"),
                   refusal + QStringLiteral(" Remove the link, or have one of them make it, to use the preset."), 1,
                   true);
    menu->setListIndex(0);
}

} // namespace

// ---- Presets ---------------------------------------------------------------------------------------------------

void fillPresetMenu(ImportDialog& window)
{
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid())
        return;
    kit::PopupMenu* menu = window.PresetMenu();
    for (const QString& name : presetNames(folder.path()))
        menu->addRow(name);
}

void loadPreset(ImportDialog& window)
{
    const Loading loading(window.changingSet);
    const QString name = window.PresetMenu()->currentText();
    if (kit::Same(name, QStringLiteral("None")))
        return;
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid())
        return;
    const kit::FolderItem file = folder.child(name);
    if (file.exists() || QFileInfo(file.path()).isSymLink()) {
        ImportPreset preset;
        QString refusal;
        if (!readImportPreset(file.path(), &preset, nullptr, &refusal)) {
            if (!refusal.isEmpty())
                refusedPreset(window.PresetMenu(), refusal);
            return;
        }
        const QString tab = ImportDialog::delimiterOf(QStringLiteral("TabRadio"));
        kit::RadioButton* radio = nullptr;
        if (preset.delimiter == tab)
            radio = window.TabRadio();
        else if (preset.delimiter == QLatin1String(":"))
            radio = window.ColonRadio();
        else if (preset.delimiter == QLatin1String(","))
            radio = window.CommaRadio();
        else if (preset.delimiter == QLatin1String(";"))
            radio = window.SemiColonRadio();
        if (radio)
            window.chooseDelimiter(radio);
        window.chooseIgnoreFirstLine(preset.ignoreFirstLine);
        setRows(window.DDelimiterBox(), preset.fields);
    }
    window.OKButton()->setEnabled(window.DDelimiterBox()->rowCount() > 0);
    window.RedoSor();
}

void writePreset(ImportDialog& window)
{
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid())
        return;
    ImportPreset preset;
    if (window.TabRadio()->isChecked())
        preset.delimiter = ImportDialog::delimiterOf(QStringLiteral("TabRadio"));
    else if (window.CommaRadio()->isChecked())
        preset.delimiter = QStringLiteral(",");
    else if (window.ColonRadio()->isChecked())
        preset.delimiter = QStringLiteral(":");
    else
        preset.delimiter = QStringLiteral(";");
    preset.ignoreFirstLine = Module1::ignoreFirstLine;
    preset.fields = window.importingFields();
    QString error;
    const QString name = window.PresetMenu()->currentText();
    // A name taken from the folder is a plain name in it; anything else is never written.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..") ||
        !writeImportPreset(folder.child(name).path(), preset, &error)) {
        Module1::Alert(QStringLiteral("The preset file could not be written"),
                       kit::withReason(QStringLiteral("Try giving read/write permissions to the Kavrelund folder and "
                                                      "all enclosed files and folders"),
                                       error),
                       1, true);
    }
}

void newPreset(ImportDialog& window)
{
    ImportSetWindow::instance().showWithin(&window);
}

// ---- Header matching -------------------------------------------------------------------------------------------

void matchImportHeader(ImportDialog& window)
{
    if (Module1::tline.size() < 2)
        return;
    const HeaderMatch match = matchHeader(Module1::tline.at(1));
    // A first line that names no attribute the import knows (a spreadsheet's own heading row, say) matches nothing:
    // the fields arranged by hand or by a preset stay, and the administrator is told what the button reads.
    if (!match.realField) {
        Module1::Alert(noMatchMessage(), noMatchExplanation(Module1::tline.at(1)), 1, false);
        return;
    }
    setRows(window.DDelimiterBox(), match.headings);
    window.RedoSor();
    window.OKButton()->setEnabled(true);
    window.SaveCurrentSet();
}

// ---- The field inspector ---------------------------------------------------------------------------------------

void toggleInspector(ImportDialog& window)
{
    kit::BevelButton* button = window.InspectorButton();
    if (button->isChecked()) {
        button->setText(QStringLiteral("<"));
        button->update();
        showInspector(window, selectedFieldText(window));
    } else {
        button->setText(QStringLiteral(">"));
        button->update();
        closeInspector(window);
    }
}

void inspectField(ImportDialog& window, int row)
{
    if (row < 0) {
        if (window.InspectorOpen)
            closeInspector(window);
        return;
    }
    kit::BevelButton* button = window.InspectorButton();
    button->setChecked(true);
    button->setText(QStringLiteral("<"));
    button->update();
    const QTableWidgetItem* item = window.FieldDataListBox()->item(row, 0);
    showInspector(window, item ? item->text() : QString());
}

void dockInspector(ImportDialog&)
{
    if (HeaderWindow* inspector = HeaderWindow::existing())
        inspector->dock();
}

void closeInspector(ImportDialog&)
{
    if (HeaderWindow* inspector = HeaderWindow::existing())
        inspector->close();
}

} // namespace importer::ui
