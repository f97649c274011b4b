#pragma once

#include <QString>

class ImportDialog;

// The parts of the import that plug into the import command and the import window: the readers of XML exports,
// of the directory node's users and of folder trees, the import presets with their name sheet, header matching and
// the field inspector.
namespace importer::ui {

// Installs all of them and registers the import window as the preset-name sheet's "Import" caller. Run once at
// start-up, after the module state is initialised.
void install();
void installSourceReaders();
void installImportWindowParts();

// ---- The sources (ImportSources.cpp) ---------------------------------------------------------------------------

// An XML user export, after the common start: its users go straight into the table build, or the alert that it
// holds none.
void readXmlSource(const QString& path);
// The directory node's users exported into this run's temporary file; "" after a failure or an empty node, both
// alerted.
QString exportDirectorySource();
// The folder tree chosen in the folder dialog: 3 user folders, 4 group folders holding user folders.
void importFolderTree(int ich);

// ---- The import window's presets, header matching and inspector (ImportWindowParts.cpp) ------------------------

void fillPresetMenu(ImportDialog& window);
void loadPreset(ImportDialog& window);
void writePreset(ImportDialog& window);
void newPreset(ImportDialog& window);
void matchImportHeader(ImportDialog& window);
void toggleInspector(ImportDialog& window);
void inspectField(ImportDialog& window, int row);
void dockInspector(ImportDialog& window);
void closeInspector(ImportDialog& window);

} // namespace importer::ui
