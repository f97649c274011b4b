#include "tools/mover/SafeTree.h"

#include "rootwalk/Below.h"
#include "rootwalk/Steps.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movertool {

namespace {

// How many folders of a path reached stay open; the ones above are opened again when a step needs them.
constexpr std::size_t kOpenLevels = 8;

int openDir(int at, const char* name)
{
    return rootwalk::openFolder(at, name);
}

// The components of an absolute path; false for a relative path or one with "." or "..", which the run never makes
// and which could lead out of the folder that was checked.
bool splitPath(const QByteArray& path, QList<QByteArray>* parts)
{
    if (!path.startsWith('/'))
        return false;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..")
            return false;
        parts->append(part);
    }
    return true;
}

QByteArray joined(const QList<QByteArray>& parts, qsizetype count)
{
    QByteArray path;
    for (qsizetype i = 0; i < count; ++i)
        path += '/' + parts.at(i);
    return path.isEmpty() ? QByteArray("/") : path;
}

bool same(const struct stat& st, std::uint64_t device, std::uint64_t inode)
{
    return std::uint64_t(st.st_dev) == device && std::uint64_t(st.st_ino) == inode;
}

} // namespace

QList<QByteArray> namesIn(int fd, int* error)
{
    std::vector<std::string> listed;
    *error = rootwalk::listNames(fd, &listed) ? 0 : errno;
    QList<QByteArray> names;
    names.reserve(qsizetype(listed.size()));
    for (const std::string& name : listed)
        names.append(QByteArray(name.data(), qsizetype(name.size())));
    std::sort(names.begin(), names.end());
    return names;
}

SafeTree::~SafeTree()
{
    reset();
}

void SafeTree::truncate(Chain& chain, std::size_t levels)
{
    for (std::size_t i = levels; i < chain.size(); ++i) {
        if (chain[i].fd >= 0)
            ::close(chain[i].fd);
    }
    if (levels < chain.size())
        chain.resize(levels);
}

void SafeTree::bound(Chain& chain, std::size_t keep)
{
    std::size_t open = 0;
    for (std::size_t i = 1; i < chain.size(); ++i)
        open += chain[i].fd >= 0 ? 1 : 0;
    for (std::size_t i = 1; open > kOpenLevels && i < keep; ++i) {
        if (chain[i].fd >= 0) {
            ::close(chain[i].fd);
            chain[i].fd = -1;
            --open;
        }
    }
}

int SafeTree::swappedAt(const QList<QByteArray>& parts, qsizetype count)
{
    const QByteArray path = joined(parts, count);
    if (m_swapped.isEmpty() || m_swapped.last() != path)
        m_swapped.append(path);
    return kSwapped;
}

std::size_t SafeTree::sharedLevels(const Chain& chain, const QList<QByteArray>& parts)
{
    std::size_t keep = 1;
    while (keep < chain.size() && qsizetype(keep) <= parts.size() && chain[keep].name == parts.at(keep - 1))
        ++keep;
    return keep;
}

