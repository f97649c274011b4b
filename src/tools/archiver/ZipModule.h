#pragma once

#include "kit/FolderItem.h"
#include "tools/archiver/ArchiverPaneState.h"

#include <QList>
#include <QString>

#include <functional>

// The archiving run: for every checked row of the Archiver pane, one zip archive of that user's folder, named after
// the row with ".zip" appended, in the destination folder; with a log line per folder, two progress bars, the file
// being read, Stop, and the Finder label given to each folder whose archive is in place.
//
// The run stays on the main thread inside the pane's Start click and keeps the window alive by processing pending
// events before every chunk of 100,000 bytes it reads (or, while a pool of threads makes the archives, every few
// milliseconds); Stop, pressed in there, sets wantsAbort. An archive is
// written under a temporary name, tested, and only then renamed over the one of its name: a failure or a Stop
// leaves no part-written archive behind and the previous archive as it was, and the folder keeps its label. The
// temporary archives of a run that ended without finishing (killed, or the machine down) are removed from the
// destination when the next run starts and whenever a run moves to another destination, once their process is gone.
namespace ZipModule {

// The stop request: the Start/Stop button sets it while the run works; every run clears it when it ends.
extern bool wantsAbort;
// The ordinal, within the run, of the folder being archived; 0 when a run starts.
extern int p;
// The disk space of that folder's files, measured before it is zipped: the measure of both progress bars.
extern quint64 srcTotal;
// The bytes of that folder's files read so far.
extern quint64 srcProg;
// The archive being made, under its final name.
extern kit::FolderItem dest;
// The file being read; "" when no run works. The main window shortens it into zipProgressLabel on a resize.
extern QString curFilePath;

// What the run does to the window. An empty function does nothing, except processEvents, which then lets the
// event loop run (kit::DoEvents).
struct RunLink
{
    std::function<void(bool enabled)> enableInterface;   // zipEnableInterface
    std::function<void()> clearLog;                      // zipLogTextArea emptied
    std::function<void(const QString& text)> appendLog;  // text appended as it is (lines end in a carriage return)
    std::function<void(int maximum)> setOverallMaximum;  // zipProgressBar
    std::function<void(int value)> setOverallValue;      // zipProgressBar
    std::function<void(int value)> setFolderValue;       // zip2ndProgressbar, whose maximum is 500
    std::function<void(const QString& path)> showFile;   // zipProgressLabel: the path shortened to the label's width
    std::function<void(int row, int label)> rowLabelled; // the row's Label cell and colour after its folder got label
    std::function<void()> runEnded;                      // zipStartButton's caption back to "Start"
    std::function<kit::FolderItem()> sourceFolder;       // zipSourceFolder when the run lists it
    std::function<kit::FolderItem()> destinationFolder;  // zipDestinationFolder, read afresh for every folder
    std::function<void()> processEvents;                 // before every chunk and while the archive is tested
};

// What the run reads of the pane once, when it starts.
struct RunOptions
{
    QList<archivertool::FolderRow> rows; // zipListbox's rows in list order; the checked ones are archived
    int setLabelIndex = 0;           // zipSetLabelMenu's selected index (0 "Don't change": no label is set)
    int level = 9;                   // the deflate level of every entry
    // The threads that make the archives: 0 or 1, the main thread itself, one folder after another; more, a pool of
    // that many (the pane gives poolThreads()), with the main thread keeping the log, Stop and the labels.
    int threads = 0;
};

// How a run ended.
struct RunResult
{
    int archived = 0;     // archives put in place
    int replaced = 0;     // of them, those that replaced an earlier archive of their name
    int errors = 0;       // failures reported in the log
    bool stopped = false; // ended by Stop
};

// The whole run. It locks the pane (enableInterface(false)) and, however it ends, unlocks it again, sets the
// caption back, clears wantsAbort and curFilePath and leaves both bars at 0. Each archive that replaced an earlier
// one is named under its folder's line; the log ends as endOfLog says.
RunResult Run(const RunOptions& options, const RunLink& link);

// The end of a run's log: when archives were put in place, how many were new and how many replaced an earlier one
// ("Archives: 2 new, 1 replaced an earlier one." and a carriage return), then "Done.", "Stopped, incomplete." or
// the number of errors reported above it.
QString endOfLog(const RunResult& result);

// What stood at an archive's name before the archive was put in place.
enum class Earlier { None, Archive, Link };

// The note under a folder's line when its archive replaced what stood at its name: an earlier archive, or a link.
QString replacedNote(const QString& archivePath, Earlier earlier);

// The log line of one folder: its path, " (", the item count, " items, ", the size in MB with two decimals, " MB)"
// and a carriage return; numbers grouped by threes with "," whatever the locale.
QString folderLogLine(const QString& path, quint64 items, quint64 bytes);

// The two bar values when done bytes of the current folder (number p of the run) are read of total: the folder's
// bar (done / total × 500) and the overall bar ((p − 1) × 10 + done / total × 10.5). Nothing is read of an empty
// measure (total 0), so both then stand at the folder's start.
struct BarValues
{
    int folder = 0;
    int overall = 0;
};
BarValues barValues(int p, quint64 done, quint64 total);

} // namespace ZipModule
