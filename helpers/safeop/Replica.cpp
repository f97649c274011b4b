// The copy of root's own staged tree, descriptor to descriptor (see Replica.h), by the steps every root tool shares.
#include "Replica.h"

#include "Output.h"

#include "rootwalk/Chain.h"
#include "rootwalk/Steps.h"

#include <cerrno>
#include <map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safeop {

namespace {

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// A link, FIFO, socket or device takes owner, group and times by its name in the folder dir, which only root can
// enter (a link cannot be opened to be changed, and a mode given through it would reach what it points to); the
// others their mode as well.
bool giveAttributesByName(int dir, const char* name, const struct stat& st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return fchownat(dir, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISLNK(st.st_mode) || fchmodat(dir, name, st.st_mode & 07777, 0) == 0) &&
           utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW) == 0;
}

// What of a folder of the original is still to copy: its names, and the folder as it was when looked at.
struct Pending
{
    std::vector<std::string> names;
    std::size_t next = 0;
    struct stat st = {};
    std::string path; // below the top, each name followed by "/"
};

class Replica
{
public:
    Replica(int from, int to, const std::string& shown, rootwalk::InheritedLists lists)
        : m_from(from), m_to(to), m_top(to), m_shown(shown), m_lists(lists)
    {
        // Either side entering a folder with no descriptor of its own left to give back takes one of the other's.
        m_from.shareWith(&m_to);
        m_to.shareWith(&m_from);
    }

    bool run();

private:
    bool fail(const std::string& path, int error)
    {
        safeop::fail(m_shown + path, "cannot copy", error);
        return false;
    }
    // openat in one of the two folders the copy is in, giving a descriptor of either chain back when the process
    // holds too many.
    int openSparing(int dir, const char* name, int flags, mode_t mode = 0)
    {
        int fd;
        while ((fd = openat(dir, name, flags | O_CLOEXEC, mode)) < 0 && outOfDescriptors(errno) &&
               (m_from.spare() || m_to.spare())) {
        }
        return fd;
    }
    bool enter(const std::string& name, const struct stat& st);
    bool leave();
    bool copyFile(const std::string& name, const struct stat& st, const std::string& path);
    bool copyEntry(const std::string& name, const struct stat& st);

    rootwalk::FolderChain m_from;
    rootwalk::FolderChain m_to;
    int m_top;
    std::string m_shown;
    rootwalk::InheritedLists m_lists;
    std::vector<Pending> m_pending;
    // The first copy of each file that has several names in the original, by its path below the top.
    std::map<std::pair<dev_t, ino_t>, std::string> m_linked;
};

bool Replica::enter(const std::string& name, const struct stat& st)
{
    const std::string path = m_pending.back().path + name;
    struct stat made;
    int folder = rootwalk::makeFolder(m_to.fd(), name.c_str(), 0700, &made);
    // Made, but no descriptor was left to open it with: one given back, it is opened as the folder made.
    while (folder < 0 && outOfDescriptors(errno) && (m_from.spare() || m_to.spare())) {
        folder = rootwalk::openFolder(m_to.fd(), name.c_str());
        if (folder >= 0 && (fstat(folder, &made) != 0 || made.st_uid != geteuid())) {
            close(folder);
            folder = -1;
            errno = ESTALE;
        }
    }
    if (folder < 0)
        return fail(path, errno);
    m_to.adopt(folder, name, made);
    Pending pending;
    pending.st = st;
    pending.path = path + "/";
    if (!m_from.enter(name, &st) || !rootwalk::listNames(m_from.fd(), &pending.names)) {
        const int error = errno;
        if (m_from.depth() == m_to.depth())
            m_from.leave();
        m_to.leave();
        return fail(path, error);
    }
    m_pending.push_back(std::move(pending));
    return true;
}

