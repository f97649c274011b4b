// The held chain of a recursion's folders (see Chain.h).
#include "rootwalk/Chain.h"

#include "rootwalk/Steps.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace rootwalk {

namespace {

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// A fair share of the open-file limit for one chain: a copy holds two, and the program its own files besides, and
// a step the recursion takes in the folder it is in opens a file or two more. Where the limit is small, or the
// program holds most of it already (the lowest descriptor free tells about how many), that share is a quarter of
// what is still free, and at the least the folder the chain is in.
std::size_t keptOpen()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 32;
    std::size_t share = std::size_t(limit.rlim_cur / 8);
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0) {
        share = 1;
    } else {
        ::close(probe);
        if (rlim_t(probe) < limit.rlim_cur)
            share = std::min(share, std::size_t((limit.rlim_cur - rlim_t(probe)) / 4));
    }
    return std::clamp<std::size_t>(share, 1, 32);
}

} // namespace

FolderChain::FolderChain(int fd)
{
    Level start;
    start.fd = fd;
    start.own = false;
    m_valid = ::fstat(fd, &start.st) == 0;
    m_levels.push_back(std::move(start));
}

FolderChain::~FolderChain()
{
    for (const Level& level : m_levels) {
        if (level.own && level.fd >= 0)
            ::close(level.fd);
    }
}

bool FolderChain::spare()
{
    return spareBut(0);
}

bool FolderChain::spareBut(std::size_t keep)
{
    for (std::size_t k = 1; k + 1 < m_levels.size(); ++k) {
        if (k != keep && m_levels[k].fd >= 0) {
            ::close(m_levels[k].fd);
            m_levels[k].fd = -1;
            --m_open;
            return true;
        }
    }
    return false;
}

bool FolderChain::giveBack(std::size_t keep)
{
    return spareBut(keep) || (m_other && m_other->spare());
}

void FolderChain::bound()
{
    // The share is at least the folder the chain is in: it is asked for only once the chain holds more, so that a
    // shallow recursion (most of a run's steps) costs no look at the limit.
    if (m_open <= 1)
        return;
    if (m_keep == 0)
        m_keep = keptOpen();
    while (m_open > m_keep && spare()) {
    }
}

bool FolderChain::enter(const std::string& name, const struct stat* seen)
{
    const int at = fd();
    if (at < 0) {
        errno = ESTALE;
        return false;
    }
    if (!entryName(name.c_str())) {
        errno = EINVAL;
        return false;
    }
    struct stat st;
    if (!seen) {
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            return false;
        }
        seen = &st;
    }
    atSeam("entering", name);
    int child = openChecked(at, name.c_str(), *seen);
    while (child < 0 && outOfDescriptors(errno) && giveBack())
        child = openChecked(at, name.c_str(), *seen);
    if (child < 0)
        return false;
    adopt(child, name, *seen);
    return true;
}

void FolderChain::adopt(int fd, const std::string& name, const struct stat& st)
{
    Level level;
    level.fd = fd;
    level.st = st;
    level.name = name;
    m_levels.push_back(std::move(level));
    ++m_open;
    bound();
}

bool FolderChain::reopen(std::size_t k)
{
    if (k + 1 < m_levels.size() && m_levels[k + 1].fd >= 0) {
        atSeam("returning", m_levels[k + 1].name);
        int up = returnTo(m_levels[k + 1].fd, m_levels[k].st);
        while (up < 0 && outOfDescriptors(errno) && giveBack())
            up = returnTo(m_levels[k + 1].fd, m_levels[k].st);
        if (up >= 0) {
            m_levels[k].fd = up;
            ++m_open;
            return true;
        }
    }
    // The folder below was moved elsewhere (or is closed too): down again by name from the nearest folder still
    // open, each folder checked to be the one entered.
    std::size_t from = k;
    while (from > 0 && m_levels[from].fd < 0)
        --from;
    if (m_levels[from].fd < 0) {
        errno = ESTALE;
        return false;
    }
    int at = m_levels[from].fd;
    for (std::size_t m = from + 1; m <= k; ++m) {
        int next = openChecked(at, m_levels[m].name.c_str(), m_levels[m].st);
        while (next < 0 && outOfDescriptors(errno) && giveBack(from))
            next = openChecked(at, m_levels[m].name.c_str(), m_levels[m].st);
        const int error = errno;
        if (at != m_levels[from].fd)
            ::close(at);
        if (next < 0) {
            errno = error == ENOENT || error == ELOOP || error == ENOTDIR ? ESTALE : error;
            return false;
        }
        at = next;
    }
    m_levels[k].fd = at;
    ++m_open;
    return true;
}

bool FolderChain::leave()
{
    if (m_levels.size() < 2)
        return true;
    const std::size_t above = m_levels.size() - 2;
    bool ok = true;
    int error = 0;
    if (m_levels[above].fd < 0 && !reopen(above)) {
        ok = false;
        error = errno;
    }
    Level& left = m_levels.back();
    if (left.fd >= 0) {
        ::close(left.fd);
        --m_open;
    }
    m_levels.pop_back();
    errno = error;
    return ok;
}

int FolderChain::parentFd()
{
    if (m_levels.size() < 2) {
        errno = EINVAL;
        return -1;
    }
    const std::size_t above = m_levels.size() - 2;
    if (m_levels[above].fd < 0 && !reopen(above))
        return -1;
    return m_levels[above].fd;
}

bool FolderChain::inPlace()
{
    if (m_levels.size() < 2)
        return true;
    const int above = parentFd();
    return above >= 0 && stillThere(above, m_levels.back().name.c_str(), m_levels.back().st);
}

} // namespace rootwalk
