/*
 * Carries a send from freshly made files through the server dialog and the import tool to its
 * alerts, in one call that returns when all of it is over. Send owns the TemporaryFiles object, so
 * an early return deletes the files too. The dialog's answers arrive through the ServerDirect
 * globals, while Module1::progress steers the sheet and Module1::cncld stops a run. The runs are
 * kept in sending order, main file first, and the alerts choose their label by that position.
 * removeLeftoverFolders works apart from this and relies on the folder name that create gives.
 */
#include "export/direct/DirectSend.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "export/direct/ServerDirect.h"
#include "export/common/ExportFormat.h"
#include "export/common/ExportProgress.h"
#include "kit/Shell.h"
#include "kit/CoopThread.h"
#include "kit/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

namespace exportdirect {

namespace {

const QString MainName = QStringLiteral("Kavrelund Export.txt");
const QString GroupsName = QStringLiteral("Kavrelund Groups Export.txt");
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

bool makeEmptyPrivateFile(const QString& path, QString* error)
{
    // NewOnly makes the open fail when something already stands at the path, and the permissions
    // are given at creation, so the file never exists with wider ones.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// The step of a run: a bar without measurable progress, its text, and one turn of the events to show it.
void showStep(const QString& text)
{
    Module1::progress.max = 0;
    Module1::progress.val = -1;
    exportcommon::postMessage(text);
}

// An empty text holds no break, so an empty password passes and reaches the tool as a bare line
// feed.
bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

QString failureText(const QString& label, const ToolRun& run)
{
    if (run.outcome == ToolRun::Outcome::NotStarted)
        return QStringLiteral("%1 was not sent: dsimport could not be started (%2).").arg(label, run.output);
    // An exit code of -1 marks a crash, so 0 and above is a real status: 2 gives "ended with
    // status 2", -1 gives "stopped unexpectedly".
    QString text =
        run.exitCode >= 0
            ? QStringLiteral("%1 was not taken as a whole: dsimport ended with status %2.").arg(label).arg(run.exitCode)
            : QStringLiteral("%1 was not taken as a whole: dsimport stopped unexpectedly.").arg(label);
    const QString said = toolMessage(run.output);
    if (!said.isEmpty())
        text += u'\n' + said;
    return text;
}

void alertOutcome(const SendJob& job, const SendResult& result)
{
    // A stop outranks failures: when the main run failed and the groups run was stopped, only this
    // alert appears.
    if (result.end == SendEnd::Stopped) {
        Module1::Alert(QStringLiteral("Sending to the server was stopped."),
                       QStringLiteral("dsimport was ended before it had finished; the directory node may hold some "
                                      "of the records."),
                       1, false);
        return;
    }
    QStringList failures;
    for (qsizetype i = 0; i < result.runs.size(); ++i) {
        if (result.runs[i].outcome != ToolRun::Outcome::Succeeded)
            failures << failureText(i == 0 ? job.mainLabel : job.groupsLabel, result.runs[i]);
    }
    if (!failures.isEmpty())
        Module1::Alert(QStringLiteral("Sending to the server failed."), failures.join(QStringLiteral("\n\n")), 0,
                       false);
}

} // namespace

// Constructor and destructor are defined here because the header only declares QTemporaryDir, and
// the unique_ptr needs the complete type to delete it.
TemporaryFiles::TemporaryFiles() = default;

TemporaryFiles::~TemporaryFiles()
{
    remove();
}

bool TemporaryFiles::create(QString* error, QString* folder)
{
    // The parent is reported first, so a failure before the private folder exists names the
    // parent; later failures name the private folder.
    const QString parent = kit::places::temporaryFolder();
    *folder = parent;
    if (parent.isEmpty()) {
        *error = QStringLiteral("There is no folder for temporary files.");
        return false;
    }
    if (!QFileInfo(parent).isDir()) {
        // Made for this program's temporary files alone; an existing folder is left as it is.
        if (!QDir().mkpath(parent) || !QFile::setPermissions(parent, OwnerOnly | QFile::ExeOwner)) {
            *error = QStringLiteral("The folder could not be created.");
            return false;
        }
    }
    // QTemporaryDir replaces the six X with random characters: process 4711 gives "Send-4711-" and
    // six more. removeLeftoverFolders reads the id between the first two hyphens, so both places
    // must change together.
    m_dir = std::make_unique<QTemporaryDir>(
        QStringLiteral("%1/Send-%2-XXXXXX").arg(parent).arg(QCoreApplication::applicationPid()));
    if (!m_dir->isValid()) {
        *error = m_dir->errorString();
        m_dir.reset();
        return false;
    }
    *folder = m_dir->path();
    // When the second file cannot be made, the first goes too, so a failed create leaves nothing
    // of this send behind.
    if (!makeEmptyPrivateFile(mainPath(), error) || !makeEmptyPrivateFile(groupsPath(), error)) {
        remove();
        return false;
    }
    return true;
}

int removeLeftoverFolders()
{
    const QString parent = kit::places::temporaryFolder();
    if (parent.isEmpty() || !QFileInfo(parent).isDir())
        return 0;
    const QDir dir(parent);
    int removed = 0;
    // Links are left alone: only folders this program made are removed, and never through a link.
    const QStringList names =
        dir.entryList({QStringLiteral("Send-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        bool number = false;
        // "Send-4711-aB3xYz" yields 4711. "Send-abc-x" has no number and "Send-4711" has only one
        // hyphen, so both are passed over.
        const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong(&number);
        if (!number || pid <= 0 || name.count(QLatin1Char('-')) < 2)
            continue;
        // A process that still exists (even one this user may not signal) may still be sending.
        if (!kit::processEnded(pid))
            continue;
        if (QDir(dir.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

// Empty before create and after remove, so a caller that needs the path must take it in between.
QString TemporaryFiles::mainPath() const
{
    return m_dir ? m_dir->filePath(MainName) : QString();
}

QString TemporaryFiles::groupsPath() const
{
    return m_dir ? m_dir->filePath(GroupsName) : QString();
}

void TemporaryFiles::remove()
{
    // Makes a second call harmless: Send removes the files itself and the destructor calls this
    // again.
    if (!m_dir)
        return;
    // The paths are built from m_dir, so the files must go before it is reset.
    QFile::remove(mainPath());
    QFile::remove(groupsPath());
    m_dir.reset();
}

// The worker must have been started before this call, as one that is not running ends the wait
// after the first pass.
void waitUntilEnded(const kit::Thread& worker)
{
    do {
        Module1::PumpEvents();
        kit::YieldToNextThread();
    } while (worker.state() != kit::Thread::NotRunning);
}

SendResult Send(const SendJob& job, const WindowLink& link)
{
    SendResult result;
    TemporaryFiles files;
    QString error;
    QString folder;
    if (!files.create(&error, &folder)) {
        exportcommon::alertCannotCreate(kit::FolderItem(folder).child(MainName), error);
        Module1::progress.clse = true;
        result.end = SendEnd::NoTemporaryFiles;
        return result;
    }

    // Cleared so that a Stop left from an earlier export does not end this one. Afterwards the
    // flag counts beside the writer's own answer: a writer that reports Finished while the flag is
    // set is still taken as cancelled. A job without a writer counts as failed.
    Module1::ThreadCancelled = false;
    const WriterEnd written = job.write ? job.write(files.mainPath(), files.groupsPath()) : WriterEnd::Failed;
    if (written == WriterEnd::Cancelled || Module1::ThreadCancelled) {
        result.end = SendEnd::WriterCancelled;
        return result;
    }
    if (written == WriterEnd::Failed) {
        result.end = SendEnd::WriterFailed;
        return result;
    }

    if (link.showServerDialog)
        link.showServerDialog();
    // ServerDirect::Cancel is read only after the dialog has run; without a dialog the send ends
    // here, so answers left in ServerDirect from before are not used.
    if (!link.showServerDialog || ServerDirect::Cancel) {
        result.end = SendEnd::DialogCancelled;
        return result;
    }
    if (holdsLineBreak(ServerDirect::password)) {
        Module1::Alert(QStringLiteral("The password cannot be sent."),
                       QStringLiteral("dsimport reads the password as one line; a password that holds a line break "
                                      "cannot reach it."),
                       0, false);
        result.end = SendEnd::PasswordRefused;
        return result;
    }

    exportcommon::showProgressSheet();
    // The sheet the writer closed may not have gone yet: the sheet of the runs stays until they are over, and a
    // Stop pressed on the old one does not stop them.
    Module1::progress.clse = false;
    Module1::cncld = false;
    showStep(job.firstStep);
    QStringList targets{files.mainPath()};
    if (job.sendGroups)
        targets << files.groupsPath();
    bool stopped = false;
    // Only a stop ends the loop early. A main run that failed or did not start does not hold back
    // the groups run.
    for (qsizetype i = 0; i < targets.size() && !stopped; ++i) {
        if (i > 0)
            showStep(QStringLiteral("Sending groups to Server..."));
        const ToolRun run = runImportTool(dsimportArguments(targets[i], ServerDirect::NodePath,
                                                            ServerDirect::DuplicateHandling, ServerDirect::username),
                                          ServerDirect::password);
        result.runs << run;
        stopped = run.outcome == ToolRun::Outcome::Stopped;
    }
    Module1::progress.clse = true;
    // Deleted here and not left to the destructor, so that the files are gone before the log and
    // the alerts are shown.
    files.remove();

    if (stopped) {
        result.end = SendEnd::Stopped;
    } else {
        result.end = SendEnd::Sent;
        // One unsuccessful run is enough: status 0 for the main file and 1 for the groups gives
        // ToolFailed.
        for (const ToolRun& run : result.runs) {
            if (run.outcome != ToolRun::Outcome::Succeeded)
                result.end = SendEnd::ToolFailed;
        }
    }
    // Looked up after a stop or a failure as well; whether a log is found does not change how the
    // send ended.
    result.importLog = newestImportLog(kit::places::importExportLogFolder());
    if (!result.importLog.path.isEmpty() && link.showImportLog)
        link.showImportLog(result.importLog.text);
    alertOutcome(job, result);
    return result;
}

} // namespace exportdirect
