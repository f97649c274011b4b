#pragma once

#include <QString>

// One copy of the program per program folder. Two copies that share a "Preferences" folder would each save their
// own jobs, sets and settings over the other's at quit, so the start takes a lock in that folder and a second copy
// is told that the first runs.
//
// The lock is the system's advisory lock on a small file in the folder (flock), held for as long as the process
// lives: however the program ends, a kill included, the system releases it, and a lock file a dead process left
// behind is simply taken over. The file holds the holder's process ID, for the message. Programs the copy starts
// (shells, scripts) do not inherit it.
namespace kit {

class FolderLock
{
public:
    // The file the lock is kept in.
    static QString lockFile(const QString& folder);

    // Takes the lock of folder for this process; true when this process holds it afterwards (also when it held it
    // already). False when another process holds it: *holder (when given) receives that process's ID, 0 when the
    // file does not say. The lock file is opened for reading where it may not be written (another account's file,
    // which holds the lock just as well). False too when the lock file can be neither opened nor made, or when
    // anything but a regular file is at its name (a link, a FIFO, a folder): *reason (when given) receives the
    // reason, at once, for this copy cannot know that no other one runs. A file system
    // that keeps no such locks is not refused: the lock is only to tell copies apart.
    static bool acquire(const QString& folder, qint64* holder = nullptr, QString* reason = nullptr);
    // Lets the lock go (the tests' way to stand for a copy that ended).
    static void release();
};

// The lock of a folder of saved items (kit::SetSave), held while it is read or saved. It is taken on the folder
// itself, through its descriptor: two copies of the program whose folders are one folder through a link (two
// "Preferences" folders whose "Permissions" lead to the same place) take the same lock, whatever path led each there,
// so that each reads a whole save and saves over a whole list, one after the other. A copy that holds it is waited
// for (a read or a save holds it for a moment only); a kill lets it go. Within one process the folder is locked once,
// however many readers and savers of it are alive. A file system that keeps no such locks is not refused.
class SavedItemsLock
{
public:
    explicit SavedItemsLock(int folderFd);
    ~SavedItemsLock();
    SavedItemsLock(const SavedItemsLock&) = delete;
    SavedItemsLock& operator=(const SavedItemsLock&) = delete;

private:
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_counted = false;
};

} // namespace kit
