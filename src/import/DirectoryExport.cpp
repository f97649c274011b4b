/*
 * Runs dsexport into a newly made folder and turns the outcome into one DirectoryExport value: a
 * path to read, an empty node, or a failure with its explanation. The checks go from the folder to
 * the program's start, its time limit, its exit status and the written file, and the first one
 * that fails decides the message. On success the folder passes to the caller, who reads the file
 * and then gives its path to discardDirectoryExport. The time limit is one process-wide value
 * shared by the export and its setter.
 */
#include "import/DirectoryExport.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace importer {

namespace {

// Returning a reference lets setDirectoryExportTimeoutMs write the same variable that
// exportDirectoryUsers reads.
int& timeoutMs()
{
    static int ms = 10 * 60 * 1000;
    return ms;
}

DirectoryExport failure(const QString& explanation)
{
    // ok and emptyNode keep their false defaults, which together mark a failure.
    DirectoryExport result;
    result.message = QStringLiteral("The users of the directory node %1 could not be read.").arg(directoryExportNode());
    result.explanation = explanation;
    return result;
}

// The tool's own words, kept short enough for an alert.
QString toolOutput(const QString& output)
{
    QString text = output.trimmed();
    if (text.size() > 600)
        text = text.left(600) + QStringLiteral("…");
    return text;
}

// Whether the export holds a record after its header line: a line that is not empty.
bool holdsRecords(const QString& path, bool* readable)
{
    // A false result means either no record or no access, so the caller must look at *readable
    // before it calls the node empty.
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable)
        return false;
    file.readLine(); // the header line
    while (!file.atEnd()) {
        if (!file.readLine().trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

QString directoryExportNode()
{
    return QStringLiteral("/LDAPv3/127.0.0.1");
}

QString directoryExportFileName()
{
    return QStringLiteral("Kavrelund Import");
}

QStringList directoryExportArguments(const QString& file)
{
    // Six attributes with two arguments each and the three closing ones make 15 entries.
    QStringList args;
    for (const char* attribute :
         {"AuthenticationAuthority", "AltSecurityIdentities", "Expire", "Password", "Change", "GeneratedUID"})
        args << QStringLiteral("-e") << QStringLiteral("dsAttrTypeStandard:") + QLatin1String(attribute);
    args << file << directoryExportNode() << QStringLiteral("dsRecTypeStandard:Users");
    return args;
}

DirectoryExport exportDirectoryUsers()
{
    QString error;
    if (!kit::places::ensureTemporaryFolder(&error))
        return failure(error);
    const QString folder = kit::places::temporaryFolder();
    // A file of the fixed name left in the shared folder by an earlier run is never this run's.
    QFile::remove(QDir(folder).filePath(directoryExportFileName()));

    // The destructor deletes this folder with its contents, so the failure returns below need no
    // cleanup. The prefix must match the one discardDirectoryExport tests before it removes a
    // folder.
    QTemporaryDir run(QDir(folder).filePath(QStringLiteral("import-XXXXXX")));
    if (!run.isValid())
        return failure(
            QStringLiteral("No temporary folder could be made in \"%1\": %2").arg(folder, run.errorString()));
    const QString path = run.filePath(directoryExportFileName());

    const QString tool = kit::places::toolPath(QStringLiteral("dsexport"));
    const kit::ShellResult shell = kit::runProgram(tool, directoryExportArguments(path), {}, timeoutMs());
    if (!shell.started)
        return failure(QStringLiteral("The program %1 could not be started: %2").arg(tool, toolOutput(shell.output)));
    // The division drops the remainder: 600000 ms is shown as 600 seconds, 1500 ms as 1.
    if (shell.timedOut)
        return failure(
            QStringLiteral("dsexport did not finish within %1 seconds and was stopped.").arg(timeoutMs() / 1000));
    if (shell.exitCode != 0) {
        const QString said = toolOutput(shell.output);
        // The tool's text goes in with the last arg call, so a "%1" inside it is not taken for a
        // placeholder.
        return failure(said.isEmpty()
                           ? QStringLiteral("dsexport ended with status %1.").arg(shell.exitCode)
                           : QStringLiteral("dsexport ended with status %1: %2").arg(shell.exitCode).arg(said));
    }
    const QFileInfo written(path);
    // isFile follows a link to its target, so a link to a regular file has to be refused by
    // isSymLink.
    if (!written.exists() || !written.isFile() || written.isSymLink())
        return failure(QStringLiteral("dsexport reported success but wrote no export file."));
    if (written.size() == 0)
        return failure(QStringLiteral("dsexport wrote an empty export file."));
    bool readable = false;
    if (!holdsRecords(path, &readable)) {
        if (!readable)
            return failure(QStringLiteral("The export file could not be read."));
        // ok stays false here too, so a caller that tests ok alone would take the empty node for a
        // failure.
        DirectoryExport empty;
        empty.emptyNode = true;
        empty.message = QStringLiteral("The directory node %1 holds no users.").arg(directoryExportNode());
        empty.explanation = QStringLiteral("dsexport ran without error and exported no user records.");
        return empty;
    }
    // Without this the destructor would delete the folder on return and the path handed out would
    // lead nowhere.
    run.setAutoRemove(false);
    DirectoryExport result;
    result.ok = true;
    result.path = path;
    return result;
}

void discardDirectoryExport(const QString& path)
{
    // The folder is worked out from the path's text, so it is still known once the file is gone.
    // rmdir removes an empty folder only, so one that holds something else stays.
    const QFileInfo file(path);
    QFile::remove(path);
    // The run's own folder goes with its file; the shared temporary folder stays.
    const QString folder = file.absolutePath();
    if (QFileInfo(folder).fileName().startsWith(QLatin1String("import-")))
        QDir().rmdir(folder);
}

void setDirectoryExportTimeoutMs(int ms)
{
    timeoutMs() = ms;
}

} // namespace importer
