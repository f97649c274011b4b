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

int SafeTree::swappedAt(const QByteArray& path)
{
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

QByteArray SafeTree::pathOf(const Place& place, qsizetype count)
{
    if (count == 0)
        return place.prefix.isEmpty() ? QByteArray("/") : place.prefix;
    QByteArray path = place.prefix;
    for (qsizetype i = 0; i < count; ++i)
        path += '/' + place.parts.at(i);
    return path;
}

const SafeTree::Root* SafeTree::rootOf(const QByteArray& path) const
{
    const Root* found = nullptr;
    for (const Root& root : m_roots) {
        const qsizetype n = root.path.size();
        if (path.startsWith(root.path) && (path.size() == n || path.at(n) == '/') && (!found || n > found->path.size()))
            found = &root;
    }
    return found;
}

SafeTree::Place SafeTree::generalPlace(const QList<QByteArray>& parts)
{
    // The chain that shares most with the path; one that shares nothing but "/" takes the place of the one used
    // longest ago.
    const std::size_t other = 1 - m_last;
    const std::size_t shareLast = m_chains[m_last].empty() ? 0 : sharedLevels(m_chains[m_last], parts);
    const std::size_t shareOther = m_chains[other].empty() ? 0 : sharedLevels(m_chains[other], parts);
    if (shareOther > shareLast || (shareLast <= 1 && shareOther <= 1))
        m_last = other;
    return Place{&m_chains[m_last], QByteArray(), parts, &m_known};
}

bool SafeTree::locate(const QByteArray& path, Place* place)
{
    if (!path.startsWith('/'))
        return false;
    // Below a held root only the components under it are split and walked.
    Root* root = const_cast<Root*>(rootOf(path));
    QList<QByteArray> parts;
    const QByteArray below = root ? path.mid(root->path.size()) : path;
    for (const QByteArray& part : below.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..")
            return false;
        parts.append(part);
    }
    *place = root ? Place{&root->chain, root->path, std::move(parts), &root->known} : generalPlace(parts);
    return true;
}

int SafeTree::walk(Place& place, int* error, bool own)
{
    Chain& chain = *place.chain;
    const QList<QByteArray>& parts = place.parts;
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
    if (place.known == &m_known)
        m_generalWalked = true;
    const std::size_t keep = sharedLevels(chain, parts);
    truncate(chain, keep);
    // The deepest shared level must still be the folder at its name: one that was renamed away, or swapped, is not
    // gone back into. Levels closed to keep descriptors few are opened again below the deepest one still open,
    // each checked. The chain's first level, "/" or a held root, is never closed.
    std::size_t open = keep - 1;
    while (open > 0 && chain[open].fd < 0)
        --open;
    struct stat st;
    if (open == keep - 1 && open >= 1 && chain[open - 1].fd >= 0) {
        const Level& level = chain[open];
        if (::fstatat(chain[open - 1].fd, level.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || !same(st, level.device, level.inode)) {
            truncate(chain, open);
            *error = swappedAt(pathOf(place, qsizetype(open)));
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
            *error = swappedAt(pathOf(place, qsizetype(i)));
            return -1;
        }
        level.fd = fd;
        bound(chain, i);
    }
    for (qsizetype c = qsizetype(keep) - 1; c < parts.size(); ++c) {
        const QByteArray path = pathOf(place, c + 1);
        const auto known = place.known->find(path);
        const int fd = openDir(chain.back().fd, parts.at(c).constData());
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            *error = known != place.known->end() && (e == ELOOP || e == ENOTDIR) ? swappedAt(path) : e;
            return -1;
        }
        if (known != place.known->end() && !same(st, known->second.first, known->second.second)) {
            ::close(fd);
            *error = swappedAt(path);
            return -1;
        }
        if (known == place.known->end())
            place.known->emplace(path, std::make_pair(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)));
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

int SafeTree::walkTo(const QByteArray& path, bool parent, QByteArray* name, int* error, bool own)
{
    Place place;
    const bool located = locate(path, &place);
    if (!located || (parent && place.parts.isEmpty() && place.prefix.isEmpty())) {
        *error = EINVAL;
        return -1;
    }
    if (parent && place.parts.isEmpty()) {
        // A held root's own entry: the folder that holds it lies outside it.
        QList<QByteArray> parts;
        splitPath(path, &parts);
        *name = parts.takeLast();
        locate(joined(parts, parts.size()), &place);
    } else if (parent) {
        *name = place.parts.takeLast();
    }
    return walk(place, error, own);
}

int SafeTree::openFolder(const QByteArray& path, int* error)
{
    return walkTo(path, false, nullptr, error, true);
}

int SafeTree::openParent(const QByteArray& path, QByteArray* name, int* error)
{
    return walkTo(path, true, name, error, true);
}

int SafeTree::borrowParent(const QByteArray& path, QByteArray* name, int* error)
{
    return walkTo(path, true, name, error, false);
}

void SafeTree::remember(const QByteArray& path, std::uint64_t device, std::uint64_t inode)
{
    Place place;
    if (!locate(path, &place))
        return;
    // A held root itself is the run's, as known() finds it.
    Known& in = place.parts.isEmpty() ? m_known : *place.known;
    in[pathOf(place, place.parts.size())] = std::make_pair(device, inode);
}

bool SafeTree::known(const QByteArray& path, std::uint64_t* device, std::uint64_t* inode) const
{
    // Below a held root the pair's own folders; the root itself and anything else, the run's.
    const Root* root = rootOf(path);
    const bool below = root && path.size() > root->path.size();
    QList<QByteArray> parts;
    if (!splitPath(below ? path.mid(root->path.size()) : path, &parts))
        return false;
    const Known& in = below ? root->known : m_known;
    const auto it = in.find(below ? root->path + joined(parts, parts.size()) : joined(parts, parts.size()));
    if (it == in.end())
        return false;
    *device = it->second.first;
    *inode = it->second.second;
    return true;
}

void SafeTree::forget(const QByteArray& path)
{
    const auto forgetIn = [](Known& known, const QByteArray& key) {
        for (auto it = known.lower_bound(key); it != known.end() && it->first.startsWith(key);) {
            if (it->first.size() == key.size() || it->first.at(key.size()) == '/')
                it = known.erase(it);
            else
                ++it;
        }
    };
    // Below a held root only the root's chain and the pair's own folders can hold it: nothing walked from "/" goes
    // below a root since the root is held.
    if (Root* root = const_cast<Root*>(rootOf(path)); root && path.size() > root->path.size()) {
        QList<QByteArray> below;
        if (!splitPath(path.mid(root->path.size()), &below) || below.isEmpty())
            return;
        forgetIn(root->known, root->path + joined(below, below.size()));
        const std::size_t level = sharedLevels(root->chain, below);
        if (qsizetype(level) == below.size() + 1)
            truncate(root->chain, level - 1);
        return;
    }
    QList<QByteArray> parts;
    if (!splitPath(path, &parts) || parts.isEmpty())
        return;
    const QByteArray key = joined(parts, parts.size());
    forgetIn(m_known, key);
    // A held root that was itself renamed or removed (or a folder above it) is held no more.
    for (auto root = m_roots.begin(); root != m_roots.end();) {
        if (root->path == key || root->path.startsWith(key + '/')) {
            truncate(root->chain, 0);
            root = m_roots.erase(root);
        } else {
            ++root;
        }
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
    return swappedAt(joined(parts, parts.size()));
}

void SafeTree::reset()
{
    for (Chain& chain : m_chains)
        truncate(chain, 0);
    for (Root& root : m_roots)
        truncate(root.chain, 0);
    m_roots.clear();
    m_kept = Kept();
    m_known.clear();
    m_swapped.clear();
    m_generalWalked = false;
}

void SafeTree::openRoots(const QList<QByteArray>& roots)
{
    for (Root& root : m_roots)
        truncate(root.chain, 0);
    m_roots.clear();
    for (const QByteArray& given : roots) {
        QList<QByteArray> parts;
        if (!splitPath(given, &parts) || parts.isEmpty())
            continue;
        const QByteArray path = joined(parts, parts.size());
        const Root* twice = rootOf(path);
        if (twice && twice->path == path)
            continue;
        // Walked to from "/" as any path, each level checked; the general chain then holds every level's identity.
        Place place = generalPlace(parts);
        int error = 0;
        const int fd = walk(place, &error);
        if (fd < 0)
            continue;
        const Chain& walked = *place.chain;
        Root root{path, {}, {}, {}};
        root.chain.push_back({parts.last(), fd, walked.back().device, walked.back().inode});
        for (const Level& level : walked)
            root.above.emplace_back(level.device, level.inode);
        m_roots.push_back(std::move(root));
    }
}

bool SafeTree::heldRoot(const QByteArray& path, QByteArray* root,
                        std::vector<std::pair<std::uint64_t, std::uint64_t>>* above) const
{
    const Root* held = rootOf(path);
    if (!held)
        return false;
    *root = held->path;
    *above = held->above;
    return true;
}

void SafeTree::keepOnly(const QList<QByteArray>& roots)
{
    // The same roots pair after pair: their levels are cut out, and they are opened, once.
    if (roots != m_kept.roots) {
        m_kept = Kept{roots, {}, {}};
        for (const QByteArray& root : roots) {
            QList<QByteArray> parts;
            if (!splitPath(root, &parts))
                continue;
            for (qsizetype c = 0; c <= parts.size(); ++c)
                m_kept.keys.insert(joined(parts, c));
            m_kept.parts.push_back(std::move(parts));
        }
        openRoots(roots);
        m_generalWalked = true;
    }
    for (Root& root : m_roots) {
        truncate(root.chain, 1);
        root.known.clear();
    }
    m_swapped.clear();
    // What the pair walked to from "/" (a path outside the roots) is forgotten as well.
    if (!m_generalWalked)
        return;
    m_generalWalked = false;
    // With the roots held, nothing of their paths needs to stay open from "/": descriptors stay few for the pair.
    for (Chain& chain : m_chains) {
        std::size_t keep = std::min<std::size_t>(chain.size(), 1);
        for (const QList<QByteArray>& parts : m_kept.parts) {
            if (!chain.empty() && m_roots.empty())
                keep = std::max(keep, sharedLevels(chain, parts));
        }
        truncate(chain, keep);
    }
    for (auto it = m_known.begin(); it != m_known.end();)
        it = m_kept.keys.count(it->first) ? std::next(it) : m_known.erase(it);
}

int removeEntryAt(int dir, const QByteArray& name)
{
    return rootwalk::removeTree(dir, name.toStdString(), name.toStdString());
}

} // namespace movertool
