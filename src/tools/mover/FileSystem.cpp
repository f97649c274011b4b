/*
 * Carries out single file system steps on paths. A step has the shared SafeTree turn the parent
 * path, or the folder itself, into a descriptor, and then acts relative to that descriptor, so the
 * kernel does not walk the whole path again. The tree also remembers which device and inode a
 * folder path stood for: makeFolder records it, rename, exchange and removeTree drop it, and
 * removeTree compares against it before deleting. Failures come back as errno values or in an
 * error field, not as exceptions.
 */
#include "tools/mover/FileSystem.h"

#include "kit/FileName.h"
#include "kit/Shell.h"
#include "tools/mover/SafeTree.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movertool {

Entry entryOf(const struct stat& st)
{
    Entry e;
    if (S_ISREG(st.st_mode))
        e.kind = Entry::File;
    else if (S_ISDIR(st.st_mode))
        e.kind = Entry::Folder;
    else if (S_ISLNK(st.st_mode))
        e.kind = Entry::Link;
    else
        e.kind = Entry::Other;
    if (S_ISFIFO(st.st_mode))
        e.special = Entry::Fifo;
    else if (S_ISSOCK(st.st_mode))
        e.special = Entry::Socket;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        e.special = Entry::Device;
    e.size = st.st_size;
    // Keeps the permission, setuid, setgid and sticky bits; the type bits went into kind, so
    // 0100644 becomes 0644.
    e.mode = st.st_mode & 07777;
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    e.atimeSec = st.st_atim.tv_sec;
    e.atimeNsec = st.st_atim.tv_nsec;
    e.mtimeSec = st.st_mtim.tv_sec;
    e.mtimeNsec = st.st_mtim.tv_nsec;
    e.ctimeSec = st.st_ctim.tv_sec;
    e.ctimeNsec = st.st_ctim.tv_nsec;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A file with holes can have less allocated than its size.
    e.allocated = std::int64_t(st.st_blocks) * 512;
    return e;
}

// Goes back from an Entry to a struct stat; fields an Entry does not carry, such as the link
// count, stay zero.
struct stat Entry::asStat() const
{
    struct stat st = {};
    // Indexed by the numeric value of kind, so the table must follow the order of that enum.
    const mode_t kinds[] = {0, S_IFREG, S_IFDIR, S_IFLNK, 0};
    mode_t type = kinds[kind];
    // Device covers character and block devices alike, so both come back as S_IFCHR.
    if (kind == Other)
        type = special == Fifo ? S_IFIFO : special == Socket ? S_IFSOCK : S_IFCHR;
    st.st_mode = type | mode_t(mode);
    st.st_uid = uid;
    st.st_gid = gid;
    st.st_size = size;
    st.st_atim = {atimeSec, atimeNsec};
    st.st_mtim = {mtimeSec, mtimeNsec};
    st.st_ctim = {ctimeSec, ctimeNsec};
    st.st_dev = dev_t(device);
    st.st_ino = ino_t(inode);
    st.st_blocks = blkcnt_t(allocated / 512);
    return st;
}

QByteArray baseName(const Path& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return path.mid(slash + 1);
}

// "/a/b" gives "/a", while "/a" and "/" both give "/". A loop that climbs with this must therefore
// stop at "/" itself, as ancestry does.
Path parentPath(const Path& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? Path("/") : path.left(slash);
}

QString pathText(const Path& path)
{
    return kit::shownFileName(path);
}

FileSystem::FileSystem() : m_tree(std::make_unique<SafeTree>()) {}

// Defined where SafeTree is a complete type, which the unique_ptr needs to delete it.
FileSystem::~FileSystem() = default;

SafeTree& FileSystem::tree()
{
    return *m_tree;
}

void FileSystem::forgetFolders()
{
    m_tree->reset();
}

void FileSystem::forgetFoldersBelow(const QList<Path>& roots)
{
    m_tree->keepOnly(roots);
}

bool FileSystem::heldRoot(const Path& folder, Path* root,
                          std::vector<std::pair<std::uint64_t, std::uint64_t>>* above) const
{
    return m_tree->heldRoot(folder, root, above);
}

QList<Path> FileSystem::swappedFolders() const
{
    return m_tree->swapped();
}

// Built on the first call and shared by all callers, together with the folders its tree remembers.
FileSystem& FileSystem::real()
{
    static FileSystem fs;
    return fs;
}

Entry FileSystem::stat(const Path& path)
{
    struct stat st;
    Entry none;
    if (path == "/")
        return ::lstat("/", &st) == 0 ? entryOf(st) : none;
    // One question about one entry: the folder's descriptor is the tree's own, asked before any other step.
    QByteArray name;
    int error = 0;
    const int parent = tree().borrowParent(path, &name, &error);
    if (parent < 0) {
        none.error = error;
        return none;
    }
    // A link is described itself, not what it points to, so a link to a folder has kind Link.
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        none.error = errno;
        return none;
    }
    return entryOf(st);
}

