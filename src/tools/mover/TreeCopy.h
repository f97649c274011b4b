#pragma once

#include "rootwalk/Chain.h"
#include "tools/mover/FileSystem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Copying, comparing, counting and removing whole trees for the Mover, over a FileSystem. A file is never left
// half-written under its own name: data goes to a hidden staging file (".kavrelund-<process>-<n>.part") that
// takes the final name only once every byte is written and the file is closed, and that is removed when anything
// fails. A file whose size, times or inode changed while it was copied never takes its name. Links are copied as
// links and never followed, holes of a sparse file stay holes, and a named pipe is made anew. A socket belongs to
// the process that listens on it and means nothing elsewhere: it is left out, and named in Tally::leftOut. A device
// is not copied and counts as a failure. The recursions hold the folders they are in on both sides (see Held), so
// that every step is taken in an open folder and an entry costs the same at any depth; a folder, file, FIFO or link
// made is opened at once and checked to be what was made, and takes its owner, mode, times and extended attributes
// (a link its owner and times) on that descriptor. A made entry that no longer stands at its name when it is done (a
// user renamed it away and put a link, a hard link or anything else there), or a source folder that no longer does, is
// left alone and noted as swapped (FileSystem::noteSwapped), and the copy fails.
namespace movertool {

// One side of a recursion: the folders it holds, from the one that holds its top entry down to the one it is in
// (rootwalk::FolderChain), and the path of that folder, which the report and the test seam name it by.
struct Held
{
    rootwalk::FolderChain chain;
    Path path;

    Held(int fd, const Path& folder) : chain(fd), path(folder) {}
    int fd() const { return chain.fd(); }
    // Goes down into the folder name of the folder it is in, when it is still the folder seen describes; false
    // with errno otherwise, and the side stays where it was.
    bool enter(const QByteArray& name, const Entry& seen);
    // Goes down into the folder open at fd, made as name.
    void adopt(int fd, const QByteArray& name, const Entry& made);
    // Back to the folder above; false (errno) when it could not be found again.
    bool leave();
    // The folder it is in was made by this recursion, and is still root's alone.
    bool made() const { return !madeLevels.empty() && madeLevels.back(); }

    std::vector<bool> madeLevels; // for each folder entered below the first: made (adopted), or entered
};

// For as long as a recursion works, a step that finds no descriptor free has one of the folders its two sides keep
// open closed: the file system's steps (FileSystem::setSpare) and each side's chain, which can take one of the other
// side's when it has none of its own left to close.
struct Sparing
{
    FileSystem& fs;
    Held& one;
    Held& two;
    Sparing(FileSystem& files, Held& a, Held& b) : fs(files), one(a), two(b)
    {
        fs.setSpare([&a, &b] { return a.chain.spare() || b.chain.spare(); });
        a.chain.shareWith(&b.chain);
        b.chain.shareWith(&a.chain);
    }
    ~Sparing()
    {
        fs.setSpare({});
        one.chain.shareWith(nullptr);
        two.chain.shareWith(nullptr);
    }
    Sparing(const Sparing&) = delete;
    Sparing& operator=(const Sparing&) = delete;
};

// What went wrong in a walk: how many entries failed and the first reason.
struct Tally
{
    std::int64_t failures = 0;
    int firstError = 0;
    Path firstPath;
    bool stopped = false; // the stop request was seen between two entries
    QStringList notes;    // failures the report names one by one: a file that changed while it was copied
    QList<Path> leftOut;  // sockets that were left out of a copy (not failures)

    void fail(int error, const Path& path);
    // A failure that names its entry in the report line ("… changed while it was copied").
    void failNoted(const Path& path, const QString& note);
    // A source file that changed between the start and the end of its copy.
    void failChanged(const Path& path);
    // An entry the copy made, or a folder it worked in, that a user swapped for another (see noteSwapped).
    void failSwapped(const Path& path);
    bool clean() const { return failures == 0 && !stopped; }
    // The first named failure (and how many more), else "No space left on device" and the like, for a report line.
    QString reason() const;
};

class TreeCopy
{
public:
    // stopRequested is asked before each entry; once it answers true nothing more is started.
    TreeCopy(FileSystem& fs, std::function<bool()> stopRequested);