int SafeTree::walk(const QList<QByteArray>& parts, int* error, bool own)
{
    // The chain that shares most with the path; one that shares nothing but "/" takes the place of the one used
    // longest ago.
    const std::size_t other = 1 - m_last;
    const std::size_t shareLast = m_chains[m_last].empty() ? 0 : sharedLevels(m_chains[m_last], parts);
    const std::size_t shareOther = m_chains[other].empty() ? 0 : sharedLevels(m_chains[other], parts);
    if (shareOther > shareLast || (shareLast <= 1 && shareOther <= 1))
        m_last = other;
    Chain& chain = m_chains[m_last];
    if (chain.empty()) {
        const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            *error = errno;
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        chain.push_back({QByteArray(), fd, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
    }
    const std::size_t keep = sharedLevels(chain, parts);
    truncate(chain, keep);
    // The deepest shared level must still be the folder at its name: one that was renamed away, or swapped, is not
    // gone back into. Levels closed to keep descriptors few are opened again below the deepest one still open,
    // each checked.
    std::size_t open = keep - 1;
    while (open > 0 && chain[open].fd < 0)
        --open;
    struct stat st;
    if (open == keep - 1 && open >= 1 && chain[open - 1].fd >= 0) {
        const Level& level = chain[open];
        if (::fstatat(chain[open - 1].fd, level.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || !same(st, level.device, level.inode)) {
            truncate(chain, open);
            *error = swappedAt(parts, qsizetype(open));
            return -1;
        }
    }
    for (std::size_t i = open + 1; i < keep; ++i) {
        Level& level = chain[i];
        const int fd = openDir(chain[i - 1].fd, level.name.constData());
        if (fd < 0 || ::fstat(fd, &st) != 0 || !same(st, level.device, level.inode)) {
            if (fd >= 0)
                ::close(fd);
            truncate(chain, i);
            *error = swappedAt(parts, qsizetype(i));
            return -1;
        }
        level.fd = fd;
        bound(chain, i);
    }
    for (qsizetype c = qsizetype(keep) - 1; c < parts.size(); ++c) {
        const QByteArray path = joined(parts, c + 1);
        const auto known = m_known.find(path);
        const int fd = openDir(chain.back().fd, parts.at(c).constData());
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            *error = known != m_known.end() && (e == ELOOP || e == ENOTDIR) ? swappedAt(parts, c + 1) : e;
            return -1;
        }
        if (known != m_known.end() && !same(st, known->second.first, known->second.second)) {
            ::close(fd);
            *error = swappedAt(parts, c + 1);
            return -1;
        }
        if (known == m_known.end())
            m_known.emplace(path, std::make_pair(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)));
        chain.push_back({parts.at(c), fd, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
        bound(chain, chain.size() - 1);
    }
    if (!own)
        return chain.back().fd;
    const int fd = ::fcntl(chain.back().fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        *error = errno;
    return fd;
}

int SafeTree::openFolder(const QByteArray& path, int* error)
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts)) {
        *error = EINVAL;
        return -1;
    }
    return walk(parts, error);
}

int SafeTree::openParent(const QByteArray& path, QByteArray* name, int* error)
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts) || parts.isEmpty()) {
        *error = EINVAL;
        return -1;
    }
    *name = parts.takeLast();
    return walk(parts, error);
}

int SafeTree::borrowParent(const QByteArray& path, QByteArray* name, int* error)
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts) || parts.isEmpty()) {
        *error = EINVAL;
        return -1;
    }
    *name = parts.takeLast();
    return walk(parts, error, false);
}

void SafeTree::remember(const QByteArray& path, std::uint64_t device, std::uint64_t inode)
{
    QList<QByteArray> parts;
    if (splitPath(path, &parts))
        m_known[joined(parts, parts.size())] = std::make_pair(device, inode);
}

bool SafeTree::known(const QByteArray& path, std::uint64_t* device, std::uint64_t* inode) const
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts))
        return false;
    const auto it = m_known.find(joined(parts, parts.size()));
    if (it == m_known.end())
        return false;
    *device = it->second.first;
    *inode = it->second.second;
    return true;
}

void SafeTree::forget(const QByteArray& path)
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts) || parts.isEmpty())
        return;
    const QByteArray key = joined(parts, parts.size());
    for (auto it = m_known.lower_bound(key); it != m_known.end() && it->first.startsWith(key);) {
        if (it->first.size() == key.size() || it->first.at(key.size()) == '/')
            it = m_known.erase(it);
        else
            ++it;
    }
    for (Chain& chain : m_chains) {
        const std::size_t level = chain.empty() ? 0 : sharedLevels(chain, parts);
        if (qsizetype(level) == parts.size() + 1)
            truncate(chain, level - 1);
    }
}

int SafeTree::swappedFolder(const QByteArray& path)
{
    QList<QByteArray> parts;
    if (!splitPath(path, &parts))
        return kSwapped;
    return swappedAt(parts, parts.size());
}

void SafeTree::reset()
{
    for (Chain& chain : m_chains)
        truncate(chain, 0);
    m_known.clear();
    m_swapped.clear();
}

void SafeTree::keepOnly(const QList<QByteArray>& roots)
{
    std::vector<QList<QByteArray>> rootParts;
    QList<QByteArray> keys;
    for (const QByteArray& root : roots) {
        QList<QByteArray> parts;
        if (!splitPath(root, &parts))
            continue;
        for (qsizetype c = 0; c <= parts.size(); ++c)
            keys.append(joined(parts, c));
        rootParts.push_back(std::move(parts));
    }
    for (Chain& chain : m_chains) {
        std::size_t keep = 0;
        for (const QList<QByteArray>& parts : rootParts) {
            if (!chain.empty())
                keep = std::max(keep, sharedLevels(chain, parts));
        }
        truncate(chain, keep);
    }
    for (auto it = m_known.begin(); it != m_known.end();)
        it = keys.contains(it->first) ? std::next(it) : m_known.erase(it);
    m_swapped.clear();
}

int removeEntryAt(int dir, const QByteArray& name)
{
    return rootwalk::removeTree(dir, name.toStdString(), name.toStdString());
}

} // namespace movertool
