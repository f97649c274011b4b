/*
 * Lists folders and adds up their contents by recursion, each level opened relative to its
 * parent's descriptor. measureFolder opens the top folder, and measureInto descends through
 * folderEntries and openFolderAt. One descriptor per level stays open until its Descriptor leaves
 * scope.
 */
#include "tools/archiver/FolderWalk.h"

#include "kit/FileName.h"
#include "kit/FolderItem.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace archivertool {

namespace {

void measureInto(int dirFd, FolderSize* size)
{
    int error = 0;
    for (const FolderEntry& entry : folderEntries(dirFd, &error)) {
        // Counted before it is opened, so a folder that cannot be read still counts as one item.
        ++size->items;
        if (!S_ISDIR(entry.info.st_mode)) {
            size->bytes += quint64(entry.info.st_blocks) * 512u;
            continue;
        }
        const Descriptor folder(openFolderAt(dirFd, entry.name));
        if (folder.isOpen())
            measureInto(folder.get(), size);
    }
}

} // namespace

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<FolderEntry> folderEntries(int dirFd, int* error)
{
    QList<FolderEntry> entries;
    for (const QByteArray& name : kit::folderEntryNames(dirFd, error)) {
        FolderEntry entry{name, {}};
        if (::fstatat(dirFd, name.constData(), &entry.info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.append(entry);
    }
    return entries;
}

int openFolderAt(int dirFd, const QByteArray& name)
{
    return ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

FolderSize measureFolder(const QString& path)
{
    FolderSize size;
    // Without O_NOFOLLOW, unlike openFolderAt: the path given may itself be a link to the folder.
    const Descriptor folder(::open(kit::encodeFileName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        measureInto(folder.get(), &size);
    return size;
}

} // namespace archivertool
