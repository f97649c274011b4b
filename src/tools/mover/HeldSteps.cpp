#include "tools/mover/FileSystem.h"

#include "rootwalk/Steps.h"
#include "tools/mover/SafeTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The steps of the system's file system in a folder the run holds open: each acts on the entry's name in that
// folder's descriptor, never on its path, and what it makes is opened and checked at once (see rootwalk).
namespace movertool {

namespace {

rootwalk::Attributes attributesOf(const Entry& like)
{
    return rootwalk::Attributes::of(like.asStat());
}

// The entry's name in the folder that holds it: the last component of its path.
QByteArray nameIn(const Path& path)
{
    return baseName(path);
}

} // namespace

Entry FileSystem::statIn(int dir, const Path& path)
{
    struct stat st;
    if (::fstatat(dir, nameIn(path).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Entry none;
        none.error = errno;
        return none;
    }
    return entryOf(st);
}

int FileSystem::openFolderIn(int dir, const Path& path, int* fd)
{
    const QByteArray name = nameIn(path);
    *fd = rootwalk::openFolder(dir, name.constData());
    if (*fd >= 0)
        return 0;
    const int error = errno;
    // The system says ENOTDIR of a link as of a file: which of the two stands there is asked only now.
    struct stat st;
    if ((error == ENOTDIR || error == ELOOP) && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    return error;
}

int FileSystem::openFolderBelow(int dir, const QByteArray& relative, const Path&, int* fd)
{
    *fd = rootwalk::openFolderBelow(dir, relative.constData());
    return *fd < 0 ? errno : 0;
}

bool FileSystem::writableIn(int folder, const Path&)
{
    return ::faccessat(folder, ".", W_OK | X_OK, 0) == 0;
}

Entry FileSystem::statOpen(int fd, const Path&)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        Entry none;
        none.error = errno;
        return none;
    }
    return entryOf(st);
}

QList<QByteArray> FileSystem::listIn(int folder, const Path&, int* error)
{
    return namesIn(folder, error);
}

QList<QByteArray> FileSystem::listKindsIn(int folder, const Path&, int* error, QList<Entry::Kind>* kinds)
{
    std::vector<std::string> listed;
    std::vector<unsigned char> types;
    *error = rootwalk::listNames(folder, &listed, &types) ? 0 : errno;
    // In byte order, as listIn() gives them, each with its kind.
    std::vector<std::size_t> order(listed.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return listed[a] < listed[b]; });
    QList<QByteArray> names;
    names.reserve(qsizetype(order.size()));
    kinds->clear();
    kinds->reserve(qsizetype(order.size()));
    for (const std::size_t k : order) {
        names.append(QByteArray(listed[k].data(), qsizetype(listed[k].size())));
        const unsigned char type = types[k];
        kinds->append(type == DT_DIR       ? Entry::Folder
                      : type == DT_REG     ? Entry::File
                      : type == DT_LNK     ? Entry::Link
                      : type == DT_UNKNOWN ? Entry::None
                                           : Entry::Other);
    }
    return names;
}

int FileSystem::makeFolderIn(int dir, const Path& path, std::uint32_t mode, int* fd, Entry* made)
{
    struct stat st;
    *fd = rootwalk::makeFolder(dir, nameIn(path).constData(), mode_t(mode), &st, m_spare);
    if (*fd < 0)
        return errno == ESTALE ? noteSwapped(path) : errno;
    *made = entryOf(st);
    return 0;
}

int FileSystem::makeFifoIn(int dir, const Path& path, std::uint32_t mode, int* fd, Entry* made)
{
    struct stat st;
    *fd = rootwalk::makeFifo(dir, nameIn(path).constData(), mode_t(mode), &st, m_spare);
    if (*fd < 0)
        return errno == ESTALE ? noteSwapped(path) : errno;
    *made = entryOf(st);
    return 0;
}

int FileSystem::openSourceIn(int dir, const Path& path, int* fd)
{
    const QByteArray name = nameIn(path);
    while ((*fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           (errno == EMFILE || errno == ENFILE) && m_spare && m_spare()) {
    }
    return *fd < 0 ? errno : 0;
}

int FileSystem::createTargetIn(int dir, const Path& path, int* fd, Entry* made)
{
    struct stat st;
    *fd = rootwalk::createFile(dir, nameIn(path).constData(), 0600, &st, m_spare);
    if (*fd < 0)
        return errno;
    *made = entryOf(st);
    return 0;
}

int FileSystem::readLinkIn(int dir, const Path& path, QByteArray* target)
{
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dir, nameIn(path).constData(), link.data(), size_t(link.size()));
    if (n < 0)
        return errno;
    *target = link.left(n);
    return 0;
}

int FileSystem::makeLinkIn(int dir, const QByteArray& target, const Path& path, int* fd, Entry* made)
{
    struct stat st;
    *fd = rootwalk::makeLink(dir, nameIn(path).constData(), target.constData(), &st, m_spare);
    if (*fd < 0)
        return errno == ESTALE ? noteSwapped(path) : errno;
    *made = entryOf(st);
    return 0;
}

int FileSystem::renameIn(int fromDir, const Path& from, int toDir, const Path& to)
{
    const QByteArray a = nameIn(from);
    const QByteArray b = nameIn(to);
    if (::renameat2(fromDir, a.constData(), toDir, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: look first.
    struct stat st;
    if (::fstatat(toDir, b.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, a.constData(), toDir, b.constData()) == 0 ? 0 : errno;
}

int FileSystem::removeIn(int dir, const Path& path)
{
    return removeEntryAt(dir, nameIn(path));
}

bool FileSystem::stillIn(int dir, const Path& path, const Entry& made)
{
    return rootwalk::stillThere(dir, nameIn(path).constData(), made.asStat());
}

int FileSystem::setAttributes(int fd, const Path&, const Entry& like)
{
    return like.kind == Entry::Link ? rootwalk::setLinkAttributes(fd, attributesOf(like))
                                    : rootwalk::setAttributes(fd, attributesOf(like));
}

int FileSystem::copyExtendedAttributes(int in, int out)
{
    return rootwalk::copyExtendedAttributes(in, out);
}

int FileSystem::noteSwapped(const Path& path)
{
    return tree().swappedFolder(path);
}

int FileSystem::finishTarget(int fd, const Entry& like)
{
    // The owner is kept where the process may give files away (an administrator), the group where it belongs to
    // it; anyone else keeps the files it writes.
    rootwalk::setAttributes(fd, attributesOf(like));
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace movertool
