#pragma once

#include "kit/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// A folder held open by its descriptor, for a run that makes many entries in it. Every entry is made in that very
// folder, whatever is renamed or linked in its place meanwhile; an inner folder is entered without following a
// link, so a run never leaves the tree it started in; and each step is one system call on the descriptor, with no
// path looked up again. Names are single entries of the folder (no "/"); they go to the system as their bytes
// (kit::encodeFileName).
//
// The failure injector of FolderItem is asked as FolderItem asks it, with the path of the entry: "create" before a
// folder or a file's data is made, "codes" before a file's codes are set, "link" before a finished file takes its
// name, "remove" before a hidden file is removed.
namespace kit {

class RunFolder
{
public:
    RunFolder() = default;
    ~RunFolder();
    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&& other) noexcept;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Opens the folder; a link at its path is followed, the folder named being the one meant. A folder whose
    // entries may be made but not listed is held too. Not open (error() says why) when it is no folder or cannot be
    // reached.
    static RunFolder open(const FolderItem& folder);

    // A folder that is not open makes nothing: each call fails with error(), the reason it could not be opened.
    bool isOpen() const { return m_fd >= 0; }
    // Why the open or enter that gave this folder failed (an errno value); 0 when it is open.
    int error() const { return m_error; }
    // The folder by its path, for messages and for the items of its entries.
    const FolderItem& item() const { return m_item; }
    FolderItem child(const QString& name) const { return m_item.child(name); }

    // What stands at name, as lstat() sees it (a link is a link), or with FollowLink what a link there leads to;
    // false with errno when nothing does or it cannot be told.
    enum LinkRule { EntryItself, FollowLink };
    bool entry(const QString& name, struct stat* st, LinkRule rule = EntryItself) const;

    // Makes the folder name (0777 less the umask). 0, or an errno value: EEXIST when any entry has the name.
    int makeFolder(const QString& name);

    // The folder name inside this one, entered without following a link: not open, with ELOOP or ENOTDIR, for a
    // link or anything that is not a folder.
    RunFolder enter(const QString& name) const;

    // Makes the file name holding data and gives it its name only once it is whole, with the Mac type and creator
    // codes of FolderItem::setMacTypeAndCreator() (kept where the file system keeps such attributes; an empty code
    // sets none). No entry of that name is ever replaced (EEXIST, a dangling link too), and a process killed at any
    // moment leaves either the whole file under its name or nothing there. The file is made without a name and
    // linked to it; where the file system cannot make such files, it is written under a hidden name of this
    // process (kit::linkedFilePartName(), removed again, or left for removeEndedLinkedFileParts()) and linked or
    // renamed to its name; where it knows neither, it is written under its name. 0, or an errno value.
    int createFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator);

    // createFile() in two halves, for a run that makes its files on other threads and names them in its own order.
    // makeUnnamedFile() makes the file holding data, with the codes when codes is true, without a name: its
    // descriptor in *fd for nameUnnamedFile(), or for closing, which leaves nothing behind. nameUnnamedFile() gives
    // it its name, never replacing an entry (EEXIST). Both act on this folder's descriptor alone and ask no failure
    // injector (the caller asks it, as createFile() does, on its own thread), so that any thread may call them while
    // the folder is held open. 0, an errno value, or kNoUnnamedFiles where the file system cannot make or name such
    // files: the file is then to be made by createFile().
    static constexpr int kNoUnnamedFiles = -1;
    int makeUnnamedFile(const QByteArray& data, const QString& type, const QString& creator, bool codes, int* fd) const;
    int nameUnnamedFile(int fd, const QString& name) const;
    // Files without a name may be tried here: neither the test seam nor this folder's file system refused them.
    bool triesUnnamedFiles() const;
    // The failure injector's answer for an operation on the entry name of this folder (false when none is set).
    bool injectorRefuses(const char* op, const QString& name) const;

    // The descriptor (a place in the file system: listing the folder takes one opened from it for reading), for
    // removing entries of the folder; -1 when it is not open. It stays this object's.
    int descriptor() const { return m_fd; }

    // A test seam: false makes createFile() take the hidden name on every file system, as it does where files
    // without a name cannot be made. True by default.
    static void setAnonymousFiles(bool allowed);

private:
    int notOpen() const;
    int anonymousFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator);
    int hiddenFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator);

    int m_fd = -1;
    int m_error = 0;
    bool m_anonymous = true; // false once the file system refused a file without a name here
    FolderItem m_item;
};

} // namespace kit
