#pragma once

#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ZipWriter.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

// The folder walk of the archiving run: every entry of a user's folder into its archive, depth first in folder
// order, each folder (the user's own included) as an entry of its own before its contents. Files are read in chunks
// with the job's contact asked between them; links go in as links; sockets, pipes and devices are left out with a
// note. Nothing here touches the run's globals or the window: a job may run on a thread of its own.
namespace ZipModule {

// What a folder's archive in the making tells, and asks, of whoever runs it: on the main thread the window itself,
// on a thread of the run's pool the record of that one folder which the main thread reads.
class JobContact
{
public:
    virtual ~JobContact() = default;
    // Before a chunk is read, and before each chunk of the archive's test: true when the job is to stop.
    virtual bool beforeChunk() = 0;
    // After a chunk has been read.
    virtual void afterChunk() = 0;
    // After an item of a folder: true when the job is to stop.
    virtual bool afterItem() = 0;
    // The file being read.
    virtual void fileShown(const QString& path) = 0;
    // The bytes of the folder's files done (whole files) and of those and the chunk about to be read.
    virtual void progressed(quint64 doneFiles, quint64 withChunk) = 0;
};

// The main thread's contact with the event loop: events are processed before every chunk, and at least every few
// milliseconds while small items pass by; the cooperative threads get a turn after every item.
class KeepAlive
{
public:
    explicit KeepAlive(const RunLink& link) : m_link(link) { m_sinceEvents.start(); }
    // Before a chunk: processes pending events; true when Stop was pressed.
    bool beforeChunk();
    // After an item: yields; true when Stop was pressed.
    bool afterItem();

private:
    const RunLink& m_link;
    QElapsedTimer m_sinceEvents;
};

enum class Outcome { Done, Failed, Stopped };

// What a run leaves out of every archive it makes, wherever a destination lies inside a folder being archived:
// the run's archives (the ones it makes and the ones they replace) by their names in the destination folders, and
// its temporary archives. Fixed before the folder's job starts, so that a job on another thread reads it alone.
struct RunsOwnFiles
{
    std::set<std::pair<dev_t, ino_t>> destinations; // the destination folders of the run so far
    QSet<QByteArray> archiveNames;                  // the names of the run's archives
};

// One folder's archive in the making.
struct FolderJob
{
    FolderJob(archivertool::ZipWriter& writer, JobContact& jobContact) : zip(writer), contact(jobContact) {}

    archivertool::ZipWriter& zip;
    JobContact& contact;
    QString error;       // the failure that ended the job
    QStringList leftOut; // entries that are neither files, folders nor links
    quint64 done = 0;    // the bytes of the files done so far
    std::vector<char> buffer = std::vector<char>(100000);
    const RunsOwnFiles* ownFiles = nullptr;
};

// Adds the open folder dirFd, whose own name is folderName, as the folder entry prefix + folderName + "/", then
// everything below it under that name. path is the folder's path for the log and the file label.
Outcome ZipFolder(FolderJob& job, int dirFd, const QByteArray& folderName, const QByteArray& prefix,
                  const QString& path);

// Adds one entry of the folder dirFd (not a folder) as prefix + its name.
Outcome ZipFile(FolderJob& job, int dirFd, const archivertool::FolderEntry& entry, const QByteArray& prefix,
                const QString& path);

} // namespace ZipModule