// A folder takes its attributes once everything in it is made: its times last of all.
bool Replica::leave()
{
    const Pending& done = m_pending.back();
    const std::string path = done.path.substr(0, done.path.size() - 1);
    int error = rootwalk::copyExtendedAttributes(m_from.fd(), m_to.fd(), m_lists);
    if (error == 0)
        error = rootwalk::setAttributes(m_to.fd(), rootwalk::Attributes::of(done.st));
    m_pending.pop_back();
    const bool fromBack = m_from.leave();
    const bool back = m_to.leave() && fromBack;
    if (error != 0 || !back)
        return fail(path, error != 0 ? error : errno);
    return true;
}

bool Replica::copyFile(const std::string& name, const struct stat& st, const std::string& path)
{
    const rootwalk::Fd in(openSparing(m_from.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW));
    struct stat now;
    if (!in.valid() || fstat(in.get(), &now) != 0 || !rootwalk::sameFile(now, st))
        return fail(path, in.valid() ? ESTALE : errno);
    struct stat made;
    rootwalk::Fd out(rootwalk::createFile(m_to.fd(), name.c_str(), 0600, &made));
    while (!out.valid() && outOfDescriptors(errno) && (m_from.spare() || m_to.spare()))
        out.reset(rootwalk::createFile(m_to.fd(), name.c_str(), 0600, &made));
    if (!out.valid())
        return fail(path, errno);
    for (;;) {
        const std::int64_t copied = rootwalk::copyData(in.get(), out.get(), std::int64_t(1) << 30);
        if (copied < 0)
            return fail(path, int(-copied));
        if (copied == 0)
            break;
    }
    int error = rootwalk::copyExtendedAttributes(in.get(), out.get(), m_lists);
    if (error == 0)
        error = rootwalk::setAttributes(out.get(), rootwalk::Attributes::of(st));
    if (error == 0 && close(out.release()) != 0)
        error = errno;
    return error == 0 || fail(path, error);
}

bool Replica::copyEntry(const std::string& name, const struct stat& st)
{
    const std::string path = m_pending.back().path + name;
    const char* at = name.c_str();
    const int dir = m_to.fd();
    const bool linkable = st.st_nlink > 1;
    if (linkable) {
        // Another name of a file copied already: a link to that copy, as in the original.
        const auto first = m_linked.find({st.st_dev, st.st_ino});
        if (first != m_linked.end() && linkat(m_top, first->second.c_str(), dir, at, 0) == 0)
            return true;
    }
    if (S_ISREG(st.st_mode)) {
        if (!copyFile(name, st, path))
            return false;
    } else if (S_ISLNK(st.st_mode)) {
        std::string target(std::size_t(st.st_size) + 1, '\0');
        const ssize_t got = readlinkat(m_from.fd(), at, target.data(), target.size());
        if (got < 0 || std::size_t(got) >= target.size())
            return fail(path, got < 0 ? errno : ESTALE);
        target.resize(std::size_t(got));
        if (symlinkat(target.c_str(), dir, at) != 0 || !giveAttributesByName(dir, at, st))
            return fail(path, errno);
    } else if (mknodat(dir, at, (st.st_mode & S_IFMT) | 0600, st.st_rdev) != 0 || !giveAttributesByName(dir, at, st)) {
        return fail(path, errno);
    }
    if (linkable)
        m_linked.emplace(std::make_pair(st.st_dev, st.st_ino), path);
    return true;
}

bool Replica::run()
{
    m_pending.resize(1);
    if (!m_from.valid() || !m_to.valid() || !rootwalk::listNames(m_from.fd(), &m_pending[0].names))
        return fail(std::string(), errno);
    for (;;) {
        Pending& here = m_pending.back();
        if (here.next == here.names.size()) {
            if (m_pending.size() == 1)
                return true;
            if (!leave())
                return false;
            continue;
        }
        const std::string name = here.names[here.next++];
        struct stat st;
        if (fstatat(m_from.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(here.path + name, errno);
        if (!(S_ISDIR(st.st_mode) ? enter(name, st) : copyEntry(name, st)))
            return false;
    }
}

} // namespace

bool replicate(int from, int to, const std::string& shown, rootwalk::InheritedLists lists)
{
    Replica replica(from, to, shown, lists);
    return replica.run();
}

} // namespace safeop
