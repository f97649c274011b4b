// The set-up window's lists: the export columns, the field editor, the directory attributes and the header built
// from them.
#include "export/text/TextSetupModel.h"

#include "export/text/FieldLists.h"
#include "export/text/TextSettings.h"

namespace textexport {

namespace {

constexpr char16_t Backspace = 8;

bool moveRow(QStringList& rows, int from, int to)
{
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size() || from == to)
        return false;
    rows.move(from, to);
    return true;
}

} // namespace

void TextSetupModel::SDelimiterBox_DoubleClick(const QString& selectedTag)
{
    if (selectedTag.isEmpty())
        return;
    columns.append(selectedTag);
    enableForColumns(true);
    SaveCurrentSet();
}

void TextSetupModel::DDelimiterBox_DropObject(const QString& text)
{
    columns.append(storedColumnText(text));
    enableForColumns(true);
    SaveCurrentSet();
}

void TextSetupModel::DDelimiterBox_Change(int selection)
{
    columnSelection = selection >= 0 && selection < columns.size() ? selection : -1;
    editEnabled = !selectedColumnText().isEmpty();
    enableForColumns(true);
    SaveCurrentSet();
}

bool TextSetupModel::DDelimiterBox_KeyDown(QChar key)
{
    if (key != QChar(Backspace))
        return false;
    if (!selectedColumnText().isEmpty()) {
        columns.removeAt(columnSelection);
        // The list reports the lost selection as a change, which enables the buttons; the test below follows it.
        columnSelection = -1;
        editEnabled = false;
        enableForColumns(true);
    }
    if (columns.isEmpty())
        enableForColumns(false);
    SaveCurrentSet();
    return false;
}

void TextSetupModel::DDelimiterBox_Reorder(int from, int to)
{
    if (!moveRow(columns, from, to))
        return;
    columnSelection = to;
    SaveCurrentSet();
}

QString TextSetupModel::EditContainer_OpenText() const
{
    return editorText(selectedColumnText());
}

void TextSetupModel::EditContainer_OK(const QString& fieldText)
{
    // With no row selected (a double-click below the rows opens the editor) no row changes.
    if (columnSelection >= 0 && columnSelection < columns.size())
        columns[columnSelection] = storedColumnText(fieldText);
    SaveCurrentSet();
}

void TextSetupModel::XDelimiterBox_DropObject(const QString& text)
{
    if (!text.isEmpty()) {
        attributes.append(withoutBreaks(text));
        enableForColumns(true);
    }
    BuildHeader();
}

bool TextSetupModel::XDelimiterBox_KeyDown(QChar key)
{
    if (key == QChar(Backspace) && attributeSelection >= 0 && attributeSelection < attributes.size()) {
        attributes.removeAt(attributeSelection);
        attributeSelection = -1;
        BuildHeader();
    }
    return false;
}

void TextSetupModel::XDelimiterBox_Reorder(int from, int to)
{
    // The header keeps the old order until the next action that rebuilds it.
    if (moveRow(attributes, from, to))
        attributeSelection = to;
}

void TextSetupModel::XSDelimiterBox_DoubleClick(const QString& selectedName)
{
    if (selectedName.isEmpty())
        return;
    attributes.append(selectedName);
    BuildHeader();
}

void TextSetupModel::AutoConstructBox_Action(bool ticked)
{
    autoConstruct = ticked;
    BuildHeader();
}

void TextSetupModel::MatchButton_Action()
{
    attributes = MatchedAttributes(columns);
    attributeSelection = -1;
    BuildHeader();
}

void TextSetupModel::BuildHeader()
{
    if (autoConstruct)
        header = BuildHeaderLine(lineEnding, delimiter, attributes);
    SaveCurrentSet();
}

void TextSetupModel::ListFromHeader(const QString& headerText)
{
    attributes = textexport::ListFromHeader(headerText);
    attributeSelection = -1;
}

} // namespace textexport
