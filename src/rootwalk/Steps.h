#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The single steps by which root works in folders a user can change: every step acts on a descriptor root holds, or
// on a name relative to a folder it holds, and never on a path the system resolves again. A folder is entered with
// openat(O_NOFOLLOW | O_DIRECTORY) and checked by device and inode to be the one looked at, so that no link a user
// plants, and no folder he swaps in, is ever entered; what root makes is opened at once, without following, and
// checked to be what it made (root's own, fresh), and owner, mode, times and extended attributes go on that
// descriptor, never on a name looked up again, so that no hard link a user swaps in takes them. Plain C++ without Qt:
// the static helper, the Mover and the Archiver share it.
namespace rootwalk {

// A descriptor that is closed when its holder ends.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The same file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);

// A name that names one entry of the folder it is looked up in: not empty, not "." or "..", and without a "/". Every
// step below that takes a name refuses any other with EINVAL, before it does anything, whatever its caller checked:
// such a name leads to the folder itself, the one above it or a folder below, never to an entry of its own.
bool entryName(const char* name);

// The folder name in at, opened without following a link; -1 (ELOOP or ENOTDIR for a link) otherwise.
int openFolder(int at, const char* name);
// The folder that the relative path (names joined by "/", no "." or "..") names below at, opened in one step that
// follows no link at any level and never leaves at's tree (openat2 with RESOLVE_NO_SYMLINKS and RESOLVE_BENEATH);
// -1 otherwise (ELOOP for a link on the way, ENOSYS where the system has no such step), the level-by-level steps
// then saying what stands where.
int openFolderBelow(int at, const char* relative);
// The folder name in at when it is a real folder and still the one seen describes; -1 otherwise, ESTALE when
// another folder stands there now.
int openChecked(int at, const char* name, const struct stat& seen);
// The entry name in at as an O_PATH descriptor (a link as the link itself), when it is still the one seen
// describes; -1 otherwise, ESTALE when another entry (a hard link among them) stands there now. What is done through
// it reaches that entry alone.
int openEntry(int at, const char* name, const struct stat& seen);
// The folder above the open folder child, opened through child's ".." and checked to be the folder expected
// describes; -1 otherwise, ESTALE when the child has been moved into another folder since.
int returnTo(int child, const struct stat& expected);
// The entry name in at is still the one st describes (a link counts as the link itself); false when it was renamed
// away, removed or swapped for another.
bool stillThere(int at, const char* name, const struct stat& st);

// The names in the open folder fd, without "." and "..", in the folder's own order; fd stays open, its position at
// the start. False, with errno set, when the folder cannot be read to its end (names then holds what was read).
// With types, the kind of each entry as the listing gives it (d_type: DT_DIR, DT_REG, DT_LNK, ..., DT_UNKNOWN where
// the file system does not say), so that a caller looks at an entry only where it needs more than its kind.
bool listNames(int fd, std::vector<std::string>* names, std::vector<unsigned char>* types = nullptr);

// Gives a descriptor back when the process holds as many as it may (a recursion's chain closes one of the folders
// it keeps open, FolderChain::spare); false when it has none to give. A step that makes an entry and opens it tries
// again while one is given back, so that a recursion far deeper than the open-file limit goes on.
using Spare = std::function<bool()>;

// Makes the folder name in at with mode (less the umask) and opens it without following: its descriptor, checked
// to be the folder made (a real folder, the process's own, empty), with its stat in *made; -1 with errno otherwise
// (EEXIST when the name was taken, ESTALE when something else stood there by the time it was opened; the entry
// then stays for the caller to name, it is not removed).
int makeFolder(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare = {});
// Makes the FIFO name in at with mode (less the umask) and opens it as an O_PATH descriptor, without following and
// without opening the pipe itself: checked to be the FIFO made (the process's own, with no other link), its stat in
// *made; -1 with errno otherwise, as makeFolder.
int makeFifo(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare = {});
// Creates the regular file name in at, which must not exist, open for writing, never through a link (mode less the
// umask); its stat in *made. -1 with errno otherwise.
int createFile(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare = {});
// Makes the symbolic link name in at to target and opens it as an O_PATH descriptor of the link itself: checked to
// be the link made (the process's own, with no other name, leading to target), its stat in *made; -1 with errno
// otherwise, as makeFolder.
int makeLink(int at, const char* name, const char* target, struct stat* made, const Spare& spare = {});

// What an entry is given once it is whole.
struct Attributes
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    mode_t mode = 0; // the permission bits and the set-ID and sticky bits
    struct timespec atime = {0, UTIME_OMIT};
    struct timespec mtime = {0, UTIME_OMIT};

    static Attributes of(const struct stat& st);
};

// Gives the entry open at fd (an ordinary or an O_PATH descriptor, never a link's) the owner and group of like
// where the process may, else the group alone where it may, else neither; then the mode (a change of owner clears
// the set-ID bits, so the mode comes after it); then the times. 0 or the errno of the mode or times that could not
// be set; an owner that could not be given is no failure (a user copies his own files as his).
int setAttributes(int fd, const Attributes& like);

// Gives the link open at fd (an O_PATH descriptor of the link itself, as makeLink gives) the owner and group of like,
// as setAttributes gives them, and its times; a link has no mode of its own. Nothing reaches what the link names.
// 0 or the errno of the times that could not be set.
int setLinkAttributes(int fd, const Attributes& like);

// What becomes of an access control list a copy inherited from the folder it was made in (a default list there gives
// whatever is made in it a user's access) where the source has no list of that kind.
enum class InheritedLists {
    Dropped, // it goes: the copy has the source's lists exactly, as cp leaves them where it keeps the mode (-a, -p)
    Kept,    // it stays, as cp leaves it where it neither keeps the mode nor is told not to
    AccessDropped, // the entry's own list goes and a folder's default stays, as cp --no-preserve=mode leaves them
};

// Copies the extended attributes that a copy keeps, as cp -a keeps them, from the open entry from to the open entry
// to (both ordinary descriptors of files or folders): the user namespace, which holds what users and programs set
// (a file's type and creator, the program's own label) and the access control lists, and deals with the lists to
// inherited as inherited says (by default none stays that the source has not, as cp -a leaves none). Call it before
// setAttributes: the mode set afterwards then stands as the source's, and a file is still the process's to write.
// 0, or the errno of the first attribute that could not be read, written or removed where the file systems keep
// attributes at all.
int copyExtendedAttributes(int from, int to, InheritedLists inherited = InheritedLists::Dropped);

// Copies up to max bytes from in to out at their positions: the count copied, 0 at the end of in, or minus the
// errno of the failure. With holes, a hole of in (where its file system tells them) becomes a hole of out, counted
// as copied, so that a sparse file stays sparse (a file with as many bytes on its device as it holds has none to
// look for). The kernel copies where it can (copy_file_range), else through a buffer.
std::int64_t copyData(int in, int out, std::int64_t max, bool holes = true);

// The seam of this library's tests: when set, each step calls it with the name of the moment it reaches between
// two of its system calls where another account could act, and the name of the entry it is at: "made" (an entry
// is made and not yet opened), "looked" (a walk looked at an entry and is about to act on it or enter it),
// "entering" (a folder is about to be opened below the one held), "returning" (a folder is about to be opened again
// through ".." of the folder below it, which is named). Unset outside tests.
using Seam = void (*)(const char* moment, const std::string& name);
void setSeam(Seam seam);
void atSeam(const char* moment, const std::string& name);

} // namespace rootwalk
