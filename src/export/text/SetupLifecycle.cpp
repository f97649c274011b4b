// The set-up window's life: opening, activation, OK and Cancel, the radios, the first user ID and the header field.
#include "export/text/TextSetupModel.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "export/text/TextSettings.h"
#include "import/ImportPreset.h"
#include "kit/CoopThread.h"
#include "prefs/PresetFolders.h"

namespace textexport {

TextSetupModel::TextSetupModel(SetupLink link) : m_link(std::move(link)) {}

QString TextSetupModel::selectedColumnText() const
{
    return columns.value(columnSelection);
}

QString TextSetupModel::presetText() const
{
    return presetMenu.value(presetIndex);
}

kit::FolderItem TextSetupModel::presetFolder()
{
    return Module1::CreatePresetFolder(QStringLiteral("Export"));
}

void TextSetupModel::enableForColumns(bool enabled)
{
    previewEnabled = enabled;
    okEnabled = enabled;
}

void TextSetupModel::Event_Open()
{
    changingSet = true;
    if (!Module1::sor.isEmpty()) {
        enableForColumns(true);
        columns.clear();
        for (const QString& columnTemplate : Module1::sor) {
            columns.append(columnRowText(columnTemplate));
            kit::YieldToNextThread();
        }
    }
    // The field always shows the first user ID in force: the users export shares it, and a field that showed
    // another number would store that one with the next OK.
    firstUserIdText = patternNumber(Module1::UIDStart);
    tickDelimiter(delimiterRadioFor(Module1::TextDelim));
    // The line ending is ticked before the header is put back: ticking it rebuilds the header from the attribute
    // rows, which would replace a header typed by hand or one holding attributes that are not standard ones.
    tickLineEnding(lineEndingRadioFor(Module1::DelimitedTextLineEnding));
    header = Module1::DelimitedTextHeader;
    ListFromHeader(header);
    changingSet = false;
}

void TextSetupModel::Event_Activate()
{
    if (!folderwasopened)
        return;
    folderwasopened = false;
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid() || !folder.exists())
        return;
    presetMenu = QStringList{QStringLiteral("None")} + importer::presetNames(folder.path());
    PresetMenu_Change(0);
}

bool TextSetupModel::OKButton_Action()
{
    QStringList templates;
    for (const QString& row : columns)
        templates.append(columnTemplate(row));
    QString message;
    QString explanation;
    if (!firstUserIdAllowed(templates, firstUserIdText, &message, &explanation)) {
        Module1::Alert(message, explanation, 2, false);
        return false;
    }
    Module1::UIDStart = fieldNumber(firstUserIdText);
    Module1::sor.clear();
    Module1::ctheading.clear();
    for (qsizetype k = 0; k < columns.size(); ++k) {
        Module1::ctheading += columns[k] + u'\t';
        Module1::sor.append(templates[k]);
        kit::YieldToNextThread();
    }
    Module1::DelimitedTextHeader = singleLineHeader(header);
    if (m_link.resetCreatePreviewButtons)
        m_link.resetCreatePreviewButtons();
    closed = true;
    return true;
}

void TextSetupModel::CancelButton_Action()
{
    closed = true;
}

void TextSetupModel::tickDelimiter(FieldDelimiter d)
{
    delimiter = d;
    if (d != FieldDelimiter::None)
        Module1::TextDelim = delimiterText(d);
    BuildHeader();
}

void TextSetupModel::tickLineEnding(LineEnding e)
{
    lineEnding = e;
    if (e != LineEnding::None)
        Module1::DelimitedTextLineEnding = lineEndingText(e);
    BuildHeader();
}

bool TextSetupModel::UIDStartField_KeyDown(QChar key)
{
    const char16_t c = key.unicode();
    const bool allowed = (c >= u'0' && c <= u'9') || c == 8 || c == 13 || c == 7 || c == 27;
    return !allowed;
}

void TextSetupModel::UIDStartField_TextChange(const QString& text)
{
    firstUserIdText = text;
    Module1::UIDStart = fieldNumber(text);
    SaveCurrentSet();
}

void TextSetupModel::HeaderField_TextChange(const QString& text)
{
    header = text;
    SaveCurrentSet();
}

SampleTable TextSetupModel::SampleExportButton_Action()
{
    Module1::Concatenation();
    Module1::ConcatenationShort();
    return sampleTable(columns, header);
}

} // namespace textexport
