#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/types.h>

// A destination folder of the archiving run, opened once and held by its descriptor for the whole run: every thread
// makes its temporary archive in it, tests it and puts it in place relative to that descriptor, never by a path
// looked up again. A destination may lie inside a user's home, where its user can rename it and put a link or
// another folder in its place at any moment; the run then still writes only into the folder it opened, and finds
// out by walking the path again (atItsPath()).
namespace archivertool {

class DestinationFolder
{
public:
    // Opens the folder at the absolute path from "/", one component at a time: a link is followed only where it
    // lies in a folder that nobody but root and this process's user can change (it is theirs, and writable by no
    // group and nobody else); every other component is opened without following a link, so that a link a user put
    // on the way is never followed. Null, with *problem saying why, when it cannot be opened so.
    static std::shared_ptr<const DestinationFolder> open(const QString& path, QString* problem);
    ~DestinationFolder();
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // Whether the path, walked again as open() walks it, still leads to this very folder.
    bool atItsPath() const;

private:
    DestinationFolder(int fd, const QString& path, dev_t device, ino_t inode)
        : m_fd(fd), m_path(path), m_device(device), m_inode(inode)
    {
    }

    int m_fd;
    QString m_path;
    dev_t m_device;
    ino_t m_inode;
};

} // namespace archivertool
