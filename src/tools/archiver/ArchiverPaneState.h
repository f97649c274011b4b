#pragma once

#include "kit/FolderItem.h"

#include <QList>
#include <QString>

// What the Archiver pane and the archiving run share: the two folders, the rows of the folder list, the Start/Stop
// caption that marks a run, and the controls a run locks. Everything here lives on the main thread.
namespace archivertool {

// One row of the folder list zipListbox: a folder of the users' parent folder.
struct FolderRow
{
    QString name;         // column 0, "User": the folder's name, with the row's check box
    int label = 0;        // the folder's Finder label number; the Label cell and the row's colour come from it
    bool checked = false; // the check box: a checked row is a folder to archive
    QString entry{};      // the item of the users' parent folder the row stands for (a link's own name); "" for any
};

// The Label cell of a row: the label's name ("None" to "Orange"), empty for a number outside 0 to 7.
QString labelCell(int label);
// The colour painted behind the Label cell, 0xRRGGBB; 0 (no bar) for a number outside 0 to 7.
quint32 labelColour(int label);
// Whether the Label cell gets a bar in its label's colour: not for "None" (white) nor for an unknown number.
bool hasLabelBar(int label);
// The order of two rows sorted by the Label column: by label number, -1, 0 or 1.
int compareLabels(const FolderRow& a, const FolderRow& b);

// The pane's state beside its controls. Neither folder is saved; both are unset when the program starts.
struct PaneState
{
    kit::FolderItem sourceFolder;      // zipSourceFolder: the users' parent folder, one folder per user
    kit::FolderItem destinationFolder; // zipDestinationFolder: where the archives go
    QList<FolderRow> rows;             // zipListbox, in list order
};

// The captions of zipStartButton. The caption is the only record of a run: it reads "Stop" from the Start click
// until the run has ended.
inline constexpr char kStartCaption[] = "Start";
inline constexpr char kStopCaption[] = "Stop";

// True while the caption marks a run ("Stop", ignoring case): the button then only asks the run to stop and the
// main window refuses to close.
bool isRunning(const QString& startButtonCaption);

// What a click on zipStartButton does, decided by its caption.
enum class StartStop {
    Nothing, // another caption, or "Start" while a folder is unset
    Start,   // "Start" with both folders set: switch the timer on, caption "Stop", then ZipModule::Run
    Stop,    // "Stop": set ZipModule::wantsAbort
};
StartStop startStopAction(const QString& startButtonCaption, const PaneState& state);

} // namespace archivertool
