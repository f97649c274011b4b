#pragma once

#include "kit/FileName.h"
#include "rootwalk/Steps.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Every change the Mover makes to the file system, and every question it asks of it, goes through one FileSystem,
// so that a test can make any single step fail (a write that stops half-way, a full device, a refused file) or
// watch the steps go by (a Stop between two files, a process killed at step n). Paths are the bytes the system
// knows, so that a name that is not valid UTF-8 is moved and copied like any other.
//
// Links are never followed: stat() describes the entry itself, list() refuses a link, and removeTree() unlinks
// the links it meets without entering them. The system's own file system never resolves a path either: a step named
// by its path acts on a descriptor of the folder that holds its entry, walked to one folder at a time (see
// SafeTree), and a folder it had opened that is no longer the one at its place fails the step with kSwapped. The
// recursions of a copy, a comparison and a count hold the folders they are in (rootwalk::FolderChain) and take
// their steps in them (the ...In steps), so that an entry costs the same at any depth; what they make is opened at
// once and checked to be what was made, and its owner, mode and times go on that descriptor.
namespace movertool {

class SafeTree;

using Path = QByteArray;

// A yield point of the cooperative threads, where the run's worker takes a step; none on a thread of the pool that
// copies several pairs at once (PairPool), which never switches the main thread's cooperative threads.
void yieldPoint();

// Path of the entry name inside the folder.
inline Path childPath(const Path& folder, const QByteArray& name)
{
    Path p = folder;
    if (!p.endsWith('/'))
        p += '/';
    return p + name;
}
inline Path childPath(const Path& folder, const QString& name)
{
    return childPath(folder, kit::encodeFileName(name));
}
// The last component of a path; the parent folder's path ("/" for an entry of the root).
QByteArray baseName(const Path& path);
Path parentPath(const Path& path);
// A path as text (a report line); bytes that are not UTF-8 show escaped ("\xE9").
QString pathText(const Path& path);

// One entry as lstat() describes it.
struct Entry
{
    enum Kind { None, File, Folder, Link, Other };
    // What an Other entry is.
    enum Special { NotSpecial, Fifo, Socket, Device };
    Kind kind = None;
    Special special = NotSpecial;
    int error = 0; // why there is no entry (errno), for None
    std::int64_t size = 0;
    std::uint32_t mode = 0; // permission bits
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::int64_t atimeSec = 0, atimeNsec = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0;
    std::int64_t ctimeSec = 0, ctimeNsec = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t allocated = 0; // bytes the entry takes on its device

    bool exists() const { return kind != None; }
    // A file with fewer bytes on its device than it holds: it has holes.
    bool sparse() const { return allocated < size; }
    // The entry as a stat() picture: its kind and permission bits, owner, size, times, device and inode.
    struct stat asStat() const;
};

Entry entryOf(const struct stat& st);

class FileSystem
{
public:
    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The system's own file system.
    static FileSystem& real();

    virtual Entry stat(const Path& path);
    // The names of a folder's entries in byte order, "." and ".." left out. A folder that cannot be read, or a link
    // to one, gives an empty list and its errno in *error (0 after success).
    virtual QList<QByteArray> list(const Path& folder, int* error);
    // Each of these returns 0 or the errno of the failure.
    virtual int makeFolder(const Path& path, std::uint32_t mode);
    // A new descriptor of the folder at path, for a recursion to start in (the caller closes it).
    virtual int openFolder(const Path& path, int* fd);

