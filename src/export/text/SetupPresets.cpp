// The set-up window's presets: the menu, loading a preset into the controls, naming a new one, showing the folder,
// and saving the set-up into the chosen preset after every change.
#include "export/text/TextSetupModel.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "export/text/ExportPresetFile.h"
#include "export/text/TextSettings.h"
#include "import/ImportPreset.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace textexport {

void TextSetupModel::PresetMenu_Open()
{
    const kit::FolderItem folder = presetFolder();
    if (folder.isValid() && folder.exists())
        presetMenu += importer::presetNames(folder.path());
}

void TextSetupModel::PresetMenu_Change(int index)
{
    presetIndex = index >= 0 && index < presetMenu.size() ? index : 0;
    firstUserIdLoaded = false;
    changingSet = true;
    const auto done = qScopeGuard([this] { changingSet = false; });
    if (isNoneChoice(presetText()))
        return;
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid() || !folder.exists())
        return;
    const kit::FolderItem file = exportPresetFile(folder, presetText());
    ExportPreset preset;
    // A preset whose file has gone loads nothing; only the buttons follow the list.
    if (file.isValid() && (file.exists() || QFileInfo(file.path()).isSymLink())) {
        QString refusal;
        if (!readExportPreset(file, &preset, &refusal) && !refusal.isEmpty()) {
            // Another account's link: nothing is taken from it, and "None" is chosen again, so that no change is
            // saved over the link, which stays as it is.
            Module1::Alert(
                QStringLiteral("The preset was not read"),
                refusal + QStringLiteral(" Remove the link, or have one of them make it, to use the preset."), 1, true);
            presetIndex = 0;
            enableForColumns(!columns.isEmpty());
            return;
        }
        takePreset(preset);
    }
    enableForColumns(!columns.isEmpty());
}

void TextSetupModel::takePreset(const ExportPreset& preset)
{
    // Lines past the end of a file read through count as empty; a read that failed part-way takes the lines
    // before the failure and leaves the rest of the set-up as it is.
    const auto reached = [&](int line) { return preset.readThrough || preset.linesRead >= line; };
    if (!reached(1))
        return;
    if (preset.delimiter != FieldDelimiter::None)
        tickDelimiter(preset.delimiter);
    tickLineEnding(preset.ending);
    if (!reached(2))
        return;
    if (preset.firstUserId) {
        Module1::UIDStart = *preset.firstUserId;
        firstUserIdText = patternNumber(Module1::UIDStart);
        firstUserIdLoaded = true;
    }
    if (!reached(5))
        return;
    header = preset.header;
    ListFromHeader(header);
    columns = preset.columns;
    columnSelection = -1;
    editEnabled = false;
}

void TextSetupModel::PushButton1_Action()
{
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid() || !folder.exists())
        return;
    folderwasopened = true;
    if (m_link.revealInFinder)
        m_link.revealInFinder(folder.posixPath());
}

void TextSetupModel::SaveCurrentSet()
{
    if (changingSet || isNoneChoice(presetText()))
        return;
    const kit::FolderItem folder = presetFolder();
    if (!folder.isValid() || !folder.exists())
        return;
    const kit::FolderItem file = exportPresetFile(folder, presetText());
    const QString text = exportPresetText(Module1::TextDelim, lineEnding, Module1::UIDStart, header, columns);
    QString error;
    if (!file.isValid() || !writeExportPreset(file, text, &error)) {
        Module1::Alert(QStringLiteral("The preset file could not be written"),
                       kit::withReason(QStringLiteral("Try giving read/write permissions to the Kavrelund folder and "
                                                      "all enclosed files and folders"),
                                       error),
                       1, true);
    }
}

} // namespace textexport
