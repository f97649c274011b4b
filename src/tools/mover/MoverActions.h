#pragma once

#include "kit/FolderItem.h"
#include "tools/mover/ThreadM.h"

#include <QString>

// What the Mover pane's handlers and its exclusions window compute, as plain functions; the controls are read
// before and set after by the pane's controller.
namespace movertool {

// ---- Roots -------------------------------------------------------------------------------------------------

// The prompts of the two "Choose…" dialogs and their button.
inline const QString sourcePrompt = QStringLiteral("Select a source folder which contains home directories");
inline const QString destinationPrompt = QStringLiteral("Select a destination folder which contains home directories");
inline const QString chooseButtonCaption = QStringLiteral("Select");

// Stores the dialog's answer as the root (none after a cancel) and gives the text the root's path field shows
// then: the chosen folder's path, or the field's previous text after a cancel.
QString rootChosen(const kit::FolderItem& answer, kit::FolderItem& root, const QString& shownPath);

// "Migrate All" may be pressed when both path fields show a path.
bool migrateEnabled(const QString& sourcePathText, const QString& destPathText);

// ---- Migrate All and Stop ----------------------------------------------------------------------------------

inline const QString migrateCaption = QStringLiteral("Migrate All");
inline const QString stopCaption = QStringLiteral("Stop");

enum class MigrateOutcome {
    StopRequested,     // the caption read "Stop": the stop request is set
    NoUsers,           // note alert queued; nothing starts
    Busy,              // a run is still being prepared or its end not yet shown: nothing starts
    FolderUnavailable, // stop alert queued; nothing starts
    Started,           // a worker runs; *worker is it (it deletes itself when it has ended)
};

// The whole of "Migrate All" / "Stop" after the pane has read its controls; the pane then moves the report area's
// insertion point to its end.
MigrateOutcome migrateButtonAction(const QString& caption, const Settings& settings, const RunLink& link,
                                   ThreadM** worker = nullptr);

// ---- Report ------------------------------------------------------------------------------------------------

// The save dialog's default file name.
inline const QString reportFileName = QStringLiteral("Migration Report.txt");
// Saves the report area's text; a failure queues the "Unable to create the file." alert and gives false.
bool saveReportAction(const kit::FolderItem& target, const QString& reportText);

// ---- Exclusions window -------------------------------------------------------------------------------------

inline const QString exclusionsLabel = QStringLiteral("Exclude these files or folders");
inline const QString commonItemsCaption = QStringLiteral("Common home folder items");
// The nine common names separated by carriage returns, no carriage return after the last.
QString commonHomeFolderItems();
// The stored list as the text area shows it (one name per line), and the text area's text as it is stored
// (every kind of line break a carriage return, nothing else changed).
QString exclusionsForTextArea(const QString& stored);
QString exclusionsFromTextArea(const QString& text);

} // namespace movertool
