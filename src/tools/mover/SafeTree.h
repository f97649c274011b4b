#pragma once

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <unistd.h>

// The Mover runs as root in the users' folders, where a user can swap any folder for a link, or for another folder,
// while the run works in it. So the run never hands a path to the system: every step acts on a descriptor of the
// folder that holds its entry, and that descriptor is reached from "/" one component at a time with
// O_NOFOLLOW | O_DIRECTORY, so that no link on the way is followed. Each folder the run has opened is remembered by
// its device and inode; coming back to it (a folder closed to keep descriptors few, or named again by a later step)
// it must be the same folder, or the step fails with kSwapped and the folder is left alone. Only a few folders of the
// two paths reached last are kept open, so a deep tree never runs out of descriptors. The roots of a run are opened
// once and held (keepOnly): a path below a root is walked from the root's own descriptor, never from "/", so that a
// step of a pair costs the same however deep the roots lie.
namespace movertool {

// A folder the run had opened no longer stands at its place: a link, a file or another folder was put there.
constexpr int kSwapped = ESTALE;

class SafeTree
{
public:
    SafeTree() = default;
    ~SafeTree();
    SafeTree(const SafeTree&) = delete;
    SafeTree& operator=(const SafeTree&) = delete;

    // A new descriptor of the folder at the absolute path (the caller closes it); -1 with the errno in *error.
    int openFolder(const QByteArray& path, int* error);
    // A new descriptor of the folder that holds the entry at path, and the entry's name in *name.
    int openParent(const QByteArray& path, QByteArray* name, int* error);
    // As openParent, but the descriptor stays the tree's: it is good only until the next call on the tree, for one
    // system call at once (a question about one entry), and is never closed by the caller.
    int borrowParent(const QByteArray& path, QByteArray* name, int* error);
    // The run made, or found, the folder st describes at path.
    void remember(const QByteArray& path, std::uint64_t device, std::uint64_t inode);
    // The device and inode of the folder the run knows at path; false when it knows none there.
    bool known(const QByteArray& path, std::uint64_t* device, std::uint64_t* inode) const;
    // The run itself removed or renamed the entry at path: it and what was below it are no longer known.
    void forget(const QByteArray& path);
    // Forgets every folder and closes every descriptor: a new run, or a new pair, starts from nothing.
    void reset();
    // A new pair within a run: forgets every folder below the roots, and the folders found swapped. The roots are
    // opened the first time (from "/", each level checked) and held from then on, until other roots are given or the
    // tree is reset; every path below one is walked from its descriptor.
    void keepOnly(const QList<QByteArray>& roots);
    // The held root that the folder at path lies in (or is), in *root, and the device and inode of that root and of
    // every folder above it up to "/", as they were when the root was opened; false when path lies in no held root.
    bool heldRoot(const QByteArray& path, QByteArray* root,
                  std::vector<std::pair<std::uint64_t, std::uint64_t>>* above) const;
    // Notes the folder at path as found swapped; kSwapped.
    int swappedFolder(const QByteArray& path);
    // The folders found swapped since the last reset, in the order found.
    const QList<QByteArray>& swapped() const { return m_swapped; }

private:
    struct Level
    {
        QByteArray name;
        int fd = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // The folder a walk starts at ("/", or a held root), never closed while the chain is used, then the folders of a
    // path reached below it.
    using Chain = std::vector<Level>;
    using Known = std::map<QByteArray, std::pair<std::uint64_t, std::uint64_t>>;
    // A root held for the run: its path, the chain of the paths below it, the root and the folders above it as they
    // were when it was opened, and the folders below it met since the pair began.
    struct Root
    {
        QByteArray path;
        Chain chain;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> above;
        Known known;
    };
    // Where a walk to a path goes from: the chain, the path of the chain's first level (empty for "/"), the path's
    // components below that level, and where the folders met there are known.
    struct Place
    {
        Chain* chain = nullptr;
        QByteArray prefix;
        QList<QByteArray> parts;
        Known* known = nullptr;
    };
    // false for a relative path or one with "." or "..", which the run never makes and which could lead out of the
    // folder that was checked.
    bool locate(const QByteArray& path, Place* place);
    // The place of a path below "/", in the general chain that shares most with it (or the one used longest ago).
    Place generalPlace(const QList<QByteArray>& parts);
    // The held root the path lies in, or is (the deepest, should two roots lie one in the other); null for none.
    const Root* rootOf(const QByteArray& path) const;
    // The folder's descriptor in the chain (borrowed) or a new one (own).
    int walk(Place& place, int* error, bool own = true);
    int walkTo(const QByteArray& path, bool parent, QByteArray* name, int* error, bool own);
    void openRoots(const QList<QByteArray>& roots);
    int swappedAt(const QByteArray& path);
    // The path of the first count levels of the place below its chain's first level.
    static QByteArray pathOf(const Place& place, qsizetype count);
    // How many levels of the chain the path shares with it, its first level counted.
    static std::size_t sharedLevels(const Chain& chain, const QList<QByteArray>& parts);
    static void truncate(Chain& chain, std::size_t levels);
    // Closes the shallowest open levels above level keep while more than a few are open.
    static void bound(Chain& chain, std::size_t keep);

    // Two paths reached last: a transfer goes to and fro between a source folder and a destination folder.
    Chain m_chains[2];
    std::size_t m_last = 0; // the chain used last
    bool m_generalWalked = false; // a path was walked from "/" since the pair began
    Known m_known;
    QList<QByteArray> m_swapped;
    // The roots keepOnly() keeps, with the paths of the folders down to them.
    struct Kept
    {
        QList<QByteArray> roots;
        std::vector<QList<QByteArray>> parts;
        std::set<QByteArray> keys;
    };
    Kept m_kept;
    std::vector<Root> m_roots;
};

// A descriptor of the folder that holds an entry, and the entry's name there, for one step; closed at its end.
struct HeldParent
{
    int fd = -1;
    QByteArray name;
    int error = 0;
    HeldParent(SafeTree& tree, const QByteArray& path) { fd = tree.openParent(path, &name, &error); }
    ~HeldParent()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldParent(const HeldParent&) = delete;
    HeldParent& operator=(const HeldParent&) = delete;
};

// A descriptor of a folder itself, for one step.
struct HeldFolder
{
    int fd = -1;
    int error = 0;
    HeldFolder(SafeTree& tree, const QByteArray& path) { fd = tree.openFolder(path, &error); }
    ~HeldFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

// Removes the entry name of the open folder dir and, when it is a folder, everything in it, by the shared removal
// (rootwalk::removeTree): through descriptors and never through a link, however deep the tree. Goes on after a
// failure; 0 or the first errno (kSwapped when an entry was swapped on the way, and left where it is).
int removeEntryAt(int dir, const QByteArray& name);

// The names in the open folder fd in byte order, "." and ".." left out; fd stays open. A folder that cannot be read
// to its end leaves its errno in *error (0 after success).
QList<QByteArray> namesIn(int fd, int* error);

} // namespace movertool