// An empty list can mean an empty folder or a failure; only *error tells them apart, which
// removeCopied checks before it counts a folder as the same.
QList<QByteArray> FileSystem::list(const Path& folder, int* error)
{
    const HeldFolder dir(tree(), folder);
    if (dir.fd < 0) {
        *error = dir.error;
        return {};
    }
    return namesIn(dir.fd, error);
}

int FileSystem::makeFolder(const Path& path, std::uint32_t mode)
{
    const HeldParent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    // Anything already at that name, even a link, gives EEXIST and is not remembered as a folder
    // made here.
    if (::mkdirat(parent.fd, parent.name.constData(), mode_t(mode)) != 0)
        return errno;
    // The folder made here is the one later steps must find at its place.
    struct stat st;
    if (::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        tree().remember(path, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
    return 0;
}

int FileSystem::openFolder(const Path& path, int* fd)
{
    int error = 0;
    *fd = tree().openFolder(path, &error);
    return *fd < 0 ? error : 0;
}

void FileSystem::closeSource(int fd)
{
    ::close(fd);
}

int FileSystem::readLink(const Path& path, QByteArray* target)
{
    const HeldParent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    // readlinkat adds no terminating null, so the target is cut to the length it returns.
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(parent.fd, parent.name.constData(), link.data(), size_t(link.size()));
    if (n < 0)
        return errno;
    *target = link.left(n);
    return 0;
}

// Never replaces an item found at the new name: that gives EEXIST. EXDEV is passed on, and
// moveAdding and moveReplacing use it to turn to a copy.
int FileSystem::rename(const Path& from, const Path& to)
{
    const HeldParent a(tree(), from);
    const HeldParent b(tree(), to);
    if (a.fd < 0 || b.fd < 0)
        return a.fd < 0 ? a.error : b.error;
    int result = 0;
    if (::renameat2(a.fd, a.name.constData(), b.fd, b.name.constData(), RENAME_NOREPLACE) != 0) {
        result = errno;
        if (result == EINVAL || result == ENOSYS) {
            // A file system without the no-replace rename: look first.
            struct stat st;
            if (::fstatat(b.fd, b.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return EEXIST;
            result = ::renameat(a.fd, a.name.constData(), b.fd, b.name.constData()) == 0 ? 0 : errno;
        }
    }
    // Neither path stands for what it did before; a remembered identity would make a later
    // removeTree take the new item for a swapped one.
    if (result == 0) {
        tree().forget(from);
        tree().forget(to);
    }
    return result;
}

// Both items must exist; they trade names in one step, so neither name is vacant in between.
int FileSystem::exchange(const Path& a, const Path& b)
{
    const HeldParent pa(tree(), a);
    const HeldParent pb(tree(), b);
    if (pa.fd < 0 || pb.fd < 0)
        return pa.fd < 0 ? pa.error : pb.error;
    // Reported as EINVAL so that putInPlace, which tests for EINVAL and EOPNOTSUPP, falls back to
    // swapThroughAside.
    if (::renameat2(pa.fd, pa.name.constData(), pb.fd, pb.name.constData(), RENAME_EXCHANGE) != 0)
        return errno == ENOSYS ? EINVAL : errno;
    tree().forget(a);
    tree().forget(b);
    return 0;
}

int FileSystem::removeTree(const Path& path)
{
    const HeldParent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    // A folder the run opened that has been swapped for something else is not the run's to remove.
    struct stat st;
    // The check applies only to a remembered path where something still stands; a mismatch returns
    // before anything is deleted.
    std::uint64_t device = 0, inode = 0;
    if (tree().known(path, &device, &inode) &&
        ::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISDIR(st.st_mode) || std::uint64_t(st.st_dev) != device || std::uint64_t(st.st_ino) != inode))
        return tree().swappedFolder(path);
    const int error = removeEntryAt(parent.fd, parent.name);
    tree().forget(path);
    return error;
}

// Writes out the whole file system holding the folder, so file contents copied below it are
// included; moveAcross needs this before it removes the source.
int FileSystem::sync(const Path& path)
{
    const HeldFolder dir(tree(), path);
    if (dir.fd < 0)
        return dir.error;
    return ::syncfs(dir.fd) == 0 ? 0 : errno;
}

// Writes out the folder's own entries, not its files' contents: enough for removeSource to make
// its rename last before deleting.
int FileSystem::syncFolder(const Path& folder)
{
    const HeldFolder dir(tree(), folder);
    if (dir.fd < 0)
        return dir.error;
    return ::fsync(dir.fd) == 0 ? 0 : errno;
}

bool FileSystem::processRunning(std::int64_t pid)
{
    // Such a number names no process, so it counts as not running and ended() treats its staging
    // item as a leftover.
    if (pid <= 0 || pid > std::int64_t(INT_MAX))
        return false;
    return !kit::processEnded(pid);
}

} // namespace movertool
