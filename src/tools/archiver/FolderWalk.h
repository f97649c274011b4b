#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>

// Walking a user's folder through descriptors, so that a link met on the way is only ever looked at, never
// followed, even when it replaces a folder while the walk runs.
namespace archivertool {

// One entry of a folder with what lstat() says of it.
struct FolderEntry
{
    QByteArray name;
    struct stat info;
};

// The entries of the open folder dirFd in folder order (the names' bytes in order). An entry that is gone by the
// time it is looked at is left out. *error receives 0, or the errno of a failure to read the folder.
QList<FolderEntry> folderEntries(int dirFd, int* error);

// Opens the folder name inside dirFd for reading; -1 (errno set) when it is not a folder, a link included.
int openFolderAt(int dirFd, const QByteArray& name);

// An open descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// What the archiving run measures of a folder before it zips it.
struct FolderSize
{
    quint64 items = 0; // entries at every level below the folder: folders, files, links and the rest
    quint64 bytes = 0; // the disk space that the files and links below the folder take (blocks in use)
};

// Measures the folder at path; what cannot be read counts as empty.
FolderSize measureFolder(const QString& path);

} // namespace archivertool
