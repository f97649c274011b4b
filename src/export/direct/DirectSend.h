#pragma once

#include "export/direct/ImportTool.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace kit {
class Thread;
}

// The one send step of every direct send (users, computers, custom text): the files written into private
// temporary files, the server dialog, one or two runs of the directory import tool, the files deleted on every
// way out, and the newest import log returned for showing.
namespace exportdirect {

// The two temporary files of one send, "Kavrelund Export.txt" and "Kavrelund Groups Export.txt", in a folder of
// this send's own (readable by its owner only, named "Send-<process id>-" and a unique ending) inside the program's
// temporary folder "Kavrelund" in application support. Both files are made empty and readable by their owner only
// before any writer runs. The folder and its files are removed when the object goes, or earlier by remove().
class TemporaryFiles
{
public:
    TemporaryFiles();
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // false with the reason in *error when the folder or the files cannot be made; *folder is then the folder
    // that could not be written.
    bool create(QString* error, QString* folder);
    QString mainPath() const;
    QString groupsPath() const;
    void remove();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Removes the folders of sends that never ended: the program that made one was killed or crashed mid-send, and
// its files may hold the users' passwords. A send's folder carries the id of the process that made it, so the
// folders of a send still running in another copy of the program stay. Returns how many folders went.
int removeLeftoverFolders();

// How the writer of a send ended.
enum class WriterEnd { Finished, Cancelled, Failed };

// Waits for a worker on the main context: lets the events through and yields, pass after pass, until the worker has
// ended (at least one pass).
void waitUntilEnded(const kit::Thread& worker);

// What a send writes and sends.
struct SendJob
{
    // Writes the file to send into mainFile and, when the job sends groups, the groups file into groupsFile; returns
    // once it has ended. A writer that fails has said why (its alert); one that was stopped has set
    // Module1::ThreadCancelled.
    std::function<WriterEnd(const QString& mainFile, const QString& groupsFile)> write;
    // Also send the groups file, in a second run.
    bool sendGroups = false;
    // The progress text of the first run ("Sending users to Server..." or "Sending to Server...").
    QString firstStep = QStringLiteral("Sending to Server...");
    // How an alert names the two files ("The users file", "The groups file").
    QString mainLabel = QStringLiteral("The file");
    QString groupsLabel = QStringLiteral("The groups file");
};

// What a send needs of the window besides the progress sheet (exportcommon::showProgressSheet).
struct WindowLink
{
    // Shows the server dialog (ServerDirectDialog) modally over the main window; its OK or Cancel leaves the answer
    // in ServerDirect. Without it nothing is sent.
    std::function<void()> showServerDialog;
    // Shows an import log's text on the Export tab's "Send to Server Log" page.
    std::function<void(const QString& text)> showImportLog;
};

enum class SendEnd {
    PreparationStopped, // the users send's preparation ended it (Stop, a duplicate check): nothing was written
    NoTemporaryFiles,   // the temporary files could not be made: alert queued
    WriterCancelled,    // Stop while the files were written
    WriterFailed,       // the writer failed (its alert)
    DialogCancelled,    // Cancel in the server dialog
    PasswordRefused,    // the password holds a line break, which standard input cannot carry: alert queued
    Sent,               // every run ended with status 0
    ToolFailed,         // a run failed or could not start: alert queued with the tool's message
    Stopped,            // Stop during a run: the tool was ended, no further run; alert queued
};

struct SendResult
{
    SendEnd end = SendEnd::PreparationStopped;
    QList<ToolRun> runs;
    // The newest import log after the runs (empty path when there is none, or when nothing ran).
    ImportLog importLog;
};

// The send: temporary files; the writer (Module1::ThreadCancelled cleared first); the server dialog; the progress
// sheet with the first step's text and a bar without measurable progress; the tool for the main file and, unless
// that run was stopped, for the groups file; the sheet closed; the files deleted; the newest import log shown and
// returned. The values of the runs are read from ServerDirect after the dialog.
SendResult Send(const SendJob& job, const WindowLink& link);

} // namespace exportdirect
