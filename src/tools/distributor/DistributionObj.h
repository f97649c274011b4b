#pragma once

#include "kit/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DistributionObj;

// The icons the pane shows for a job's two items. Display state only: the pane defines and fills it.
struct DistPictures;

// What a distribution run needs of the window. The pane fills it; every function may be left empty (the run then
// shows nothing, and an unanswered password prompt gets the empty answer).
struct DistLink
{
    // The job's row is the selected one, so the pane's shared controls show this job.
    std::function<bool(const DistributionObj& job)> isShown;
    // The log area: its whole text, and text added at its end.
    std::function<void(const QString& text)> setLogText;
    std::function<void(const QString& text)> appendLogText;
    // The progress bar's maximum and value.
    std::function<void(int maximum, int value)> setProgress;
    // The pane's idle state: caption "Start", the option controls enabled, the log area showing the job's log.
    std::function<void()> enableInterface;
    // The modal "Password" prompt: the text typed at OK, exactly, or the empty text at Cancel.
    std::function<QString(const DistributionObj& job)> askPassword;
    // Lets the application handle its pending events; kit::DoEvents when empty.
    std::function<void()> doEvents;
};

// One distribution job: an item copied into, or deleted from, a sub-path of every chosen subfolder of a parent
// folder, by a generated bash script run as root through sudo. The settings survive a restart (saved
// distributions); the rest is the state of the current or last run.
class DistributionObj
{
public:
    kit::FolderItem sourceFolder;      // the file or folder to distribute; invalid while none is set
    kit::FolderItem destinationFolder; // the parent folder, whose subfolders receive it; invalid while none is set
    std::shared_ptr<DistPictures> pictures;
    QString cpoptions = QStringLiteral("-a"); // the option text of the copy command
    int copydelete = 0;                       // 0 copy to, 1 delete then copy to, 2 delete from
    int within = 1;                           // 0 all folders, 1 visible folders, 2 short names, 3 user names
    QString subfolder = QStringLiteral("/");  // the path inside each destination folder
    QString dName;                            // the job's name: its list row and its saved file
    // The set file the job was last read from or saved to ("" for a job never saved): a save that fails part
    // way removes it when the job went to a file of another name, so that the job never comes back twice.
    QString savedFile;
    // When that file started this job alone: the job's file text as it was read, and the file's bytes. A job whose
    // text is still the same is saved as it stands (its file left alone, or its bytes under its new number).
    QByteArray savedText;
    QByteArray savedBytes;
    bool SetOwner = false; // give the item to the user named like the destination folder
    bool canceling = false;
    // The destination folders of the run: each name escaped for double quotes and wrapped in them (the script's
    // folder list), and beside it the folder's path, the sub-path and a carriage return.
    QStringList l;
    QStringList LogFolder;
    QString Log;   // the job's log: lines ended by carriage returns, the script's lines by line feeds
    int pmax = 0;  // destination folders of the run
    QString pw;    // the sudo password while it is being sent; never logged, shown or stored
    QString shscript; // the script last built
    QString endToken; // the token of its last line, new for every script built: only that line ends a run
    int sri = 0;      // destination folders finished
    int state = 4;    // 4 idle, 0 running
    int myIndex = 0;  // the job's row when its run or its script was started

    // Chooses the destination folders (filling l, LogFolder and the log's header) and, when there are any,
    // replaces shscript with the script for them. False when the account names the filter needs could not be
    // formulated because the user cancelled; nothing is then chosen.
    bool BuildScript();
    // Runs the job to its end on the main thread, handling events while it waits for the shell: builds the
    // script, writes it to a private file, and runs it through sudo in a terminal session, answering sudo's
    // password prompt through link.askPassword, following the script's progress and keeping the log. Returns
    // when the job has ended in any way, state back at 4. The caller keeps the job alive meanwhile.
    void Run(const DistLink& link);

private:
    class Runner;
    friend class Runner;

    // parent: the destination folder resolved for this run.
    bool GetListOfFolders(const kit::FolderItem& parent);
    // Ends a run the user cancelled.
    void Stop(const DistLink& link);
};
