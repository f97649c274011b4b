#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/stat.h>

// The folders of a recursion, from the one it started in down to the one it is in, as fts keeps them: each is
// entered from the one above with openat(O_NOFOLLOW | O_DIRECTORY) and checked to be the folder looked at, and it
// stays open while the recursion works below it, so that a step in the deepest folder costs what it costs in the
// first, relative to the folder's own descriptor. When the open-file limit binds (or more folders are open than a
// fair share of it), the outermost are closed; one closed is opened again on the way back through ".." of the
// folder below it and checked by device and inode, or else walked down to again by name from the nearest folder
// still open, each checked. So a user who swaps a folder of the chain for a link or for another folder, or moves it
// elsewhere, never leads the recursion out of the tree it walks.
namespace rootwalk {

class FolderChain
{
public:
    // Starts in the open folder fd, which the caller keeps open while the chain is used, and closes.
    explicit FolderChain(int fd);
    ~FolderChain();
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // False when the folder it started in could not be looked at.
    bool valid() const { return m_valid; }
    // Folders entered below the one it started in.
    std::size_t depth() const { return m_levels.size() - 1; }
    // The folder it is in: its descriptor, -1 only after leave() could not return to it.
    int fd() const { return m_levels.back().fd; }
    // That folder as it was entered, and its name in the folder above (empty for the folder it started in).
    const struct stat& here() const { return m_levels.back().st; }
    const std::string& name() const { return m_levels.back().name; }

    // Enters the folder name of the folder it is in, when it is a real folder and, with seen, still the one seen
    // describes. False with errno otherwise (ELOOP or ENOTDIR for a link or what is no folder, ESTALE for another
    // folder, EMFILE when not even a descriptor given back lets it open one, EINVAL for a name that is no entry of
    // the folder), and the chain stays where it was.
    bool enter(const std::string& name, const struct stat* seen = nullptr);
    // Goes down into the folder open at fd, just made (or opened and checked) as name in the folder it is in; the
    // chain holds fd from now on and closes it.
    void adopt(int fd, const std::string& name, const struct stat& st);
    // Goes back to the folder above, by its kept descriptor or else found again as the chain finds a closed folder.
    // False with errno (ESTALE) when it cannot be found again: the chain is then at that folder without a descriptor,
    // and the recursion does nothing more there but leave it too.
    bool leave();
    // The folder it is in still stands under its name in the folder above: false when it was renamed away or
    // another entry was put in its place (true for the folder it started in).
    bool inPlace();
    // The descriptor of the folder above the one it is in, opened again when it was closed; -1 (errno) when it
    // cannot be, or the chain is in the folder it started in.
    int parentFd();

    // Closes the outermost folder it keeps open above the one it is in, to give a descriptor back when the
    // open-file limit binds; false when it keeps none it can close.
    bool spare();
    // The other chain of a recursion that walks two trees side by side (a copy, a comparison), or null: when this
    // chain wants a descriptor and has no folder of its own left to close, the other gives one back (its spare()).
    void shareWith(FolderChain* other) { m_other = other; }

private:
    struct Level
    {
        int fd = -1;
        bool own = true; // the chain's own descriptor, not its caller's
        struct stat st = {};
        std::string name; // in the folder above
    };
    // Opens the closed level k again; false with errno.
    bool reopen(std::size_t k);
    void bound();
    // spare(), keeping level keep open as well.
    bool spareBut(std::size_t keep);
    // spareBut(keep), else the other chain's spare().
    bool giveBack(std::size_t keep = 0);

    std::vector<Level> m_levels;
    std::size_t m_open = 0; // own descriptors open
    std::size_t m_keep = 0; // the fair share of descriptors, once asked for (0: not yet)
    FolderChain* m_other = nullptr;
    bool m_valid = false;
};

} // namespace rootwalk
