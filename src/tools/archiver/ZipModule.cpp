#include "tools/archiver/ZipModule.h"

#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "tools/archiver/ArchiveDestination.h"
#include "tools/archiver/ArchiveFolder.h"
#include "tools/archiver/ArchivePool.h"
#include "tools/archiver/ArchiverSelection.h"
#include "tools/archiver/ZipCheck.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>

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
// Folders handed to the pool ahead of the one the log has reached, per thread: enough that a large folder does not
// keep the other threads idle, few enough that the archives waiting to be put in place stay few.
constexpr int kAheadPerThread = 4;

// A checked row's folder, found in the source folder, in the order the run archives it.
struct Found
{
    kit::FolderItem folder;
    QString name; // the row's name, which the archive bears
    int row = 0;
    QString sameArchiveAs; // set: the folder archived earlier in this run under the same archive name
};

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
    // The destination folders the run has opened, by the path the window gave: each is opened once, cleared of the
    // temporary archives of unfinished runs, and held until the run ends.
    QHash<QString, std::shared_ptr<const archivertool::DestinationFolder>> held;
    bool replacedSaid = false; // a destination was found replaced, and the run stopped for it
    RunsOwnFiles ownFiles; // what no archive of the run takes in, as it stands so far
};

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

// What the folder holds at the name, which putting an archive in place under that name replaces: nothing, an earlier
// archive (a file), or a link (replaced itself; what it points to stays as it is).
ZipModule::Earlier heldAt(const archivertool::DestinationFolder& folder, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ZipModule::Earlier::None;
    return S_ISLNK(st.st_mode) ? ZipModule::Earlier::Link : ZipModule::Earlier::Archive;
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

// A destination folder the run holds no longer stands at its path: its user renamed it, or put a link or another
// folder in its place. Whatever the run makes is still made in the folder it opened, never at the path, and the run
// stops: the archives under way are removed from that folder, and nothing more is handed over.
void destinationReplaced(RunState& run, const QString& path)
{
    if (!run.replacedSaid) {
        run.replacedSaid = true;
        error(run, QStringLiteral("Stopped: the destination folder %1 was replaced while the run worked. No archive "
                                  "was written anywhere else, and none under way was left behind.")
                       .arg(path));
    }
    wantsAbort = true;
}

// The destination folder at path, held by its descriptor: opened (and cleared of what runs that ended without
// finishing left there, temporary archives that no one else will ever finish or remove) the first time the run meets
// the path, and the same folder every time after, as long as the path still leads to it. Null, with *problem set,
// when it cannot be opened, or is found replaced (the run then stops).
std::shared_ptr<const archivertool::DestinationFolder> heldDestination(RunState& run, const QString& path,
                                                                       QString* problem)
{
    if (const auto it = run.held.constFind(path); it != run.held.constEnd()) {
        if (it.value()->atItsPath())
            return it.value();
        destinationReplaced(run, path);
        *problem = QStringLiteral("the destination folder %1 was replaced while the run worked").arg(path);
        return nullptr;
    }
    std::shared_ptr<const archivertool::DestinationFolder> folder =
        archivertool::DestinationFolder::open(path, problem);
    if (!folder)
        return nullptr;
    archivertool::ZipWriter::removeLeftovers(folder->fd());
    run.held.insert(path, folder);
    run.ownFiles.destinations.insert({folder->device(), folder->inode()});
    return folder;
}

// The task of a folder handed over: the destination as the window holds it now (archive set to the archive's place
// in it), and what the run's archives leave out so far.
FolderTask taskFor(RunState& run, const Found& found, kit::FolderItem* archive)
{
    FolderTask task;
    task.folderPath = found.folder.path();
    task.folderName = kit::encodeFileName(found.folder.name());
    task.level = run.options.level;
    const kit::FolderItem destination = run.link.destinationFolder ? run.link.destinationFolder() : kit::FolderItem();
    *archive = destination.isValid() ? destination.child(found.name + QStringLiteral(".zip")) : kit::FolderItem();
    if (!destination.isValid())
        task.problem = QStringLiteral("no destination folder is chosen");
    else
        task.destination = heldDestination(run, destination.path(), &task.problem);
    task.ownFiles = std::make_shared<const RunsOwnFiles>(run.ownFiles);
    return task;
}

// The destination folder's path as the window holds it now; "" when there is none.
QString destinationPath(const RunState& run)
{
    const kit::FolderItem destination = run.link.destinationFolder ? run.link.destinationFolder() : kit::FolderItem();
    return destination.isValid() ? destination.path() : QString();
}

// The folder's log line, once its turn has come and it is measured.
void logFolder(RunState& run, const Found& found, const archivertool::FolderSize& size)
{
    ++p;
    srcTotal = size.bytes;
    srcProg = 0;
    log(run.link, folderLogLine(found.folder.posixPath(), size.items, size.bytes));
}

// What became of a folder whose archive was made (or not): the archive put in place, in the destination folder it
// was made in, and the folder labelled.
void finishFolder(RunState& run, const Found& found, FolderResult result,
                  const std::shared_ptr<const archivertool::DestinationFolder>& destination)
{
    for (const QString& path : result.leftOut)
        note(run, QStringLiteral("Left out: %1 is not a file, folder or link.").arg(path));
    const QByteArray archiveName = kit::encodeFileName(found.name + QStringLiteral(".zip"));
    Earlier replacing = Earlier::None;
    if (result.outcome == Outcome::Done && !destination->atItsPath()) {
        destinationReplaced(run, destination->path());
        result.outcome = Outcome::Stopped;
    } else if (result.outcome == Outcome::Done) {
        // What stands at the archive's name is the earlier archive that this one replaces.
        replacing = heldAt(*destination, archiveName);
        if (!result.zip->commit(archiveName)) {
            result.outcome = Outcome::Failed;
            result.problem = result.zip->errorString();
        } else if (!destination->atItsPath()) {
            // Replaced between the look and the rename: the archive went into the folder opened, and the run stops.
            destinationReplaced(run, destination->path());
        }
    }
    result.zip.reset();
    const QString kept =
        dest.isValid() && dest.exists() && result.outcome != Outcome::Done
            ? QStringLiteral(" The archive already there is unchanged.")
            : QString();
    if (result.outcome == Outcome::Stopped) {
        note(run, QStringLiteral("Stopped: no archive was written for this folder.") + kept);
        return;
    }
    if (result.outcome == Outcome::Failed) {
        error(run, QStringLiteral("Not archived: %1.").arg(result.problem) + kept);
        return;
    }
    ++run.result.archived;
    if (replacing != Earlier::None) {
        ++run.result.replaced;
        note(run,
             replacedNote(destination->path() + QLatin1Char('/') + found.name + QStringLiteral(".zip"), replacing));
    }
    if (run.label < 0)
        return;
    kit::FolderItem labelled = found.folder;
    if (!labelled.setFinderLabel(run.label)) {
        error(run, QStringLiteral("The Finder label could not be set (%1).").arg(labelled.lastErrorMessage()));
        return;
    }
    if (run.link.rowLabelled)
        run.link.rowLabelled(found.row, run.label);
}

// A row whose archive would bear the name of one this run made already for another folder.
void refuseSameName(RunState& run, const Found& found)
{
    error(run, QStringLiteral("Not archived: %1 (the row \"%2\"): its archive would be %2.zip, the name of this run's "
                              "archive of %3; two archives cannot have one name.")
                   .arg(found.folder.posixPath(), found.name, found.sameArchiveAs));
}

// The main thread's contact with a job it runs itself: the window shows the job as it goes.
class WindowContact : public JobContact
{
public:
    explicit WindowContact(RunState& run) : m_run(run) {}
    bool beforeChunk() override { return m_run.alive.beforeChunk(); }
    void afterChunk() override { kit::YieldToNextThread(); }
    bool afterItem() override { return m_run.alive.afterItem(); }
    void fileShown(const QString& path) override
    {
        curFilePath = path;
        if (m_run.link.showFile)
            m_run.link.showFile(path);
    }
    void progressed(quint64 doneFiles, quint64 withChunk) override
    {
        srcProg = doneFiles;
        const BarValues bars = barValues(p, withChunk, srcTotal);
        if (m_run.link.setFolderValue)
            m_run.link.setFolderValue(bars.folder);
        if (m_run.link.setOverallValue)
            m_run.link.setOverallValue(bars.overall);
    }

private:
    RunState& m_run;
};

// One folder after another, on the main thread.
void archiveInTurn(RunState& run, const QList<Found>& folders)
{
    for (const Found& found : folders) {
        if (wantsAbort)
            return;
        if (!found.sameArchiveAs.isEmpty()) {
            refuseSameName(run, found);
            continue;
        }
        const FolderTask task = taskFor(run, found, &dest);
        if (wantsAbort)
            return;
        FolderResult result;
        result.size = archivertool::measureFolder(found.folder.path());
        logFolder(run, found, result.size);
        WindowContact contact(run);
        makeArchive(task, contact, &result);
        finishFolder(run, found, std::move(result), task.destination);
    }
}

// Several folders at once on the pool; the main thread takes them up in order: the log line of the first folder not
// done once it is measured, its bars and file as it goes, and, once it is done, its archive put in place and its
// label. Stop stops every job; the folder the log has reached ends as on the main thread, the later ones leave
// nothing.
void archiveOnPool(RunState& run, const QList<Found>& folders, int threads)
{
    FolderPool pool(threads);
    QList<int> jobs(folders.size(), -1);
    QList<kit::FolderItem> archives(folders.size());
    QList<std::shared_ptr<const archivertool::DestinationFolder>> held(folders.size());
    QStringList destinations(folders.size());
    qsizetype next = 0;
    for (qsizetype head = 0; head < folders.size(); ++head) {
        const Found& found = folders[head];
        if (wantsAbort)
            return;
        if (!found.sameArchiveAs.isEmpty()) {
            refuseSameName(run, found);
            continue;
        }
        const auto handOver = [&](qsizetype k) {
            destinations[k] = destinationPath(run);
            FolderTask task = taskFor(run, folders[k], &archives[k]);
            held[k] = task.destination;
            jobs[k] = pool.add(std::move(task));
        };
        for (; next < folders.size() && next - head < threads * kAheadPerThread && !wantsAbort; ++next) {
            if (folders[next].sameArchiveAs.isEmpty())
                handOver(next);
        }
        // The destination is the window's when the folder's turn comes: a folder handed over before it was changed
        // is made again for the new one.
        if (destinationPath(run) != destinations[head])
            handOver(head);
        FolderPool::Seen seen = pool.seen(jobs[head]);
        while (!seen.measured) {
            if (run.alive.beforeChunk())
                return;
            pool.waitForNews(10);
            seen = pool.seen(jobs[head]);
        }
        dest = archives[head];
        logFolder(run, found, seen.size);
        QString shown;
        quint64 shownAt = 0;
        const auto show = [&](const QString& file) {
            shown = file;
            curFilePath = file;
            if (run.link.showFile)
                run.link.showFile(file);
        };
        for (;;) {
            // The bars move with the file whose chunk they count; a file without chunks is shown in between.
            if (seen.withChunk != shownAt) {
                shownAt = seen.withChunk;
                if (seen.chunkFile != shown)
                    show(seen.chunkFile);
                srcProg = seen.done;
                const BarValues bars = barValues(p, seen.withChunk, srcTotal);
                if (run.link.setFolderValue)
                    run.link.setFolderValue(bars.folder);
                if (run.link.setOverallValue)
                    run.link.setOverallValue(bars.overall);
            } else if (seen.file != shown) {
                show(seen.file);
            }
            // Events are processed at least once for every folder, however soon its archive was done.
            if (run.alive.beforeChunk())
                pool.stop();
            if (seen.finished)
                break;
            pool.waitForNews(10);
            seen = pool.seen(jobs[head]);
        }
        finishFolder(run, found, pool.take(jobs[head]), held[head]);
        run.alive.afterItem();
    }
}

// The checked rows' folders in the order the source folder lists them. A source item answers one checked row at
// most, the first of its name not yet answered (a row that names its item in the source folder takes only that
// item), so that two rows of one name stand for two folders; the second of two folders whose archives would bear
// one name is marked so. A checked name that no folder answers is reported.
QList<Found> foldersOf(RunState& run, const QStringList& names, const QList<int>& rows, QStringList* missing)
{
    QList<Found> folders;
    const kit::FolderItem source = run.link.sourceFolder ? run.link.sourceFolder() : kit::FolderItem();
    if (names.isEmpty())
        return folders;
    if (!source.isValid() || !source.isFolder()) {
        error(run, QStringLiteral("Not archived: the users' parent folder %1 is not available.").arg(source.path()));
        return folders;
    }
    // The checked names that a folder's name can answer, by the name ignoring case, in list order.
    QHash<QString, QList<int>> byName;
    for (int k = 0; k < names.size(); ++k)
        byName[names[k].toCaseFolded()].append(k);
    QList<bool> found(names.size(), false);
    QHash<QString, QString> archived; // archive name: the folder archived under it
    for (const kit::FolderItem& item : source.children()) {
        if (wantsAbort)
            return {};
        const kit::FolderItem folder = item.isSymlink() ? item.resolved() : item;
        if (folder.isValid() && folder.isFolder()) {
            for (int k : byName.value(folder.name().toCaseFolded())) {
                const QString& entry = run.options.rows[rows[k]].entry;
                if (found[k] || (!entry.isEmpty() && entry != item.name()) || !isFolderOf(folder, source, names[k]))
                    continue;
                found[k] = true;
                Found answer{folder, names[k], rows[k], archived.value(names[k])};
                if (answer.sameArchiveAs.isEmpty()) {
                    archived.insert(names[k], folder.posixPath());
                    run.ownFiles.archiveNames.insert(kit::encodeFileName(names[k] + QStringLiteral(".zip")));
                }
                folders.append(answer);
                break;
            }
        }
        kit::YieldToNextThread();
    }
    for (int k = 0; k < names.size(); ++k) {
        if (!found[k])
            missing->append(QStringLiteral("Not archived: %1 has no folder named \"%2\".").arg(source.path(), names[k]));
    }
    return folders;
}

// Archives every checked row's folder, on the pool when the run has threads for one; what no folder answers is
// reported at the end.
void archiveChecked(RunState& run, const QStringList& names, const QList<int>& rows)
{
    QStringList missing;
    const QList<Found> folders = foldersOf(run, names, rows, &missing);
    if (run.options.threads > 1)
        archiveOnPool(run, folders, run.options.threads);
    else
        archiveInTurn(run, folders);
    if (wantsAbort)
        return;
    for (const QString& line : missing)
        error(run, line);
}

} // namespace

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
        if (const kit::FolderItem destination = link.destinationFolder ? link.destinationFolder() : kit::FolderItem();
            destination.isValid()) {
            QString problem;
            heldDestination(run, destination.path(), &problem);
        }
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
    log(link, endOfLog(run.result));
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
