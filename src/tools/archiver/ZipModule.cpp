#include "tools/archiver/ZipModule.h"

#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "tools/archiver/ArchiveFolder.h"
#include "tools/archiver/ArchiverSelection.h"
#include "tools/archiver/ZipCheck.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>

namespace ZipModule {

bool wantsAbort = false;
int p = 0;
quint64 srcTotal = 0;
quint64 srcProg = 0;
kit::FolderItem dest;
QString curFilePath;

namespace {

constexpr QChar kCR = u'\r';

struct RunState
{
    RunState(const RunOptions& runOptions, const RunLink& runLink) : options(runOptions), link(runLink), alive(runLink)
    {
    }

    const RunOptions& options;
    const RunLink& link;
    KeepAlive alive;
    int label = -1;
    RunResult result;
    QSet<QString> swept; // destinations cleared of the temporary archives of unfinished runs
    std::set<std::pair<dev_t, ino_t>> ownFiles; // the archives this run has made, and the one in the making
};

// Counts the file at path among the run's own files.
void addOwnFile(RunState& run, const QString& path)
{
    struct stat info;
    if (::stat(kit::encodeFileName(path).constData(), &info) == 0)
        run.ownFiles.insert({info.st_dev, info.st_ino});
}

void log(const RunLink& link, const QString& text)
{
    if (link.appendLog)
        link.appendLog(text);
}

// A note under a folder's log line.
void note(RunState& run, const QString& text)
{
    log(run.link, QStringLiteral("   ") + text + kCR);
}

void error(RunState& run, const QString& text)
{
    note(run, text);
    ++run.result.errors;
}

bool sameFile(const kit::FolderItem& a, const kit::FolderItem& b)
{
    struct stat sa, sb;
    return ::stat(kit::encodeFileName(a.path()).constData(), &sa) == 0 &&
           ::stat(kit::encodeFileName(b.path()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Whether the folder found in the source folder is the one of a checked name: the same name, or a name that differs
// in case only where the source folder's child of the checked name is this very folder (a file system that ignores
// case). Two folders whose names differ in case only are thus each archived once, under their own names.
bool isFolderOf(const kit::FolderItem& folder, const kit::FolderItem& source, const QString& checkedName)
{
    if (folder.name() == checkedName)
        return true;
    if (folder.name().compare(checkedName, Qt::CaseInsensitive) != 0)
        return false;
    const kit::FolderItem child = source.child(checkedName);
    return sameFile(child.isSymlink() ? child.resolved() : child, folder);
}

// Removes, once per run, what runs that ended without finishing left in the destination: their temporary archives,
// which no one else will ever finish or remove.
void sweepDestination(RunState& run, const kit::FolderItem& destination)
{
    if (!destination.isValid() || run.swept.contains(destination.path()))
        return;
    run.swept.insert(destination.path());
    archivertool::ZipWriter::removeLeftovers(destination.path());
}

// Zips the folder into the temporary archive, tests it and puts it in place.
Outcome writeArchive(RunState& run, archivertool::ZipWriter& zip, const kit::FolderItem& folder, QString* problem)
{
    const archivertool::Descriptor top(
        ::open(kit::encodeFileName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isOpen()) {
        *problem = QStringLiteral("could not open the folder %1 (%2)")
                       .arg(folder.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    FolderJob job(zip, run.link, run.alive);
    addOwnFile(run, zip.temporaryPath());
    job.ownFiles = &run.ownFiles;
    Outcome outcome = ZipFolder(job, top.get(), kit::encodeFileName(folder.name()), QByteArray(), folder.path());
    for (const QString& path : job.leftOut)
        note(run, QStringLiteral("Left out: %1 is not a file, folder or link.").arg(path));
    if (outcome != Outcome::Done) {
        *problem = job.error;
        return outcome;
    }
    if (!zip.finish()) {
        *problem = zip.errorString();
        return Outcome::Failed;
    }
    QString flaw;
    switch (archivertool::testArchive(
        zip.temporaryPath(), zip.entryCount(), zip.digest(), [&run] { return run.alive.beforeChunk(); }, &flaw)) {
    case archivertool::CheckOutcome::Stopped:
        return Outcome::Stopped;
    case archivertool::CheckOutcome::Failed:
        *problem = QStringLiteral("the archive failed its test: %1").arg(flaw);
        return Outcome::Failed;
    case archivertool::CheckOutcome::Passed:
        break;
    }
    if (!zip.commit(dest.path())) {
        *problem = zip.errorString();
        return Outcome::Failed;
    }
    addOwnFile(run, dest.path());
    return Outcome::Done;
}

// Archives the folder found for the checked name of a row, and labels it once its archive is in place.
void archiveFolder(RunState& run, const kit::FolderItem& folder, const QString& checkedName, int row)
{
    ++p;
    const archivertool::FolderSize size = archivertool::measureFolder(folder.path());
    srcTotal = size.bytes;
    srcProg = 0;
    const kit::FolderItem destination = run.link.destinationFolder ? run.link.destinationFolder() : kit::FolderItem();
    dest = destination.isValid() ? destination.child(checkedName + QStringLiteral(".zip")) : kit::FolderItem();
    log(run.link, folderLogLine(folder.posixPath(), size.items, size.bytes));

    Outcome outcome = Outcome::Failed;
    QString problem;
    if (!destination.isValid()) {
        problem = QStringLiteral("no destination folder is chosen");
    } else if (!destination.isFolder()) {
        problem = QStringLiteral("the destination folder %1 is not available").arg(destination.path());
    } else {
        sweepDestination(run, destination);
        archivertool::ZipWriter zip(run.options.level);
        outcome = zip.create(destination.path()) ? writeArchive(run, zip, folder, &problem) : Outcome::Failed;
        if (problem.isEmpty())
            problem = zip.errorString();
    }

    const QString kept =
        dest.isValid() && dest.exists() ? QStringLiteral(" The archive already there is unchanged.") : QString();
    if (outcome == Outcome::Stopped) {
        note(run, QStringLiteral("Stopped: no archive was written for this folder.") + kept);
        return;
    }
    if (outcome == Outcome::Failed) {
        error(run, QStringLiteral("Not archived: %1.").arg(problem) + kept);
        return;
    }
    ++run.result.archived;
    if (run.label < 0)
        return;
    kit::FolderItem labelled = folder;
    if (!labelled.setFinderLabel(run.label)) {
        error(run, QStringLiteral("The Finder label could not be set (%1).").arg(labelled.lastErrorMessage()));
        return;
    }
    if (run.link.rowLabelled)
        run.link.rowLabelled(row, run.label);
}

// Steps through the source folder's items in its order and archives each checked folder among them, every checked
// name once at most. A checked name that no folder answers is reported at the end.
void archiveChecked(RunState& run, const QStringList& names, const QList<int>& rows)
{
    const kit::FolderItem source = run.link.sourceFolder ? run.link.sourceFolder() : kit::FolderItem();
    if (names.isEmpty())
        return;
    if (!source.isValid() || !source.isFolder()) {
        error(run, QStringLiteral("Not archived: the users' parent folder %1 is not available.").arg(source.path()));
        return;
    }
    // The checked names that a folder's name can answer, by the name ignoring case, in list order.
    QHash<QString, QList<int>> byName;
    for (int k = 0; k < names.size(); ++k)
        byName[names[k].toCaseFolded()].append(k);
    QList<bool> found(names.size(), false);
    for (const kit::FolderItem& item : source.children()) {
        if (wantsAbort)
            return;
        const kit::FolderItem folder = item.isSymlink() ? item.resolved() : item;
        if (folder.isValid() && folder.isFolder()) {
            for (int k : byName.value(folder.name().toCaseFolded())) {
                if (wantsAbort)
                    return;
                if (!found[k] && isFolderOf(folder, source, names[k])) {
                    found[k] = true;
                    archiveFolder(run, folder, names[k], rows[k]);
                }
            }
        }
        kit::YieldToNextThread();
    }
    if (wantsAbort)
        return;
    for (int k = 0; k < names.size(); ++k) {
        if (!found[k])
            error(run, QStringLiteral("Not archived: %1 has no folder named \"%2\".").arg(source.path(), names[k]));
    }
}

QString endLine(const RunResult& result)
{
    if (result.stopped)
        return QStringLiteral("Stopped, incomplete.");
    if (result.errors == 0)
        return QStringLiteral("Done.");
    return result.errors == 1 ? QStringLiteral("Finished with 1 error.")
                              : QStringLiteral("Finished with %1 errors.").arg(result.errors);
}

int toBar(double value)
{
    if (!(value > 0))
        return 0;
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(value);
}

} // namespace

QString folderLogLine(const QString& path, quint64 items, quint64 bytes)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1 (%2 items, %3 MB)")
               .arg(path, english.toString(items), english.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2)) +
           kCR;
}

BarValues barValues(int p, quint64 done, quint64 total)
{
    const double fraction = total > 0 ? double(done) / double(total) : 0.0;
    return {toBar(fraction * 500.0), toBar(double(p - 1) * 10.0 + fraction * 10.5)};
}

RunResult Run(const RunOptions& options, const RunLink& link)
{
    RunState run(options, link);
    run.label = archivertool::labelToSet(options.setLabelIndex);
    if (link.enableInterface)
        link.enableInterface(false);
    try {
        QStringList names;
        QList<int> rows;
        for (int row = 0; row < options.rows.size(); ++row) {
            if (options.rows[row].checked) {
                names.append(options.rows[row].name);
                rows.append(row);
            }
            kit::YieldToNextThread();
        }
        p = 0;
        sweepDestination(run, link.destinationFolder ? link.destinationFolder() : kit::FolderItem());
        if (link.setOverallMaximum)
            link.setOverallMaximum(10 * int(names.size()));
        if (link.clearLog)
            link.clearLog();
        archiveChecked(run, names, rows);
    } catch (...) {
        // Whatever went wrong, the run ends as every run does, so that the pane is usable and the window can close.
        error(run, QStringLiteral("The run was broken off by an unexpected error."));
    }

    run.result.stopped = wantsAbort;
    log(link, endLine(run.result));
    if (link.setOverallValue)
        link.setOverallValue(0);
    if (link.setFolderValue)
        link.setFolderValue(0);
    if (link.showFile)
        link.showFile(QString());
    if (link.runEnded)
        link.runEnded();
    if (link.enableInterface)
        link.enableInterface(true);
    wantsAbort = false;
    curFilePath.clear();
    return run.result;
}

} // namespace ZipModule