    // Copies the entry at src to dst, where nothing may exist yet. Files inside a copied folder are written
    // straight to their names (the caller gives the whole copy its final name at the end); a single file is
    // written aside. False at the first failure or stop: the caller removes what was made.
    bool copyNew(const Path& src, const Path& dst);
    // Copies src into dst, joining folders that exist: a folder is entered when dst holds a folder of that name,
    // created when it holds nothing; a file or link whose name is taken is left as it is (not a failure). It goes
    // on after a failure; every file it writes is written aside and put in place whole.
    void merge(const Path& src, const Path& dst);

    // Yields, then asks the stop request (once it has answered true it stays true).
    bool stopRequested();

    // The folder where merge() writes each file before it takes its name (on the same device as the tree); empty:
    // beside the file's own place.
    void setStaging(const Path& folder) { m_staging = folder; }
    // Keeps, in copied, what every source file was when its copy began, so that a later check sees a change.
    void recordSources(bool on) { m_record = on; }

    Tally tally;
    QHash<Path, Entry> copied;

private:
    // The entry name of the folder from is in, as the entry as of the folder to is in.
    bool copyNewIn(Held& from, Held& to, const QByteArray& name, const QByteArray& as);
    void mergeIn(Held& from, Held& to, const QByteArray& name);
    bool copyFile(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry, bool aside);
    // A link is made anew and takes the source link's owner and times through its own descriptor.
    bool copyLink(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry);
    // A named pipe is made, a socket is left out; anything else fails. False when nothing stands at the target.
    bool copySpecial(Held& from, Held& to, const QByteArray& name, const QByteArray& as, const Entry& entry);
    // Ends the making of the link or FIFO dst in to (a make that gave error, and on success the descriptor fd of what
    // it made): sets the source entry's attributes through fd and checks the entry still stands there. A failure is
    // counted; false when nothing stands at dst.
    bool finishMade(int error, int fd, Held& to, const Path& src, const Path& dst, const Entry& made,
                    const Entry& entry);
    // Counts a folder or FIFO that could not be made, or was swapped by the time it was opened.
    void failMaking(int error, const Path& path);
    // Goes down into the source folder name beside the target folder made (or entered) as as; false, with the
    // failure counted and neither side moved, when the source folder is no longer the one seen.
    bool enterSource(Held& from, Held& to, const QByteArray& name, const Entry& entry);
    // Ends a folder of the copy: gives the target the source folder's attributes when it was made (and all went
    // well), notes either folder found swapped, and leaves both. ok and-ed with how that went.
    bool leaveFolders(Held& from, Held& to, const Entry& entry, bool made, bool ok);
    // The two top folders of a recursion (the ones that hold src and dst), opened by the run's checked walk.
    bool openTops(const Path& src, const Path& dst, int* sfd, int* dfd);

    FileSystem& m_fs;
    std::function<bool()> m_stopRequested;
    Path m_staging;
    int m_stagingFd = -1; // the staging folder, open while merge() works
    bool m_record = false;
};

// A name for a file or folder being written beside its final place; unique within the process.
Path asideName(const Path& folder);
// A name asideName() gives (".kavrelund-<process>-<n>.part"); the process's id in *pid.
bool stagingName(const QByteArray& name, std::int64_t* pid = nullptr);

// The two pictures of one file differ in what a write or a replacement changes: size, times, inode.
bool changedSince(const Entry& before, const Entry& now);

// What sameTree() looks at beyond names, kinds, sizes and link targets.
struct TreeCheck
{
    // What each original file was when its copy began (TreeCopy::copied): a file that differs now has changed.
    const QHash<Path, Entry>* asCopied = nullptr;
    // The bytes of every file are compared.
    bool bytes = false;
};

// True when the tree at copy holds the same entries as the one at original: the same names and kinds, files of
// the same size, links with the same target, and what check asks for. A difference names the original's entry in
// *where.
bool sameTree(FileSystem& fs, const Path& original, const Path& copy, Path* where = nullptr,
              const TreeCheck& check = {});

// The visible files under a folder, at every level: every entry that is not a folder and whose name does not begin
// with "."; folders are entered whatever their names, except the staging items of a transfer. Links are counted like
// files and never entered, and a folder met twice (a bind mount of an ancestor) is walked once. 0 for anything but a
// folder. Yields after each entry. A folder of the tree that cannot be listed is not counted: its errno goes to *error
// and its path to *where (the first such folder), so that a count is never taken for whole when it is not.
std::int64_t countVisibleFiles(FileSystem& fs, const Path& folder, int* error = nullptr, Path* where = nullptr);

// Removes the entry; when something of it stays (a refusal), moves what stays to the trash. True when it is gone.
bool deleteAnything(FileSystem& fs, const Path& path);

} // namespace movertool
