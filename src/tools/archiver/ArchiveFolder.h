#pragma once

#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ZipWriter.h"

#include <QElapsedTimer>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

// The folder walk of the archiving run: every entry of a user's folder into its archive, depth first in folder
// order, each folder (the user's own included) as an entry of its own before its contents. Files are read in chunks
// with the window kept alive between them; links go in as links; sockets, pipes and devices are left out with a note.
namespace ZipModule {

// The run's contact with the event loop: events are processed before every chunk, and at least every few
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

// One folder's archive in the making.
struct FolderJob
{
    FolderJob(archivertool::ZipWriter& writer, const RunLink& runLink, KeepAlive& keepAlive)
        : zip(writer), link(runLink), alive(keepAlive)
    {
    }

    archivertool::ZipWriter& zip;
    const RunLink& link;
    KeepAlive& alive;
    QString error;       // the failure that ended the job
    QStringList leftOut; // entries that are neither files, folders nor links
    std::vector<char> buffer = std::vector<char>(100000);
    // The run's own files (its archive in the making, the archives it has put in place), by device and inode: a
    // destination inside a folder being archived must not put them into that folder's archive.
    const std::set<std::pair<dev_t, ino_t>>* ownFiles = nullptr;
};

// Adds the open folder dirFd, whose own name is folderName, as the folder entry prefix + folderName + "/", then
// everything below it under that name. path is the folder's path for the log and the file label.
Outcome ZipFolder(FolderJob& job, int dirFd, const QByteArray& folderName, const QByteArray& prefix,
                  const QString& path);

// Adds one entry of the folder dirFd (not a folder) as prefix + its name.
Outcome ZipFile(FolderJob& job, int dirFd, const archivertool::FolderEntry& entry, const QByteArray& prefix,
                const QString& path);

} // namespace ZipModule