    // ---- Steps in a folder the run holds open, dir: path is the entry's path, which the report and the test seam
    // name it by, and its last component the entry's name in dir; the path itself is never handed to the system.
    virtual Entry statIn(int dir, const Path& path);
    // Opens the folder, never through a link: ELOOP for a link, ENOTDIR for what is no folder, ENOENT for nothing.
    virtual int openFolderIn(int dir, const Path& path, int* fd);
    // Opens the folder at path, the levels of relative below dir, in one step that follows no link on the way (see
    // rootwalk::openFolderBelow); any failure leaves the level-by-level steps to say what stands where.
    virtual int openFolderBelow(int dir, const QByteArray& relative, const Path& path, int* fd);
    // The calling process may create and remove entries in the open folder.
    virtual bool writableIn(int folder, const Path& path);
    // What the open folder (or other entry) at fd is; path names it.
    virtual Entry statOpen(int fd, const Path& path);
    // The names of the open folder in byte order, as list() gives them; path is the folder's own.
    virtual QList<QByteArray> listIn(int folder, const Path& path, int* error);
    // The same, with the kind of each entry in *kinds as the listing itself gives it: File, Folder, Link or Other,
    // and None where the file system does not say (the entry is then to be looked at), so that no entry is looked at
    // only for its kind.
    virtual QList<QByteArray> listKindsIn(int folder, const Path& path, int* error, QList<Entry::Kind>* kinds);
    // Makes the folder (the FIFO) and opens it without following, checked to be the one made (see
    // rootwalk::makeFolder): its descriptor in *fd, for the caller to close, and what it is in *made; kSwapped
    // when something else stood there by the time it was opened.
    virtual int makeFolderIn(int dir, const Path& path, std::uint32_t mode, int* fd, Entry* made);
    virtual int makeFifoIn(int dir, const Path& path, std::uint32_t mode, int* fd, Entry* made);
    // Opens a file for reading, never through a link.
    virtual int openSourceIn(int dir, const Path& path, int* fd);
    // Creates a new file (never an existing one) open for writing, readable by its owner only until it is done;
    // what was made in *made.
    virtual int createTargetIn(int dir, const Path& path, int* fd, Entry* made);
    virtual int readLinkIn(int dir, const Path& path, QByteArray* target);
    // Makes the link and opens it as the link itself, checked to be the one made (see rootwalk::makeLink): its
    // descriptor in *fd, for the caller to close, and what it is in *made; kSwapped as makeFolderIn.
    virtual int makeLinkIn(int dir, const QByteArray& target, const Path& path, int* fd, Entry* made);
    // As rename(), between two open folders.
    virtual int renameIn(int fromDir, const Path& from, int toDir, const Path& to);
    // As removeTree().
    virtual int removeIn(int dir, const Path& path);
    // As compareFiles().
    virtual int compareFilesIn(int dirA, const Path& a, int dirB, const Path& b, bool* same);
    // The entry still stands under its name as made is (the same device, inode and kind).
    virtual bool stillIn(int dir, const Path& path, const Entry& made);
    // Permission bits, owner (when the process may) and times of like, on the entry open at fd: a folder whose
    // contents are complete, a named pipe or a link (owner and times alone), that the run made; path names it.
    virtual int setAttributes(int fd, const Path& path, const Entry& like);
    // The extended attributes a copy keeps (see rootwalk::copyExtendedAttributes), from the open entry in to out.
    virtual int copyExtendedAttributes(int in, int out);

    // Copies up to max bytes from in to out at their positions: the count copied, 0 at the end of in, or minus
    // the errno of the failure. A hole of in (where its file system tells them, SEEK_DATA/SEEK_HOLE) becomes a
    // hole of out, counted as copied, so that a sparse file stays sparse.
    // Without holes, in is known to have none (as many bytes on its device as it holds), and none are looked for.
    virtual std::int64_t copyData(int in, int out, std::int64_t max, bool holes);
    // Gives a written file the permission bits, owner (when the process may) and times of like, and closes it;
    // the close's errno counts, so that a write the device refuses late is seen.
    virtual int finishTarget(int fd, const Entry& like);
    virtual void closeSource(int fd);
    virtual int readLink(const Path& path, QByteArray* target);
    // Renames an entry; an existing entry at to is never replaced (EEXIST). EXDEV when the two lie on different
    // devices.
    virtual int rename(const Path& from, const Path& to);
    // Swaps two existing entries in one step; EINVAL where the file system cannot.
    virtual int exchange(const Path& a, const Path& b);
    // Removes the entry and, for a folder, everything inside it, going on after a failure; the first errno.
    virtual int removeTree(const Path& path);
    // Writes what the device holds in memory to the device that holds path.
    virtual int sync(const Path& path);
    // Writes a folder's own list of entries to its device, so that a rename in it outlasts a power cut.
    virtual int syncFolder(const Path& folder);
    // Reads two files through and says in *same whether they hold the same bytes; 0 or the errno of a failure.
    virtual int compareFiles(const Path& a, const Path& b, bool* same);
    // The process of this id is alive (a zombie counts as alive).
    virtual bool processRunning(std::int64_t pid);
    // Moves the entry to the user's trash.
    virtual int trash(const Path& path);

    // What gives a descriptor back while a recursion works (its chains' spare()), for the steps in a folder held
    // open that open what they make or read: they try again while one is given back. None outside a recursion.
    void setSpare(rootwalk::Spare spare) { m_spare = std::move(spare); }

    // Forgets the folders opened so far, so that a new run or pair checks the folders it opens from now on.
    void forgetFolders();
    // Forgets the folders opened so far but the roots and the folders above them: a new pair of one run checks the
    // folders it opens below the roots from now on, and reaches them from the roots, which are opened and checked
    // the first time and held from then on, so that a step below a root costs the same however deep it lies.
    void forgetFoldersBelow(const QList<Path>& roots);
    // The root held (see forgetFoldersBelow) that folder lies in, or is, in *root, and the device and inode of that
    // root and of every folder above it, as they were when the root was opened; false when folder lies in none.
    bool heldRoot(const Path& folder, Path* root, std::vector<std::pair<std::uint64_t, std::uint64_t>>* above) const;
    // The folders, and the entries the run made, found swapped for a link or another entry since forgetFolders(),
    // in the order found.
    QList<Path> swappedFolders() const;
    // Notes the entry at path as found swapped; kSwapped.
    int noteSwapped(const Path& path);

private:
    SafeTree& tree();
    std::unique_ptr<SafeTree> m_tree;
    rootwalk::Spare m_spare;
};

} // namespace movertool
